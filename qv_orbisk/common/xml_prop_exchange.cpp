#include "qv_orbisk/common/xml_prop_exchange.h"

#include <stdexcept>

XmlPropExchange::XmlPropExchange(XmlDocument& document, XmlDocument::Pos element, bool loading)
    : PropExchange(loading), document_(document), element_(element) {
  if (element_ != 0 && !document_.element(element_))
    throw std::invalid_argument("no element at that position of the document");
}

XmlPropExchange::~XmlPropExchange() { MakeListItems(pendingItems_); }

void XmlPropExchange::MakeListItems(std::size_t count) {
  // Each item goes after the item before it: the first is made by BeginList,
  // so that the name has been checked.
  while (listItems_.size() < count) {
    document_.set_position(document_.get_parent(element_), element_, listItems_.back());
    if (!document_.add_element(listName_, {}, XmlDocument::as_child)) return;
    listItems_.push_back(document_.child());
  }
  if (listItems_.size() >= pendingItems_) pendingItems_ = 0;
}

void XmlPropExchange::RequireElement() const {
  if (element_ == 0) throw std::logic_error("storing into an element that is not there");
}

void XmlPropExchange::Focus() const {
  document_.set_position(document_.get_parent(element_), element_, 0);
}

XmlDocument::Pos XmlPropExchange::FindChild(std::string_view name, std::size_t index) const {
  if (element_ == 0) return 0;
  Focus();
  for (std::size_t i = 0; i <= index; ++i)
    if (!document_.find_child_element(name)) return 0;
  return document_.child();
}

XmlDocument::Pos XmlPropExchange::AppendChild(std::string_view name) {
  RequireElement();
  Focus();
  // After the last child: a failed search leaves the child where it was.
  while (document_.find_child_element()) {
  }
  if (!document_.add_element(name, {}, XmlDocument::as_child))
    throw std::invalid_argument("cannot store a section named " + std::string(name));
  return document_.child();
}

std::optional<kit::PropValue> XmlPropExchange::ReadValue(std::string_view key, kit::PropKind kind) {
  if (element_ == 0) return std::nullopt;
  Focus();
  // Attributes are looked at one by one, so that a missing attribute and an
  // empty one are told apart.
  std::string name;
  std::string value;
  for (int n = 0; document_.get_attribute_at(n, name, value); ++n)
    if (name == key) return kit::ParsePropValue(value, kind);
  return std::nullopt;
}

void XmlPropExchange::WriteValue(std::string_view key, const kit::PropValue& value) {
  RequireElement();
  MakeListItems(pendingItems_);
  Focus();
  if (!document_.set_attribute(element_, key, kit::FormatPropValue(value)))
    throw std::invalid_argument("cannot store a value named " + std::string(key));
}

std::unique_ptr<kit::PropExchange> XmlPropExchange::OpenSection(std::string_view name,
                                                                bool loading) {
  MakeListItems(pendingItems_);
  XmlDocument::Pos child = FindChild(name, 0);
  if (child == 0 && !loading) child = AppendChild(name);
  return std::make_unique<XmlPropExchange>(document_, child, loading);
}

void XmlPropExchange::RemoveSection(std::string_view name) {
  MakeListItems(pendingItems_);
  if (element_ == 0) return;
  Focus();
  while (document_.find_child_element(name)) document_.remove_child_element();
}

namespace {
// The document is made before the exchange that reads it and goes after it.
struct OwnedDocument {
  XmlDocument document;
};
class OwningXmlPropExchange : private OwnedDocument, public XmlPropExchange {
 public:
  static std::unique_ptr<kit::PropExchange> Of(const std::string& markup) {
    auto owned = std::make_unique<OwnedDocument>();
    XmlDocument::Pos root = 0;
    if (!markup.empty() && owned->document.set_document(markup)) {
      owned->document.reset_position();
      if (owned->document.find_element()) root = owned->document.current();
    }
    return std::unique_ptr<kit::PropExchange>(new OwningXmlPropExchange(std::move(*owned), root));
  }

 private:
  OwningXmlPropExchange(OwnedDocument&& owned, XmlDocument::Pos element)
      : OwnedDocument(std::move(owned)), XmlPropExchange(document, element, true) {}
};
}  // namespace

std::unique_ptr<kit::PropExchange> XmlPropExchange::CopyForLoading() const {
  return OwningXmlPropExchange::Of(element_ == 0 ? std::string() : document_.get_subdocument(element_));
}

std::size_t XmlPropExchange::BeginList(std::string_view name, std::size_t storeCount) {
  MakeListItems(pendingItems_);
  listName_ = name;
  listItems_.clear();
  if (IsStoring()) {
    RemoveSection(name);
    if (storeCount == 0) return 0;
    // The first item goes after the last child; the others are made as
    // they are opened (the rest before anything else changes through this
    // exchange, or when it ends). An item filled while the items after it
    // are already there moves all of them in the document's element table:
    // made in turn, storing a list stays linear in its length.
    listItems_.reserve(storeCount);
    listItems_.push_back(AppendChild(name));
    pendingItems_ = storeCount > 1 ? storeCount : 0;
    return storeCount;
  }
  if (element_ == 0) return 0;
  Focus();
  while (document_.find_child_element(name)) listItems_.push_back(document_.child());
  return listItems_.size();
}

std::unique_ptr<kit::PropExchange> XmlPropExchange::OpenListItem(std::string_view name,
                                                                 std::size_t index) {
  if (name == listName_ && index < pendingItems_) MakeListItems(index + 1);
  const XmlDocument::Pos item =
      name == listName_ && index < listItems_.size() ? listItems_[index] : FindChild(name, index);
  return std::make_unique<XmlPropExchange>(document_, item, IsLoading());
}
