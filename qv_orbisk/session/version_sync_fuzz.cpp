// Any text as a packed kind folder from the user-data service, as the sync
// record and as the revision file of a kind folder: nothing may crash or hang;
// a revision file written for a user reads back as that user's revision, and
// a sync record as written reads back whole.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/session/version_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParsePacked(text);
  ParseSynced(text);
  // The user is the text's last line, the revision file's owner.
  const std::string user = text.substr(text.rfind('\n') + 1);
  ParseRevisionFile(text, user);
  ParseRevisionFile(text, {});

  const long long revision = static_cast<long long>(std::hash<std::string>{}(text) >> 1);
  std::string owner;
  CBase64Coding().EncodeText(user, owner);
  const RevisionFile own = ParseRevisionFile(std::to_string(revision) + "\n" + owner, user);
  if (own.state != RevisionFile::kOk || own.revision != revision) std::abort();

  // A record of one file whose name is the text's first line (no tab).
  const std::string name = text.substr(0, text.find_first_of("\t\n"));
  const SyncedState synced = ParseSynced(std::to_string(revision) + "\n" + name + "\tdigest\n");
  if (synced.revision != revision || synced.digests.size() != 1 ||
      synced.digests.begin()->first != name || synced.digests.begin()->second != "digest") {
    std::abort();
  }
  return 0;
}
