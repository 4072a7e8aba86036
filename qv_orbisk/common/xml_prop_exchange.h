#pragma once

#include <string>
#include <vector>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/xml_document.h"

// The property exchange over one element of an XML document: values are the
// element's attributes, a sub-section is its first child element of that name,
// and an enumerated list is the run of its child elements of that name:
//   <Settings Name="x"><Inner Nested="y"/><Item Value="5"/><Item Value="6"/></Settings>
// Loading from an element that is not there reads as empty (all defaults).
// Storing into a missing section adds it as the element's last child.
class XmlPropExchange : public kit::PropExchange {
 public:
  // `element` is a position of `document`; 0 stands for "no such element".
  XmlPropExchange(XmlDocument& document, XmlDocument::Pos element, bool loading);
  ~XmlPropExchange() override;

  XmlDocument::Pos GetElement() const { return element_; }
  // A document of this element alone, read by an exchange that owns it.
  std::unique_ptr<kit::PropExchange> CopyForLoading() const override;

 protected:
  std::optional<kit::PropValue> ReadValue(std::string_view key, kit::PropKind kind) override;
  void WriteValue(std::string_view key, const kit::PropValue& value) override;
  std::unique_ptr<kit::PropExchange> OpenSection(std::string_view name, bool loading) override;
  void RemoveSection(std::string_view name) override;
  std::size_t BeginList(std::string_view name, std::size_t storeCount) override;
  std::unique_ptr<kit::PropExchange> OpenListItem(std::string_view name,
                                                  std::size_t index) override;

 private:
  // Makes the element the document's current one, its child unset.
  void Focus() const;
  // The index-th child element of that name, or 0.
  XmlDocument::Pos FindChild(std::string_view name, std::size_t index) const;
  XmlDocument::Pos AppendChild(std::string_view name);
  void RequireElement() const;
  // Makes the stored list's items up to `count` (of the pending ones).
  void MakeListItems(std::size_t count);

  XmlDocument& document_;
  XmlDocument::Pos element_;
  // The items of the list begun last, found or made in one pass, so that
  // reaching each item does not scan the children again.
  std::string listName_;
  std::vector<XmlDocument::Pos> listItems_;
  std::size_t pendingItems_ = 0;  // items announced for storing, 0 once all are made
};
