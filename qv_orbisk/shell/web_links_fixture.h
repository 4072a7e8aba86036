// A browser-window factory for tests: it records each window asked for and
// tells which of them are still open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/shell/web_links.h"

namespace qv::testing {

class FakeWindows : public BrowserWindowFactory {
 public:
  struct Made {
    std::string title;
    std::string url;
    std::shared_ptr<bool> open = std::make_shared<bool>(true);
  };
  class Window : public BrowserWindow {
   public:
    explicit Window(std::shared_ptr<bool> open) : open_(std::move(open)) {}
    ~Window() override { *open_ = false; }

   private:
    std::shared_ptr<bool> open_;
  };
  std::unique_ptr<BrowserWindow> create_window(const std::string& title,
                                               const std::string& url) override {
    made.push_back({title, url});
    if (fail) return nullptr;
    return std::make_unique<Window>(made.back().open);
  }
  // How many of the windows made are open.
  int open_count() const {
    int count = 0;
    for (const Made& m : made) count += *m.open ? 1 : 0;
    return count;
  }
  std::vector<Made> made;
  bool fail = false;  // true: no window can be made
};

}  // namespace qv::testing
