/*
 * Keeps the announcements by id, tells linked listeners of each change and puts single
 * announcements on screen. Batches arrive by kind and become removals and announcements; the
 * built-in pop-up listener hears these like any other and calls back into the manager to open or
 * close dialogs. That callback looks the id up in the store, so a record must be stored before
 * listeners hear of it. The last popped id lives in the application settings, which lets a later
 * run skip what was already seen. Dialogs are owned here, and dropping one closes it.
 */
#include "qv_orbisk/desktop/announcement_manager.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <limits>
#include <utility>

#include "kit/settings_store.h"
#include "kit/shell_open.h"
#include "kit/standard_folders.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/desktop/announcement_pages.h"
#include "qv_orbisk/panels/singleton.h"

namespace qv2 {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.desktop.announcement");
  return instance;
}

// Above this privilege an announcement pops up by itself.
constexpr int kPopupPrivilege = 10;

}  // namespace

void ShellAnnouncementPresenter::OpenLink(const std::string& url) { kit::ShellOpen(url); }

void ShellAnnouncementPresenter::OpenPage(const std::filesystem::path& page) {
  kit::ShellOpen(page.string());
}

// ---- The pop-up ----------------------------------------------------------

std::uint32_t PopupAnnoucement::LastPopped() {
  std::string text;
  kit::ApplicationSettings().OpenSection(kSection, true)->Exchange(kLastKey, text);
  // Ten digits are the most a 32-bit number needs, so the length check also keeps std::stoull from
  // overflowing. "4294967296" passes here and is turned into 0 by the range check below.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  const unsigned long long value = std::stoull(text);
  return value > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(value);
}

void PopupAnnoucement::StoreLastPopped(std::uint32_t id) {
  kit::SettingsStore& settings = kit::ApplicationSettings();
  long long value = id;
  settings.OpenSection(kSection, false)->Exchange(kLastKey, value);
  // Kept at once: a pop-up must not come again after a crash.
  settings.Flush();
}

bool PopupAnnoucement::IsNewer(std::int64_t id, std::uint32_t last) {
  if (id < 0) return false;
  // With last = 100, the id 2^32 + 1 is newer although its low word is only 1, because its high
  // word is not zero; the id 100 is not.
  return (static_cast<std::uint64_t>(id) >> 32) > 0 || static_cast<std::uint32_t>(id) > last;
}

void PopupAnnoucement::on_announcement(const AnnouncementRecord& record) {
  if (record.privilege <= kPopupPrivilege || record.id < 0 || manager_.popups_ended()) return;
  if (!IsNewer(record.id, LastPopped())) return;
  const std::int64_t id = record.id;
  manager_.ShowAnnouncement(id);
  // Seen once its dialog opened: one arriving before the program can show
  // dialogs (the strip subscribes with the main window) pops up later.
  if (manager_.HasDialog(id)) StoreLastPopped(static_cast<std::uint32_t>(id));
}

void PopupAnnoucement::on_announcement_removed(const AnnouncementRecord& record) {
  manager_.CloseAnnouncementDialog(record.id);
}

// ---- The manager ----------------------------------------------------------

CAnnouncementManagerImpl::CAnnouncementManagerImpl() { Start(true); }

CAnnouncementManagerImpl::CAnnouncementManagerImpl(bool subscribe) { Start(subscribe); }

void CAnnouncementManagerImpl::Start(bool subscribe) {
  presenter_ = std::make_unique<ShellAnnouncementPresenter>();
  // The qualified call goes to the base's attach, past this class's override. The pop-up is linked
  // before subscribing, so a batch delivered during the subscription would already reach it.
  SubjectSourceImpl<AnnouncementListener>::attach(&popup_);
  if (subscribe) subscribed_ = CDataMediator::instance().subscribe_announcement(*this);
  // The pages of earlier runs; a folder that is not the user's own is left
  // alone (nothing is written into it either).
  try {
    const std::filesystem::path folder = AnnouncementPageFolder();
    if (kit::IsOwnerOnlyFolder(folder)) ClearAnnouncementPages(folder);
  } catch (const std::exception& error) {
    LOG4CPLUS_WARN(logger(), "The announcement pages cannot be cleared: " << error.what());
  }
}

CAnnouncementManagerImpl::~CAnnouncementManagerImpl() {
  // The windows close while the manager's other members still stand.
  dialogs_.clear();
  unlink_all();
}

void CAnnouncementManagerImpl::attach(AnnouncementListener* listener) {
  link_first(listener);
  on_attached(listener);
}

// Each record is stored and told before the next one is stored, so a listener hearing the first
// does not yet find the second. Listeners get the batch's record, not the stored one, so their
// changes to the store cannot pull it away.
void CAnnouncementManagerImpl::announce(const_iterator first, const_iterator last) {
  for (auto it = first; it != last; ++it) {
    records_[it->id] = *it;
    const AnnouncementRecord& record = *it;
    notify([&](AnnouncementListener& listener) { listener.on_announcement(record); });
  }
}

void CAnnouncementManagerImpl::on_records(const_iterator first, const_iterator last, int kind) {
  switch (kind) {
    case data_module::kNewRecords:
      announce(first, last);
      break;
    case data_module::kRecordUpdated:
      // All removals of the batch come before its announcements. This closes an open dialog first,
      // and the pop-up then decides afresh whether the id is newer. The store already holds the
      // new text when the removal is told.
      for (auto it = first; it != last; ++it) {
        records_[it->id] = *it;
        const AnnouncementRecord removed(it->id);
        notify([&](AnnouncementListener& listener) { listener.on_announcement_removed(removed); });
      }
      announce(first, last);
      break;
    case data_module::kRecordDeleted:
      for (auto it = first; it != last; ++it) {
        const AnnouncementRecord& record = *it;
        // Told before the erase, so listeners can still find the record in the store.
        notify([&](AnnouncementListener& listener) { listener.on_announcement_removed(record); });
        records_.erase(record.id);
      }
      break;
    case data_module::kCompleteSet: {
      // The ids first: a listener may show another announcement meanwhile.
      std::vector<std::int64_t> ids;
      ids.reserve(records_.size());
      for (const auto& entry : records_) ids.push_back(entry.first);
      for (const std::int64_t id : ids) {
        const AnnouncementRecord removed(id);
        notify([&](AnnouncementListener& listener) { listener.on_announcement_removed(removed); });
      }
      records_.clear();
      announce(first, last);
      break;
    }
    default:
      break;
  }
}

void CAnnouncementManagerImpl::ShowAnnouncement(std::int64_t id) {
  const auto found = records_.find(id);
  if (found == records_.end()) return;
  // A copy, so the record stays valid if presenting it leads to a change of the store.
  const AnnouncementRecord record = found->second;
  if (record.privilege > kPopupPrivilege) {
    if (popups_ended_) return;
    // The new window is made before the old one is dropped by the assignment below, so for a
    // moment both exist. Without a new window the old one is dropped too, and HasDialog then
    // reports that nothing is shown.
    std::shared_ptr<AnnouncementWindow> dialog = presenter_->ShowDialog(record);
    if (dialog)
      dialogs_[id] = std::move(dialog);
    else
      dialogs_.erase(id);
    return;
  }
  if (ChooseAnnouncementForm(record.body) == AnnouncementForm::kLink) {
    presenter_->OpenLink(record.body);
    return;
  }
  try {
    const std::filesystem::path folder =
        page_folder_.empty() ? AnnouncementPageFolder() : page_folder_;
    // Checked before each page, since the folder may have changed since the start. A failure here
    // is only logged; the caller learns nothing of it.
    if (!PrepareAnnouncementPageFolder(folder)) {
      LOG4CPLUS_WARN(logger(), "The announcement folder " << folder.string()
                                                          << " is not the user's own: no page");
      return;
    }
    const std::optional<std::filesystem::path> page = WriteAnnouncementPage(folder, record);
    if (!page) {
      LOG4CPLUS_WARN(logger(), "The page of announcement " << id << " could not be written");
      return;
    }
    presenter_->OpenPage(*page);
  } catch (const std::exception& error) {
    LOG4CPLUS_WARN(logger(), "The page of announcement " << id << " fails: " << error.what());
  }
}

void CAnnouncementManagerImpl::CloseAnnouncementDialog(std::int64_t id) {
  const auto found = dialogs_.find(id);
  if (found == dialogs_.end()) return;
  // Out of the map before the window goes, in case closing calls back.
  std::shared_ptr<AnnouncementWindow> dialog = std::move(found->second);
  dialogs_.erase(found);
}

void CAnnouncementManagerImpl::EndPopups() {
  // Set before the windows close, so that nothing called during closing can open another. The swap
  // leaves the map empty before the first window goes.
  popups_ended_ = true;
  std::map<std::int64_t, std::shared_ptr<AnnouncementWindow>> closing;
  closing.swap(dialogs_);
}

void CAnnouncementManagerImpl::StoreAnnouncement(const AnnouncementRecord& record) {
  // Stored first, because the pop-up listener looks the record up by its id while it is being
  // told.
  records_[record.id] = record;
  notify([&](AnnouncementListener& listener) { listener.on_announcement(record); });
}

void CAnnouncementManagerImpl::EraseAnnouncement(const AnnouncementRecord& record) {
  records_.erase(record.id);
  notify([&](AnnouncementListener& listener) { listener.on_announcement_removed(record); });
}

void CAnnouncementManagerImpl::SetPresenter(std::unique_ptr<AnnouncementPresenter> presenter) {
  // Null brings the shell presenter back. Dialogs already open stay in the manager's map.
  presenter_ = presenter ? std::move(presenter) : std::make_unique<ShellAnnouncementPresenter>();
}

CAnnouncementManagerImpl& get_announcement_manager() {
  return qv::get_instance<CAnnouncementManagerImpl>();
}

bool announcement_manager_created() {
  return qv::instance_slot<CAnnouncementManagerImpl>().created();
}

}  // namespace qv2
