// Who keeps the list of channel windows (the channel manager): every channel
// frame tells it when it is made, when it takes the focus and when it goes.
// The program installs the manager's; tests install their own recorder.
#pragma once

namespace qv2 {

class CChannelFrame;

class ChannelWindowRegistry {
 public:
  virtual ~ChannelWindowRegistry() = default;
  // Before the frame's panes exist: the frame is not usable yet.
  virtual void OnChannelFrameCreated(CChannelFrame& frame) = 0;
  virtual void OnChannelFrameFocused(CChannelFrame& frame) = 0;
  // From the frame's destructor: only its identity may be used.
  virtual void OnChannelFrameDestroyed(CChannelFrame& frame) = 0;
};

// The registry frames tell; null for none. User-interface thread only.
void set_channel_window_registry(ChannelWindowRegistry* registry);
ChannelWindowRegistry* channel_window_registry();

}  // namespace qv2
