#pragma once

// A small object layer that serves live values to other programs on this
// machine over wxWidgets IPC (a local socket): one server with its service
// name, its topics, the items of each topic and the sub-items (single values)
// of each item, plus the open conversations. A client connects to a topic and
// names a value as "item;sub-item"; it may request the value and keep an
// advise loop on it, so that every change is sent to it. Commands and pokes
// are refused. Values are served as text or as a one-cell spreadsheet table
// ("xltable"). Everything runs on the user-interface thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/ipc.h>

namespace kit {

// The formats: text (with its terminator) and the one-cell table.
inline constexpr wxIPCFormat kDdeTextFormat = wxIPC_TEXT;
extern const wxIPCFormat xltable_format_id;
// The served formats, closed by 0.
extern const wxIPCFormat dde_format_list[3];

bool IsDdeFormat(wxIPCFormat format);

// The table forms of one value: 13 + n bytes for a text of n bytes (at most
// 255; longer texts are cut at 255 bytes) and 20 bytes for a number.
std::vector<std::uint8_t> XlTableOfText(std::string_view text);
std::vector<std::uint8_t> XlTableOfNumber(double value);
// The same into `out`, reusing its room.
void WriteXlTableOfText(std::string_view text, std::vector<std::uint8_t>& out);
void WriteXlTableOfNumber(double value, std::vector<std::uint8_t>& out);

class CDDEServer;
class CDDETopic;
class CDDEItem;
class CDDESubItem;

// One conversation a client opened to this server, on one topic.
class CDDEConv : public wxConnection {
 public:
  CDDEConv(CDDEServer& server, std::string topic);
  ~CDDEConv() override;
  CDDEConv(const CDDEConv&) = delete;
  CDDEConv& operator=(const CDDEConv&) = delete;

  const std::string& topic() const { return topic_; }
  // Sends a changed value to the client of this conversation.
  void SendAdvise(const std::string& item_text, const void* data, std::size_t size,
                  wxIPCFormat format);
  // Ends every advise loop of this conversation.
  void StopAllAdvises();
  void NoteAdvise(CDDESubItem* sub_item, bool on);

  bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format) override;
  const void* OnRequest(const wxString& topic, const wxString& item, size_t* size,
                        wxIPCFormat format) override;
  bool OnPoke(const wxString& topic, const wxString& item, const void* data, size_t size,
              wxIPCFormat format) override;
  bool OnStartAdvise(const wxString& topic, const wxString& item) override;
  bool OnStopAdvise(const wxString& topic, const wxString& item) override;
  bool OnDisconnect() override;

  // The socket wx gave this conversation once its client was accepted.
  wxSocketBase* socket() const { return m_sock; }

 private:
  CDDEServer* server_;
  std::string topic_;
  std::vector<std::uint8_t> reply_;     // the last request's answer, kept until sent
  std::vector<CDDESubItem*> advised_;   // the values this conversation keeps loops on
};

// A single value of an item.
class CDDESubItem {
 public:
  explicit CDDESubItem(std::string name);
  virtual ~CDDESubItem() = default;
  CDDESubItem(const CDDESubItem&) = delete;
  CDDESubItem& operator=(const CDDESubItem&) = delete;

  // The value in the format; false when it has none.
  virtual bool Render(wxIPCFormat format, const void** data, std::size_t* size) const;
  virtual bool IsSupportedFormat(wxIPCFormat format) const { return IsDdeFormat(format); }
  const wxIPCFormat* GetFormatList() const { return dde_format_list; }
  // Advise loops are kept per conversation: one client stopping its loop never
  // ends another's.
  virtual bool AdviseStart(wxIPCFormat format, CDDEConv& conversation);
  virtual bool AdviseStop(wxIPCFormat format, CDDEConv& conversation);
  // Ends the conversation's loop without a format check (its disconnect).
  void DropConversation(CDDEConv& conversation);
  bool IsAdvised() const { return !advisers_.empty(); }
  std::size_t AdviserCount() const { return advisers_.size(); }
  const std::vector<CDDEConv*>& advisers() const { return advisers_; }

  void NotifyChange();
  const std::string& GetName() const { return name_; }
  CDDEItem* item() const { return item_; }
  // "item;sub-item", the name an advise of it carries (made once).
  const std::string& AdviseName() const;

 private:
  friend class CDDEItem;
  std::string name_;
  mutable std::string advise_name_;
  CDDEItem* item_ = nullptr;
  std::vector<CDDEConv*> advisers_;
};

// A value that is a text or a number, kept in both served forms.
class CDDVariantSubItem : public CDDESubItem {
 public:
  explicit CDDVariantSubItem(std::string name) : CDDESubItem(std::move(name)) {}
  bool Render(wxIPCFormat format, const void** data, std::size_t* size) const override;
  // Each returns true when the value changed; a change of an advised value is
  // sent to its advisers. An unchanged value is neither rewritten nor sent.
  bool SetText(std::string_view text);
  bool SetNumber(double number);
  int kind() const { return kind_; }  // 0 text, 1 number
  const std::string& text() const { return text_; }
  double number() const { return number_; }

 private:
  int kind_ = 0;
  double number_ = 0;
  std::string text_;
  std::vector<std::uint8_t> table_;
};

// One item of a topic; owns its sub-items.
class CDDEItem {
 public:
  explicit CDDEItem(std::string name);
  virtual ~CDDEItem() = default;
  CDDEItem(const CDDEItem&) = delete;
  CDDEItem& operator=(const CDDEItem&) = delete;

  CDDESubItem* FindSubItem(std::string_view name) const;
  virtual bool Request(wxIPCFormat format, std::string_view sub_item, const void** data,
                       std::size_t* size) const;
  bool IsSupportedFormat(wxIPCFormat format) const { return IsDdeFormat(format); }
  const wxIPCFormat* GetFormatList() const { return dde_format_list; }
  virtual bool AdviseStart(wxIPCFormat format, std::string_view sub_item, CDDEConv& conversation);
  virtual bool AdviseStop(wxIPCFormat format, std::string_view sub_item, CDDEConv& conversation);
  // Inserts (replacing one of the same name) and returns the sub-item.
  CDDESubItem* AddSubItem(std::unique_ptr<CDDESubItem> sub_item);
  void OnSubItemChanged(CDDESubItem& sub_item);
  const std::string& GetName() const { return name_; }
  CDDETopic* topic() const { return topic_; }

 private:
  friend class CDDETopic;
  std::string name_;
  CDDETopic* topic_ = nullptr;
  std::map<std::string, std::unique_ptr<CDDESubItem>, std::less<>> sub_items_;
};

// One topic of the server; owns its items.
class CDDETopic {
 public:
  explicit CDDETopic(std::string name);
  virtual ~CDDETopic() = default;
  CDDETopic(const CDDETopic&) = delete;
  CDDETopic& operator=(const CDDETopic&) = delete;

  // Item texts are "item;sub-item", split at the first semicolon; a text
  // without one, or starting with one, names nothing.
  virtual bool Request(wxIPCFormat format, std::string_view item_text, const void** data,
                       std::size_t* size) const;
  virtual bool Execute(const void* data, std::size_t size);
  CDDEItem* FindItem(std::string_view name) const;
  virtual bool AdviseStart(wxIPCFormat format, std::string_view item_text, CDDEConv& conversation);
  virtual bool AdviseStop(wxIPCFormat format, std::string_view item_text, CDDEConv& conversation);
  CDDEItem* AddItem(std::unique_ptr<CDDEItem> item);
  void OnItemChanged(CDDEItem& item, CDDESubItem& sub_item);
  const std::string& GetName() const { return name_; }
  std::size_t ItemCount() const { return items_.size(); }

 private:
  friend class CDDEServer;
  std::string name_;
  CDDEServer* server_ = nullptr;
  std::map<std::string, std::unique_ptr<CDDEItem>, std::less<>> items_;
};

// Why the last Create failed.
enum DdeError : int {
  kDdeNoError = 0,
  kDdeAlreadyRunning = 1,   // this process already serves
  kDdeBadServiceName = 2,   // not a plain file name
  kDdeFolderNotPrivate = 3, // the socket folder could not be made or is not owner-only
  kDdeSocketInUse = 4,      // another live server answers on the socket
  kDdeListenFailed = 5,     // the socket could not be made
};

// The server: one per process. Topics are added by the service and live as
// long as the server.
class CDDEServer {
 public:
  CDDEServer();
  virtual ~CDDEServer();
  CDDEServer(const CDDEServer&) = delete;
  CDDEServer& operator=(const CDDEServer&) = delete;

  // Listens on the socket <folder>/<service name>. The folder is made when
  // missing and must be this user's alone (no rights for group or others);
  // the socket itself is owner-only. False when a server of this process is
  // already running, the name is not a plain name, the folder is not private,
  // or another live server already answers on the socket.
  bool Create(const std::string& service_name, const std::filesystem::path& folder);
  void Shutdown();
  bool IsRunning() const { return listener_ != nullptr; }
  // The DdeError of the last Create.
  int GetLastError() const { return last_error_; }

  // Suspends (false) or resumes (true) the handling of what clients send:
  // while suspended, a client's requests, advise starts and stops, pokes and
  // disconnects wait unread in its socket (the client blocks on its reply);
  // resuming handles them in the order they arrived. New clients are still
  // accepted. Advises from the server go out either way.
  void EnableCallback(bool enable);
  bool CallbacksEnabled() const { return !suspended_; }
  // What clients sent that waits for the callbacks to resume.
  std::size_t HeldEvents() const;
  const std::string& GetServiceName() const { return service_name_; }
  const std::filesystem::path& socket_path() const { return socket_path_; }

  virtual bool OnCreate() { return true; }
  // Asked when a client connects to a topic that does not exist: true when the
  // service made it (it must then be added with AddTopic).
  virtual bool OnConnectUnknownTopic(const std::string& /*topic*/) { return false; }
  // Told when a conversation on the topic has been accepted.
  virtual void OnConversationConfirmed(const std::string& /*topic*/) {}

  virtual bool Request(wxIPCFormat format, std::string_view topic, std::string_view item_text,
                       const void** data, std::size_t* size);
  virtual bool Poke(wxIPCFormat, std::string_view, std::string_view, const void*, std::size_t) {
    return false;
  }
  virtual bool Execute(std::string_view topic, const void* data, std::size_t size);
  virtual bool AdviseStart(wxIPCFormat format, std::string_view topic, std::string_view item_text,
                           CDDEConv& conversation);
  virtual bool AdviseStop(wxIPCFormat format, std::string_view topic, std::string_view item_text,
                          CDDEConv& conversation);
  // Inserts the topic, replacing one of the same name; returns it.
  CDDETopic* AddTopic(std::unique_ptr<CDDETopic> topic);
  CDDETopic* FindTopic(std::string_view name) const;
  // The names of the topics, in order (what a client without a topic may open).
  std::vector<std::string> TopicNames() const;

  // Sends a changed value to every conversation advising it.
  void PostAdvise(CDDETopic& topic, CDDEItem& item, CDDESubItem& sub_item);
  std::size_t ConversationCount() const { return conversations_.size(); }
  // Counts of what was advised (each value sent to one conversation is one).
  std::uint64_t AdvisesSent() const { return advises_sent_; }

  // For the conversations: an accepted connection and its end.
  CDDEConv* AcceptConnection(const std::string& topic);
  void RemoveConversation(CDDEConv& conversation);
  // The conversation whose socket carries this client data, or null.
  CDDEConv* ConversationOf(const void* client_data) const;

 private:
  class Listener;
  class Hold;
  std::string service_name_;
  std::filesystem::path socket_path_;
  std::unique_ptr<Listener> listener_;
  std::map<std::string, std::unique_ptr<CDDETopic>, std::less<>> topics_;
  std::vector<CDDEConv*> conversations_;
  std::uint64_t advises_sent_ = 0;
  int last_error_ = kDdeNoError;
  bool suspended_ = false;
  std::unique_ptr<Hold> hold_;
};

}  // namespace kit
