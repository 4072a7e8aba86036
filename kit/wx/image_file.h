#pragma once
// Writing a picture to a file in the format its name asks for: ".png",
// ".jpg" or ".jpeg", ".gif" (case does not matter). The picture is encoded in
// memory first and then written through a temporary name that is renamed
// into place, so a failed encode or a full disk leaves no file, or the old
// one, never half a picture.

#include <filesystem>
#include <string>

class wxImage;

namespace kit {

// Empty on success, else why nothing was written: an extension that names
// no format, an encoder that failed, or the system's reason the file could
// not be written (a missing or read-only folder).
std::string SaveImageFile(const wxImage& image, const std::filesystem::path& path);

}  // namespace kit
