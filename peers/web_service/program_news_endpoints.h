#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "peers/web_service/web_service.h"

namespace peers {

// The program's news on the web-service stand-in:
//   /updates/QV_UpdateConfig.xml   the update configuration: a document whose
//                                  first release carries the version the test
//                                  set, or a document, or a status (with an
//                                  XML body that reads like a configuration)
//   /home/redirect.html?...&type=announcement_id
//                                  the latest announcement's number: the text
//                                  the test set, as plain text
//   /home/redirect.html?...&type=annoucement&id=N
//                                  a small page of announcement N
// Other requests are left to the service. Until a test sets them the update
// configuration answers 404 and the announcement number "0".
class ProgramNewsEndpoints {
 public:
  static constexpr const char* kUpdatePath = "/updates/QV_UpdateConfig.xml";

  // The handler to give WebService::Options; it refers to this object.
  WebService::Handler Handler();

  // The configuration "UpdatePlus"/"ReleaseHistory" with a first "Release"
  // of this version text (and an older one after it).
  static std::string ConfigurationOf(const std::string& version);
  void SetReleaseVersion(const std::string& version);
  // The configuration answered as it stands.
  void SetConfiguration(std::string document);
  // The configuration's requests get this status (200 restores them).
  void SetUpdateStatus(unsigned status);
  // While held, requests of the configuration wait (at most the hold limit)
  // until Release(); for tests of what goes on meanwhile.
  void HoldUpdates();
  void Release();

  void SetAnnouncement(std::string body);

 private:
  bool Handle(const WebService::Request& request, WebService::Reply& reply);

  static constexpr std::chrono::seconds kHoldLimit{20};
  std::mutex mutex_;
  std::condition_variable released_;
  std::string configuration_;
  unsigned updateStatus_ = 404;
  bool held_ = false;
  std::string announcement_ = "0";
};

}  // namespace peers
