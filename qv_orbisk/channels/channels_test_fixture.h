#pragma once
// What the channel tests share: a listener that keeps everything it hears,
// the channels' data mediator pointed at a fixture's own, and the section
// "Channels" of the settings held in memory.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/monitor_channel.h"

namespace qv::channels::testing {

// Everything a channel tells one listener, in order.
struct HeardListener : ChannelListener {
  void on_contents_changed(const CodeList& codes) override { lists.push_back(codes); }
  void on_caption_changed(const std::string& caption) override { captions.push_back(caption); }
  void on_channel_removed() override { ++removed; }
  void on_children_changed() override { ++children_changed; }

  std::vector<CodeList> lists;
  std::vector<std::string> captions;
  int removed = 0;
  int children_changed = 0;
};

// Makes the channels subscribe and write through `Base`'s mediator_ (a
// MediatorTest) for the length of a test.
template <class Base>
class ChannelMediatorTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    previous_ = set_channel_mediator(&this->mediator_);
  }
  void TearDown() override {
    set_channel_mediator(previous_);
    Base::TearDown();
  }

 private:
  CDataMediator* previous_ = nullptr;
};

// The application's settings for one scope: one section "Channels" in memory.
class ScopedChannelSettings : public kit::SettingsStore {
 public:
  ScopedChannelSettings() { kit::SetApplicationSettings(this); }
  ~ScopedChannelSettings() override { kit::SetApplicationSettings(nullptr); }
  ScopedChannelSettings(const ScopedChannelSettings&) = delete;
  ScopedChannelSettings& operator=(const ScopedChannelSettings&) = delete;

  std::unique_ptr<kit::PropExchange> OpenSection(std::string_view section, bool loading) override {
    if (section != "Channels") return nullptr;
    return std::make_unique<kit::MemoryPropExchange>(channels_, loading);
  }
  bool Flush() override { return true; }

  void set(const char* key, int value) {
    kit::MemoryPropExchange(channels_, false).Exchange(key, value);
  }

 private:
  std::shared_ptr<kit::PropNode> channels_ = std::make_shared<kit::PropNode>();
};

}  // namespace qv::channels::testing
