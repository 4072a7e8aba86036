/*
 * Serves an update configuration and an announcement, both set from outside, and can hold update
 * requests back. The setters and the handler share one mutex, and a held request waits on a
 * condition variable until Release is called or the time limit passes.
 */
#include "peers/web_service/program_news_endpoints.h"

namespace peers {

WebService::Handler ProgramNewsEndpoints::Handler() {
  return [this](const WebService::Request& request, WebService::Reply& reply) {
    return Handle(request, reply);
  };
}

std::string ProgramNewsEndpoints::ConfigurationOf(const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdatePlus>\n  <ReleaseHistory>\n"
         "    <Release version=\"" + version + "\" date=\"2026-12-01\"/>\n"
         "    <Release version=\"6.0.0.1\" date=\"2020-01-01\"/>\n"
         "  </ReleaseHistory>\n</UpdatePlus>\n";
}

void ProgramNewsEndpoints::SetReleaseVersion(const std::string& version) {
  SetConfiguration(ConfigurationOf(version));
}

void ProgramNewsEndpoints::SetConfiguration(std::string document) {
  std::lock_guard lock(mutex_);
  configuration_ = std::move(document);
  // Setting a document also brings the status back to 200, so an error status has to be set after
  // it.
  updateStatus_ = 200;
}

void ProgramNewsEndpoints::SetUpdateStatus(unsigned status) {
  std::lock_guard lock(mutex_);
  updateStatus_ = status;
}

void ProgramNewsEndpoints::HoldUpdates() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void ProgramNewsEndpoints::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

void ProgramNewsEndpoints::SetAnnouncement(std::string body) {
  std::lock_guard lock(mutex_);
  announcement_ = std::move(body);
}

bool ProgramNewsEndpoints::Handle(const WebService::Request& request, WebService::Reply& reply) {
  const std::string& target = request.target;
  std::unique_lock lock(mutex_);
  if (target == kUpdatePath) {
    // Waiting gives up the mutex, so the setters and Release can still run. The status and
    // document are read afterwards and include changes made during the hold.
    released_.wait_for(lock, kHoldLimit, [this] { return !held_; });
    reply.status = updateStatus_;
    reply.contentType = "text/xml";
    // An error page that would read as a configuration naming a newer release.
    reply.body = updateStatus_ == 200 ? configuration_ : ConfigurationOf("99.0.0.0");
    return true;
  }
  if (!target.starts_with("/home/redirect.html")) return false;
  if (target.find("&type=announcement_id") != std::string::npos) {
    reply.contentType = "text/plain";
    reply.body = announcement_;
    return true;
  }
  // This spelling is what the request must contain, so altering it changes which requests are
  // answered.
  if (target.find("&type=annoucement&") != std::string::npos) {
    reply.contentType = "text/html";
    reply.body = "<html><body><h1>Announcement</h1></body></html>";
    return true;
  }
  return false;
}

}  // namespace peers
