#pragma once
// The announcements the server pushes to the logged-in user: the one store
// of them (CAnnouncementManagerImpl, reached through get_announcement_manager),
// the listeners told of each change (the announcement strip, the pop-up), and
// how one is shown. Announcements of privilege above 10 pop up by themselves,
// once each, in a dialog; the others are shown when the user clicks them, as
// a link or as a small page (announcement_pages.h).
//
// Everything runs on the user-interface thread: the monitor's batches arrive
// there, and so do every attach, detach and show.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/datacache/reference_groups.h"

namespace qv2 {

using data_module::AnnouncementRecord;

// An observer of the store. No virtual destructor: listeners are never
// deleted through it.
class AnnouncementListener : public LinkableObject<0> {
 public:
  // One announcement is new or has changed.
  virtual void on_announcement(const AnnouncementRecord& record) = 0;
  // One announcement is withdrawn; only its id is to be relied on.
  virtual void on_announcement_removed(const AnnouncementRecord& record) = 0;

 protected:
  ~AnnouncementListener() = default;
};

// A dialog that shows one announcement; dropping it closes its window.
class AnnouncementWindow {
 public:
  virtual ~AnnouncementWindow() = default;
};

// What showing an announcement does on screen; the window layer puts in its
// dialog, tests one that records.
class AnnouncementPresenter {
 public:
  virtual ~AnnouncementPresenter() = default;
  // The pop-up dialog of an announcement of privilege above 10; null when
  // there are no windows.
  virtual std::unique_ptr<AnnouncementWindow> ShowDialog(const AnnouncementRecord& record) = 0;
  // A web address, in the user's browser.
  virtual void OpenLink(const std::string& url) = 0;
  // A written page, in the user's browser.
  virtual void OpenPage(const std::filesystem::path& page) = 0;
};

// Without windows: links and pages go to the desktop's opener (kit::ShellOpen).
class ShellAnnouncementPresenter : public AnnouncementPresenter {
 public:
  std::unique_ptr<AnnouncementWindow> ShowDialog(const AnnouncementRecord&) override {
    return nullptr;
  }
  void OpenLink(const std::string& url) override;
  void OpenPage(const std::filesystem::path& page) override;
};

// Pops announcements of privilege above 10 up, each once: the low 32 bits of
// the last popped id are kept in the profile ("Announcement" /
// "UserLastestAnnouncement"), and only a newer id pops up.
class CAnnouncementManagerImpl;

class PopupAnnoucement : public AnnouncementListener {
 public:
  explicit PopupAnnoucement(CAnnouncementManagerImpl& manager) : manager_(manager) {}

  static constexpr const char* kSection = "Announcement";
  static constexpr const char* kLastKey = "UserLastestAnnouncement";

  void on_announcement(const AnnouncementRecord& record) override;
  void on_announcement_removed(const AnnouncementRecord& record) override;

  // The stored last id; a value that is no whole number from 0 to 2^32 - 1
  // reads as none (0).
  static std::uint32_t LastPopped();
  static void StoreLastPopped(std::uint32_t id);
  // Whether the id counts as newer than `last`: any id of 2^32 and above,
  // else a low word above it. Negative ids never are.
  static bool IsNewer(std::int64_t id, std::uint32_t last);

 private:
  CAnnouncementManagerImpl& manager_;
};

class CAnnouncementManagerImpl : public SubjectSourceImpl<AnnouncementListener>,
                                 public AnnouncementMonitor {
 public:
  // The program's manager: subscribes the announcements at the data mediator
  // and clears the pages left by earlier runs.
  CAnnouncementManagerImpl();
  // `subscribe` false: fed by hand (tests); the pages are cleared all the same.
  explicit CAnnouncementManagerImpl(bool subscribe);
  ~CAnnouncementManagerImpl() override;
  CAnnouncementManagerImpl(const CAnnouncementManagerImpl&) = delete;
  CAnnouncementManagerImpl& operator=(const CAnnouncementManagerImpl&) = delete;

  // Newest listener first; stored announcements are not replayed to it.
  void attach(AnnouncementListener* listener) override;

  // A batch of the subscription, by kind (0 new, 1 one updated, 2 one
  // deleted, 3 the complete set); other kinds are ignored.
  void on_records(const_iterator first, const_iterator last, int kind) override;

  // Presents one stored announcement (unknown ids are ignored): privilege
  // above 10 in its dialog (one per id, a new one replacing the old), else
  // as a link when the body is one web address, else as a page.
  void ShowAnnouncement(std::int64_t id);
  void CloseAnnouncementDialog(std::int64_t id);
  // The program's main window is going: every dialog closes (they have no
  // parent that would take them along), and until `ResumePopups` none opens
  // again: one opened now would outlive the window and keep the program
  // running. An important announcement arriving meanwhile is not taken as
  // seen, so the next start still pops it up.
  void EndPopups();
  // A main window stands again: dialogs open as before.
  void ResumePopups() { popups_ended_ = false; }
  bool popups_ended() const { return popups_ended_; }
  // One record stored (replacing the one of its id) or erased, with the
  // listeners told.
  void StoreAnnouncement(const AnnouncementRecord& record);
  void EraseAnnouncement(const AnnouncementRecord& record);

  // The presenter in use (ShellAnnouncementPresenter until one is set).
  void SetPresenter(std::unique_ptr<AnnouncementPresenter> presenter);
  // The page folder (AnnouncementPageFolder() unless set, for tests).
  void SetPageFolder(std::filesystem::path folder) { page_folder_ = std::move(folder); }

  const std::map<std::int64_t, AnnouncementRecord>& records() const { return records_; }
  bool HasDialog(std::int64_t id) const { return dialogs_.count(id) != 0; }

 private:
  template <class Fn>
  void notify(Fn&& fn) {
    for_each([&](AnnouncementListener* listener) { fn(*listener); });
  }
  void announce(const_iterator first, const_iterator last);
  void Start(bool subscribe);

  std::map<std::int64_t, AnnouncementRecord> records_;
  std::map<std::int64_t, std::shared_ptr<AnnouncementWindow>> dialogs_;
  std::unique_ptr<AnnouncementPresenter> presenter_;
  PopupAnnoucement popup_{*this};
  std::filesystem::path page_folder_;
  bool subscribed_ = false;
  bool popups_ended_ = false;
};

// The process's manager, made on first use (and subscribed then).
CAnnouncementManagerImpl& get_announcement_manager();
// Whether it has been made.
bool announcement_manager_created();

}  // namespace qv2
