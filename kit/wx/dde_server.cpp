/*
 * Serves named values to clients through wx's IPC classes on a Unix socket, with topics that hold
 * items and items that hold sub-items. A request runs from a conversation to the server and down
 * by name to the sub-item that renders the bytes; a change climbs the same chain back up, and
 * PostAdvise sends it to the conversations that asked for it. A conversation and a sub-item each
 * list the other, and both lists must change together. Create opens the socket; Shutdown, which
 * the destructor also runs, ends the conversations before the event filter and the listener go.
 */
#include "kit/wx/dde_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <wx/socket.h>

#include "kit/standard_folders.h"

namespace kit {

const wxIPCFormat xltable_format_id = wxIPC_PRIVATE;
// wxIPC_INVALID ends the list; the usable formats stand before it.
const wxIPCFormat dde_format_list[3] = {kDdeTextFormat, xltable_format_id, wxIPC_INVALID};

bool IsDdeFormat(wxIPCFormat format) {
  return format == kDdeTextFormat || format == xltable_format_id;
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of UTF-8 text can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Low byte first, whatever the machine's own order: 4 becomes 04 00.
void PutWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
  out.push_back(static_cast<std::uint8_t>(word & 0xff));
  out.push_back(static_cast<std::uint8_t>(word >> 8));
}

// The one-row, one-column table block that both forms start with.
void PutTableHead(std::vector<std::uint8_t>& out) {
  PutWord(out, 0x0010);
  PutWord(out, 4);
  PutWord(out, 1);
  PutWord(out, 1);
}

// True when a server answers on the socket path.
bool SomeoneListens(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // Uses >= to keep a byte for the closing zero: with the 108 bytes sun_path has on Linux, the
  // longest path that fits is 107 bytes.
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answered =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  // A socket file left behind by a process that has ended refuses the connection, so it counts as
  // free.
  return answered;
}

// Splits "item;sub-item" at the first semicolon; false when there is none or
// it comes first.
bool SplitItemText(std::string_view text, std::string_view& item, std::string_view& sub_item) {
  const auto p = text.find(';');
  if (p == std::string_view::npos || p == 0) return false;
  item = text.substr(0, p);
  // Only the first semicolon splits: "quote;last;x" gives "quote" and "last;x", and "quote;" gives
  // an empty sub-item. Both views point into the caller's text and must not outlive it.
  sub_item = text.substr(p + 1);
  return true;
}

// Set by a Create that gets as far as listening and cleared only by that server's destructor.
// Shutdown leaves it set, so until then a further Create is refused.
CDDEServer* g_server = nullptr;  // the one server of the process

}  // namespace

void WriteXlTableOfText(std::string_view text, std::vector<std::uint8_t>& out) {
  // The table keeps a text's length in one byte.
  if (text.size() > 255) text = text.substr(0, 255);
  out.clear();
  // Eight bytes of head, two words and the length byte make 13 bytes before the text.
  out.reserve(13 + text.size());
  PutTableHead(out);
  PutWord(out, 0x0002);
  // This word counts the length byte as well as the text: "Vol" writes 4 here, then the byte 3,
  // then its three letters, 16 bytes in all.
  PutWord(out, static_cast<std::uint16_t>(text.size() + 1));
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void WriteXlTableOfNumber(double value, std::vector<std::uint8_t>& out) {
  out.clear();
  out.reserve(20);
  PutTableHead(out);
  PutWord(out, 0x0001);
  PutWord(out, 8);
  std::uint64_t bits = 0;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  // Shifting the bit pattern writes the low byte first on any machine. 1.0 is 3FF0000000000000 in
  // hex, so six zero bytes come first, then F0 and 3F.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::vector<std::uint8_t> XlTableOfText(std::string_view text) {
  std::vector<std::uint8_t> out;
  WriteXlTableOfText(text, out);
  return out;
}

std::vector<std::uint8_t> XlTableOfNumber(double value) {
  std::vector<std::uint8_t> out;
  WriteXlTableOfNumber(value, out);
  return out;
}

// ---- conversations ----

CDDEConv::CDDEConv(CDDEServer& server, std::string topic)
    : server_(&server), topic_(std::move(topic)) {
  // Connected only once the listener has given it its client's socket.
  SetConnected(false);
}

CDDEConv::~CDDEConv() {
  // Runs however the conversation ends, so the server's list, the held events and the sub-items
  // lose their pointers to it here.
  if (server_ != nullptr) server_->RemoveConversation(*this);
}

// The conversation's half of the link, called by the sub-item when it changes its own list. It
// never calls back, and repeating a state changes nothing.
void CDDEConv::NoteAdvise(CDDESubItem* sub_item, bool on) {
  const auto it = std::find(advised_.begin(), advised_.end(), sub_item);
  if (on && it == advised_.end()) advised_.push_back(sub_item);
  if (!on && it != advised_.end()) advised_.erase(it);
}

void CDDEConv::StopAllAdvises() {
  // DropConversation calls NoteAdvise, which erases from advised_. Walking a list moved out of the
  // member keeps that from disturbing the loop.
  const auto advised = std::move(advised_);
  advised_.clear();
  for (CDDESubItem* sub_item : advised) sub_item->DropConversation(*this);
}

void CDDEConv::SendAdvise(const std::string& item_text, const void* data, std::size_t size,
                          wxIPCFormat format) {
  if (!GetConnected()) return;  // a conversation whose client has gone
  Advise(wxString::FromUTF8(item_text), data, size, format);
}

bool CDDEConv::OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat) {
  return server_ != nullptr && server_->Execute(topic_, data, size);
}

const void* CDDEConv::OnRequest(const wxString&, const wxString& item, size_t* size,
                                wxIPCFormat format) {
  if (server_ == nullptr) return nullptr;
  const void* data = nullptr;
  std::size_t length = 0;
  // Items are looked up in lower case, while the topic goes on as the client gave it. The lowered
  // name is a temporary that ends with this statement, so the data found must not point into it.
  if (!server_->Request(format, topic_, Lower(item.utf8_string()), &data, &length)) return nullptr;
  // The value may change before wx sends it: send a copy.
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Rendering may succeed without setting data, which leaves null and a length of 0 from above and
  // gives an empty reply.
  reply_.assign(bytes, bytes + length);
  *size = reply_.size();
  // A value without data still answers (zero bytes), not a refusal.
  static const std::uint8_t kNothing = 0;
  return reply_.empty() ? &kNothing : reply_.data();
}

bool CDDEConv::OnPoke(const wxString&, const wxString& item, const void* data, size_t size,
                      wxIPCFormat format) {
  return server_ != nullptr &&
         server_->Poke(format, topic_, Lower(item.utf8_string()), data, size);
}

bool CDDEConv::OnStartAdvise(const wxString&, const wxString& item) {
  // Advise loops are started, stopped and sent in the text format only; the table format is
  // reached by request.
  return server_ != nullptr &&
         server_->AdviseStart(kDdeTextFormat, topic_, Lower(item.utf8_string()), *this);
}

bool CDDEConv::OnStopAdvise(const wxString&, const wxString& item) {
  return server_ != nullptr &&
         server_->AdviseStop(kDdeTextFormat, topic_, Lower(item.utf8_string()), *this);
}

bool CDDEConv::OnDisconnect() {
  // No member may be touched after this line.
  delete this;  // the destructor leaves the server's list and ends the advise loops
  return true;
}

// ---- sub-items ----

CDDESubItem::CDDESubItem(std::string name) : name_(Lower(name)) {}

bool CDDESubItem::Render(wxIPCFormat, const void**, std::size_t*) const { return false; }

bool CDDESubItem::AdviseStart(wxIPCFormat format, CDDEConv& conversation) {
  if (!IsSupportedFormat(format)) return false;
  // A second start from the same conversation succeeds but adds no entry, so each change is sent
  // to it once.
  if (std::find(advisers_.begin(), advisers_.end(), &conversation) == advisers_.end()) {
    advisers_.push_back(&conversation);
    conversation.NoteAdvise(this, true);
  }
  return true;
}

bool CDDESubItem::AdviseStop(wxIPCFormat format, CDDEConv& conversation) {
  if (!IsSupportedFormat(format)) return false;
  DropConversation(conversation);
  return true;
}

// Takes both halves of the link apart. A conversation that was not advising is left alone, so
// stopping twice is harmless.
void CDDESubItem::DropConversation(CDDEConv& conversation) {
  const auto it = std::find(advisers_.begin(), advisers_.end(), &conversation);
  if (it == advisers_.end()) return;
  advisers_.erase(it);
  conversation.NoteAdvise(this, false);
}

const std::string& CDDESubItem::AdviseName() const {
  // Built on first use and then kept, as it is needed for each change sent. Sub-item "last" of
  // item "quote" gives "quote;last", in lower case because both names are. Before the sub-item is
  // attached the result is empty and nothing is kept.
  if (advise_name_.empty() && item_ != nullptr) advise_name_ = item_->GetName() + ";" + name_;
  return advise_name_;
}

void CDDESubItem::NotifyChange() {
  // The way up runs from sub-item to item, topic and server. A link not yet attached ends it
  // quietly.
  if (item_ != nullptr) item_->OnSubItemChanged(*this);
}

// The text goes out with its closing zero, so "Vol" has a size of 4. The pointers lead into the
// sub-item's own buffers and hold only until the next SetText or SetNumber. With no table yet,
// data and size stay untouched, so callers must set them to null and 0 first.
bool CDDVariantSubItem::Render(wxIPCFormat format, const void** data, std::size_t* size) const {
  if (format == kDdeTextFormat) {
    *data = text_.c_str();
    *size = text_.size() + 1;
  } else if (!table_.empty()) {
    *data = table_.data();
    *size = table_.size();
  }
  return true;
}

bool CDDVariantSubItem::SetText(std::string_view text) {
  // Returns false when nothing changed, and then sends nothing. The table test makes a first empty
  // text count as a change, since even an empty text has a 13-byte table once written.
  if (kind_ == 0 && !table_.empty() && text_ == text) return false;
  kind_ = 0;
  text_.assign(text);
  WriteXlTableOfText(text_, table_);  // in place: a live value changes often
  if (IsAdvised()) NotifyChange();
  return true;
}

bool CDDVariantSubItem::SetNumber(double number) {
  // The test is on the number, not on its text: going from 1.00001 to 1.00002 counts as a change
  // though both read "1.0000". A NaN never equals itself, so setting it again always counts as
  // one.
  if (kind_ == 1 && number_ == number) return false;
  kind_ = 1;
  number_ = number;
  // Four decimals, no sign for positives, no grouping. The largest doubles
  // have 309 digits before the point: the room holds the whole text of any.
  char buffer[320];
  // 1234.5 gives "1234.5000". The longest case is a sign, 309 digits, the point and four decimals,
  // 315 characters, plus the closing zero.
  const int n = std::snprintf(buffer, sizeof(buffer), "%.4f", number);
  text_.assign(buffer, n > 0 ? std::min(static_cast<std::size_t>(n), sizeof(buffer) - 1) : 0);
  WriteXlTableOfNumber(number, table_);
  // Comes last, because the notice renders the text at once and must find the new value.
  if (IsAdvised()) NotifyChange();
  return true;
}

// ---- items ----

CDDEItem::CDDEItem(std::string name) : name_(Lower(name)) {}

CDDESubItem* CDDEItem::FindSubItem(std::string_view name) const {
  const auto it = sub_items_.find(Lower(name));
  return it == sub_items_.end() ? nullptr : it->second.get();
}

bool CDDEItem::Request(wxIPCFormat format, std::string_view sub_item, const void** data,
                       std::size_t* size) const {
  // False means either that no such sub-item exists or that it cannot render the format; the
  // caller cannot tell which.
  const CDDESubItem* found = FindSubItem(sub_item);
  return found != nullptr && found->Render(format, data, size);
}

bool CDDEItem::AdviseStart(wxIPCFormat format, std::string_view sub_item, CDDEConv& conversation) {
  CDDESubItem* found = FindSubItem(sub_item);
  return found != nullptr && found->AdviseStart(format, conversation);
}

bool CDDEItem::AdviseStop(wxIPCFormat format, std::string_view sub_item, CDDEConv& conversation) {
  CDDESubItem* found = FindSubItem(sub_item);
  return found != nullptr && found->AdviseStop(format, conversation);
}

// Takes ownership and returns a plain pointer for the caller's use, or null when given null. The
// back pointer set here is what lets changes climb to the item.
CDDESubItem* CDDEItem::AddSubItem(std::unique_ptr<CDDESubItem> sub_item) {
  if (!sub_item) return nullptr;
  sub_item->item_ = this;
  CDDESubItem* raw = sub_item.get();
  sub_items_[raw->GetName()] = std::move(sub_item);
  return raw;
}

void CDDEItem::OnSubItemChanged(CDDESubItem& sub_item) {
  if (topic_ != nullptr) topic_->OnItemChanged(*this, sub_item);
}

// ---- topics ----

CDDETopic::CDDETopic(std::string name) : name_(std::move(name)) {}

bool CDDETopic::Request(wxIPCFormat format, std::string_view item_text, const void** data,
                        std::size_t* size) const {
  std::string_view item, sub_item;
  if (!SplitItemText(item_text, item, sub_item)) return false;
  const CDDEItem* found = FindItem(item);
  return found != nullptr && found->Request(format, sub_item, data, size);
}

// The base topic refuses commands; a derived one overrides this to take them.
bool CDDETopic::Execute(const void*, std::size_t) { return false; }

CDDEItem* CDDETopic::FindItem(std::string_view name) const {
  const auto it = items_.find(Lower(name));
  return it == items_.end() ? nullptr : it->second.get();
}

bool CDDETopic::AdviseStart(wxIPCFormat format, std::string_view item_text,
                            CDDEConv& conversation) {
  std::string_view item, sub_item;
  if (!SplitItemText(item_text, item, sub_item)) return false;
  CDDEItem* found = FindItem(item);
  return found != nullptr && found->AdviseStart(format, sub_item, conversation);
}

bool CDDETopic::AdviseStop(wxIPCFormat format, std::string_view item_text,
                           CDDEConv& conversation) {
  std::string_view item, sub_item;
  if (!SplitItemText(item_text, item, sub_item)) return false;
  CDDEItem* found = FindItem(item);
  return found != nullptr && found->AdviseStop(format, sub_item, conversation);
}

CDDEItem* CDDETopic::AddItem(std::unique_ptr<CDDEItem> item) {
  if (!item) return nullptr;
  item->topic_ = this;
  CDDEItem* raw = item.get();
  // An item added under a name already present replaces and destroys the earlier one, so pointers
  // to that one end here. Names compare in lower case: "Quote" and "quote" are the same item.
  items_[raw->GetName()] = std::move(item);
  return raw;
}

void CDDETopic::OnItemChanged(CDDEItem& item, CDDESubItem& sub_item) {
  if (server_ != nullptr) server_->PostAdvise(*this, item, sub_item);
}

// ---- the server ----

class CDDEServer::Listener : public wxServer {
 public:
  explicit Listener(CDDEServer& owner) : owner_(owner) {}
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    // Null, for a topic nobody provides, makes wx refuse the client.
    CDDEConv* conversation = owner_.AcceptConnection(topic.utf8_string());
    if (conversation != nullptr) conversation->SetConnected(true);
    return conversation;
  }

 private:
  CDDEServer& owner_;
};

// Keeps the socket events of the server's conversations from wx's IPC
// handler while callbacks are suspended, so that what a client sent stays
// unread, and hands them back, in order, when they resume.
class CDDEServer::Hold : public wxEventFilter {
 public:
  // The filter sees the events of the whole application, so FilterEvent must let through whatever
  // is not a socket event of one of this server's conversations.
  explicit Hold(CDDEServer& owner) : owner_(owner) { wxEvtHandler::AddFilter(this); }
  ~Hold() override { wxEvtHandler::RemoveFilter(this); }

  int FilterEvent(wxEvent& event) override {
    if (!owner_.suspended_ || event.GetEventType() != wxEVT_SOCKET) return Event_Skip;
    auto& socket_event = static_cast<wxSocketEvent&>(event);
    CDDEConv* conversation = owner_.ConversationOf(socket_event.GetClientData());
    if (conversation == nullptr) return Event_Skip;
    held_.push_back({conversation, socket_event.GetSocketEvent()});
    // Reporting the event as processed stops wx's handler from seeing it, so the message waits in
    // the socket.
    return Event_Processed;
  }

  // Posts the held events again; wx reads each socket's waiting message as
  // if it had just arrived.
  void Release() {
    // Works on a list moved out, so events held again during the loop go into a fresh one. Forget
    // cannot reach this local list, which is why each conversation is looked up again before its
    // socket is used.
    const auto held = std::move(held_);
    held_.clear();
    for (const auto& [conversation, kind] : held) {
      if (owner_.ConversationOf(conversation) == nullptr) continue;  // gone meanwhile
      if (wxSocketBase* socket = conversation->socket()) socket->OnRequest(kind);
    }
  }

  std::size_t size() const { return held_.size(); }

  // Must run before a conversation's memory goes, since the held entries keep plain pointers.
  void Forget(const CDDEConv& conversation) {
    std::erase_if(held_, [&](const Held& h) { return h.conversation == &conversation; });
  }

 private:
  struct Held {
    CDDEConv* conversation;
    wxSocketNotify kind;
  };
  CDDEServer& owner_;
  std::vector<Held> held_;
};

CDDEServer::CDDEServer() = default;

CDDEServer::~CDDEServer() {
  // Runs while the topics still exist, as ending a conversation reaches into the sub-items it was
  // advising on.
  Shutdown();
  if (g_server == this) g_server = nullptr;
}

bool CDDEServer::Create(const std::string& service_name, const std::filesystem::path& folder) {
  last_error_ = kDdeNoError;
  const auto fail = [this](int error) {
    last_error_ = error;
    return false;
  };
  if (g_server != nullptr) return fail(kDdeAlreadyRunning);
  // The name becomes one file name inside the folder, so a slash, "." or ".." would lead to
  // another place.
  if (service_name.empty() || service_name.find('/') != std::string::npos || service_name == "." ||
      service_name == "..")
    return fail(kDdeBadServiceName);
  if (!MakePrivateFolder(folder) || !IsOwnerOnlyFolder(folder)) return fail(kDdeFolderNotPrivate);
  const std::filesystem::path path = folder / service_name;
  // Never take the socket of a server that still runs.
  if (SomeoneListens(path)) return fail(kDdeSocketInUse);
  auto listener = std::make_unique<Listener>(*this);
  // wx removes a stale socket file and makes the new one with umask 077.
  if (!listener->Create(wxString::FromUTF8(path.string()))) return fail(kDdeListenFailed);
  ::chmod(path.c_str(), 0600);
  // State is stored only once the socket listens; each failure before this returns with
  // last_error_ set and the server as it was.
  g_server = this;
  service_name_ = service_name;
  socket_path_ = path;
  listener_ = std::move(listener);
  hold_ = std::make_unique<Hold>(*this);
  // The hook runs last, with the socket open and the filter in place, and its answer is the result
  // of Create.
  return OnCreate();
}

void CDDEServer::EnableCallback(bool enable) {
  if (suspended_ == !enable) return;
  // The flag must change before Release, or the filter would hold the events handed back once
  // more.
  suspended_ = !enable;
  if (enable && hold_) hold_->Release();
}

std::size_t CDDEServer::HeldEvents() const { return hold_ ? hold_->size() : 0; }

CDDEConv* CDDEServer::ConversationOf(const void* client_data) const {
  for (CDDEConv* conversation : conversations_) {
    // A socket's client data is the address of its wxTCPConnection part, so the comparison is made
    // on that base. Only addresses are compared, so a stale pointer can be asked about.
    if (static_cast<const void*>(static_cast<wxTCPConnection*>(conversation)) == client_data)
      return conversation;
  }
  return nullptr;
}

void CDDEServer::Shutdown() {
  // Each delete takes the conversation out of conversations_ through its destructor, so the loop
  // needs a copy.
  const auto conversations = conversations_;
  for (CDDEConv* conversation : conversations) {
    if (conversation->GetConnected()) conversation->Disconnect();
    delete conversation;
  }
  conversations_.clear();
  hold_.reset();
  suspended_ = false;
  if (listener_) {
    listener_.reset();
    std::error_code ec;
    // The error code overload keeps a file that is already gone from throwing, which matters as
    // the destructor comes through here.
    std::filesystem::remove(socket_path_, ec);
  }
}

CDDEConv* CDDEServer::AcceptConnection(const std::string& topic) {
  // An unknown topic gets one chance: the hook may add it and return true, and the second lookup
  // checks that it is really there.
  if (FindTopic(topic) == nullptr && !(OnConnectUnknownTopic(topic) && FindTopic(topic))) {
    return nullptr;
  }
  auto* conversation = new CDDEConv(*this, topic);
  conversations_.push_back(conversation);
  // The listener marks the conversation connected only after this returns, so a value sent from
  // inside the hook is dropped by SendAdvise.
  OnConversationConfirmed(topic);
  return conversation;
}

void CDDEServer::RemoveConversation(CDDEConv& conversation) {
  const auto it = std::find(conversations_.begin(), conversations_.end(), &conversation);
  if (it != conversations_.end()) conversations_.erase(it);
  if (hold_) hold_->Forget(conversation);
  // Comes from the conversation's destructor, and its advised_ list must still be intact at this
  // point.
  conversation.StopAllAdvises();
}

bool CDDEServer::Request(wxIPCFormat format, std::string_view topic, std::string_view item_text,
                         const void** data, std::size_t* size) {
  // Requests are checked for format here; for advises the sub-item makes the check.
  if (!IsDdeFormat(format)) return false;
  const CDDETopic* found = FindTopic(topic);
  return found != nullptr && found->Request(format, item_text, data, size);
}

bool CDDEServer::Execute(std::string_view topic, const void* data, std::size_t size) {
  CDDETopic* found = FindTopic(topic);
  return found != nullptr && found->Execute(data, size);
}

bool CDDEServer::AdviseStart(wxIPCFormat format, std::string_view topic,
                             std::string_view item_text, CDDEConv& conversation) {
  CDDETopic* found = FindTopic(topic);
  return found != nullptr && found->AdviseStart(format, item_text, conversation);
}

bool CDDEServer::AdviseStop(wxIPCFormat format, std::string_view topic, std::string_view item_text,
                            CDDEConv& conversation) {
  CDDETopic* found = FindTopic(topic);
  return found != nullptr && found->AdviseStop(format, item_text, conversation);
}

CDDETopic* CDDEServer::AddTopic(std::unique_ptr<CDDETopic> topic) {
  if (!topic) return nullptr;
  topic->server_ = this;
  CDDETopic* raw = topic.get();
  // A topic of the same name is replaced and destroyed. Unlike item names, the topic's name is
  // stored in the case it was given.
  topics_[raw->GetName()] = std::move(topic);
  return raw;
}

CDDETopic* CDDEServer::FindTopic(std::string_view name) const {
  const auto it = topics_.find(name);
  return it == topics_.end() ? nullptr : it->second.get();
}

std::vector<std::string> CDDEServer::TopicNames() const {
  std::vector<std::string> names;
  names.reserve(topics_.size());
  for (const auto& [name, topic] : topics_) names.push_back(name);
  return names;
}

void CDDEServer::PostAdvise(CDDETopic&, CDDEItem&, CDDESubItem& sub_item) {
  // Rendered once for all advisers, so each of them gets the same bytes.
  const void* data = nullptr;
  std::size_t size = 0;
  if (!sub_item.Render(kDdeTextFormat, &data, &size)) return;
  const std::string& item_text = sub_item.AdviseName();
  // A conversation may end while its value is sent: go over a copy, kept on
  // the stack for the usual few advisers.
  const auto& advisers = sub_item.advisers();
  std::array<CDDEConv*, 4> few{};
  std::vector<CDDEConv*> many;
  CDDEConv* const* first = few.data();
  const std::size_t count = advisers.size();
  // Up to four advisers are copied without a heap allocation and a fifth moves the copy to the
  // vector; first points at whichever holds it, so one loop serves both.
  if (count <= few.size()) {
    std::copy(advisers.begin(), advisers.end(), few.begin());
  } else {
    many = advisers;
    first = many.data();
  }
  for (std::size_t i = 0; i < count; ++i) {
    first[i]->SendAdvise(item_text, data, size, kDdeTextFormat);
    // Counts attempts: a conversation that is no longer connected is counted too, though
    // SendAdvise sends it nothing.
    ++advises_sent_;
  }
}

}  // namespace kit
