/*
 * Keeps a registry of probes ordered by a growing serial number, so that a caller can note the
 * next serial, open something and then find the first probe added since. The registration handle
 * owns the entry and erases it when destroyed or overwritten. Separate helpers pass pictures to an
 * installed saver and write mode lines to a pipe.
 */
#include "qv_orbisk/common/ui/road_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <utility>

namespace qv2 {
namespace {

// Probes live on the user-interface thread only, as the windows do.
std::map<std::uint64_t, RoadProbe>& probes() {
  static std::map<std::uint64_t, RoadProbe> all;
  return all;
}

// Starts at 1 because a serial of 0 marks an empty registration.
std::uint64_t next_serial = 1;

std::optional<bool>& armed_override() {
  // While this is empty the environment decides; ArmRoadProbes fills it for good.
  static std::optional<bool> armed;
  return armed;
}

}  // namespace

RoadProbeRegistration& RoadProbeRegistration::operator=(RoadProbeRegistration&& other) noexcept {
  if (this != &other) {
    if (serial_ != 0) probes().erase(serial_);
    serial_ = other.serial_;
    // Without this the moved-from handle would erase the probe when destroyed.
    other.serial_ = 0;
  }
  return *this;
}

RoadProbeRegistration::~RoadProbeRegistration() {
  if (serial_ != 0) probes().erase(serial_);
}

bool RoadProbesArmed() {
  if (armed_override()) return *armed_override();
  const char* smoke = std::getenv("QV_SMOKE");
  // Unset, empty and exactly "0" mean off; other values, even "00", arm the probes.
  return smoke != nullptr && *smoke != '\0' && std::string(smoke) != "0";
}

void ArmRoadProbes(bool armed) { armed_override() = armed; }

RoadProbeRegistration AddRoadProbe(RoadProbe probe) {
  if (!RoadProbesArmed()) return {};
  const std::uint64_t serial = next_serial++;
  probes().emplace(serial, std::move(probe));
  return RoadProbeRegistration(serial);
}

std::uint64_t NextRoadProbeSerial() { return next_serial; }

const RoadProbe* FindRoadProbe(std::uint64_t serial, const std::string& name,
                               const std::function<bool(const RoadProbe&)>& accept) {
  // With serials 3, 5 and 8 live, a search from 4 starts at 5. The pointer returned lasts until
  // that probe's registration goes.
  for (auto it = probes().lower_bound(serial); it != probes().end(); ++it)
    if ((name.empty() ? !it->second.opens_by_itself : it->second.name == name) &&
        (!accept || accept(it->second)))
      return &it->second;
  return nullptr;
}

namespace {
RoadPictureSaver& picture_saver() {
  static RoadPictureSaver saver;
  return saver;
}
}  // namespace

void SetRoadPictureSaver(RoadPictureSaver saver) { picture_saver() = std::move(saver); }

void SaveRoadPicture(wxWindow& window, const std::string& name) {
  if (RoadProbesArmed() && picture_saver()) picture_saver()(window, name);
}

bool TellRoadFaultProxy(const std::string& fault, const std::string& mode) {
  const char* input = std::getenv("QV_SMOKE_FAULT_PROXY");
  // On a pipe, O_NONBLOCK makes the open fail at once when nobody is reading, instead of hanging
  // the caller.
  const int fd = input ? ::open(input, O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    std::cerr << "fault " << fault << ": cannot reach the proxy at \"" << (input ? input : "")
              << "\"" << std::endl;
    return false;
  }
  const std::string line = mode + "\n";
  // A short write counts as a failure too.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  return written;
}

}  // namespace qv2
