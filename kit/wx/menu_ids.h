// The ids a popup menu's entries show under. The toolkit takes menu item ids
// below 0x7fff only: a larger one raises "invalid itemid value" and the
// entry cannot be chosen. A menu built from commands of any id shows each
// command the toolkit refuses under a stand-in id of its own (from
// kFirstStandIn up, where no command of ours lies) while it is up, and hands
// the choice back as the command.
#pragma once

#include <cstddef>
#include <vector>

namespace kit {

class MenuIds {
 public:
  static constexpr int kFirstStandIn = 30000;
  static constexpr int kLargestId = 0x7ffe;

  // The id the entry of `command` shows under (0, a sub-menu's, stands in too).
  int Shown(int command) {
    if (command > 0 && command <= kLargestId) return command;
    standIns_.push_back(command);
    return kFirstStandIn + static_cast<int>(standIns_.size()) - 1;
  }
  // The command of the entry chosen under `shown`; other ids stay as they are.
  int Command(int shown) const {
    const std::size_t index = static_cast<std::size_t>(shown - kFirstStandIn);
    return shown >= kFirstStandIn && index < standIns_.size() ? standIns_[index] : shown;
  }

 private:
  std::vector<int> standIns_;
};

}  // namespace kit
