#pragma once
// How an announcement that does not pop up is shown when the user clicks it:
// a body that is exactly one web address (http or https) opens in the user's
// browser; anything else becomes a small page of its own, written into the
// page folder and opened there. The folder "qvorbisk_announcements" lies in
// the user's cache folder, is the user's own (mode 0700, no link) and holds
// only these pages (mode 0600); each start clears what the last one left.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "qv_orbisk/datacache/cache_records.h"

namespace qv2 {

enum class AnnouncementForm {
  kLink,  // the body opens as it is, in the browser
  kPage,  // a page is written with headline, body and content
};

// kLink only when the whole body is one http or https address; text around
// an address, an address without scheme or any other scheme is a page, so
// that no text of the server's ever reaches the opener as a program to run.
AnnouncementForm ChooseAnnouncementForm(std::string_view body);

// The one line of HTML of the page: UTF-8 declared, the three texts escaped.
std::string AnnouncementPageHtml(const data_module::AnnouncementRecord& record);

// <cache>/qvorbisk_announcements.
std::filesystem::path AnnouncementPageFolder();

// Makes the folder when it is missing; true when it is then the user's own
// directory with no rights for others, and no link.
bool PrepareAnnouncementPageFolder(const std::filesystem::path& folder);

// Writes a page under a fresh unique name ("<random>.html", mode 0600) into
// the prepared folder; its path, or nothing when the folder is not safe or
// the page could not be written whole.
std::optional<std::filesystem::path> WriteAnnouncementPage(
    const std::filesystem::path& folder, const data_module::AnnouncementRecord& record);

// Removes the regular files of the folder (pages of earlier runs). Links,
// folders and anything else stay, and no link is followed: neither the folder
// when it is a link nor an entry. The number of files removed.
int ClearAnnouncementPages(const std::filesystem::path& folder);

}  // namespace qv2
