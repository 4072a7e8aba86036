#pragma once

#include "kit/ui_dispatcher.h"

namespace kit {

// The program's form: jobs go into the wxWidgets event loop of the thread that
// made the dispatcher (the main thread), and the nested wait dispatches that
// loop's events, so windows stay alive while a blocking call is awaited.
class WxUiDispatcher : public UiDispatcher {
 public:
  WxUiDispatcher();
  ~WxUiDispatcher() override;

  void Post(Job job) override;
  bool WaitFor(const Event& done, std::chrono::milliseconds timeout) override;

 private:
  class Handler;
  Handler* handler_;
};

}  // namespace kit
