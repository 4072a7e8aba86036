#include "qv_orbisk/shell/ui/web_links_button.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui_dispatcher.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/shell/memory_settings_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

// Useful links: a folder with a link and a sub-folder, then a link with an
// ampersand; every other type has no document.
bool AnswerRedirect(const peers::WebService::Request& request, peers::WebService::Reply& reply) {
  if (!request.target.starts_with("/home/redirect.html")) return false;
  reply.contentType = "text/xml";
  if (request.target.find("type=https_menu_useful_links&") != std::string::npos) {
    reply.body = R"(<root>
      <qv_links item="folder" name="Screens">
        <qv_links item="link" name="Top volume" type="193"/>
        <qv_links item="folder" name="Deeper">
          <qv_links item="link" name="Deepest" type="194"/>
        </qv_links>
      </qv_links>
      <qv_links item="link" name="S&amp;P 500" type="51"/>
    </root>)";
  } else {
    reply.status = 404;
  }
  return true;
}

class FakeWindows : public BrowserWindowFactory {
 public:
  std::unique_ptr<BrowserWindow> create_window(const std::string& title,
                                               const std::string& url) override {
    made.emplace_back(title, url);
    return std::make_unique<BrowserWindow>();
  }
  std::vector<std::pair<std::string, std::string>> made;
};

class WebLinksButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
    peers::WebService::Options options;
    options.handler = AnswerRedirect;
    service_ = std::make_unique<peers::WebService>(options);
    settings_.set_site(service_->BaseUrl());
    CQvWebLinksControlButton::set_window_factory(&windows_);
    menu_.Append(3017, "Useful links");
  }
  void TearDown() override {
    CQvWebLinksControlButton::set_window_factory(nullptr);
    kit::UiDispatcher::SetMain(nullptr);
  }

  static bool WaitDone(const CQvWebLinksControlButton& button) {
    return qv::testing::gui::RunUntil([&] { return button.downloader()->done(); });
  }

  // The captions of a menu's items, a sub-menu's in brackets after its own.
  static std::string Outline(const wxMenu& menu) {
    std::string out;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
      if (!out.empty()) out += ", ";
      out += item->GetItemLabel().utf8_string();
      if (item->GetSubMenu()) out += " [" + Outline(*item->GetSubMenu()) + "]";
    }
    return out;
  }

  qv::testing::MemorySettings settings_;
  std::unique_ptr<peers::WebService> service_;
  FakeWindows windows_;
  wxMenu menu_;
};

TEST_F(WebLinksButtonTest, EntriesFollowTheDocumentAndReplaceThoseOfLastTime) {
  CQvWebLinksControlButton button(menu_, 192);
  button.Rebuild();  // before the download has ended: no entries yet
  EXPECT_EQ(Outline(menu_), "Useful links, Loading links...");
  ASSERT_TRUE(WaitDone(button));
  const std::string full = "Useful links, Screens [Top volume, Deeper [Deepest]], S&&P 500";
  for (int opening = 0; opening < 2; ++opening) {
    button.Rebuild();
    EXPECT_EQ(Outline(menu_), full) << opening;
  }
  // A button for another menu shows the same document without a download.
  wxMenu other;
  CQvWebLinksControlButton copy(other, button);
  copy.Rebuild();
  EXPECT_EQ(Outline(other), "Screens [Top volume, Deeper [Deepest]], S&&P 500");
  EXPECT_EQ(service_->CountRequests("/home/redirect.html"), 1u);

  // A button without a type, and one whose download failed, say that they
  // have no links, in an entry that does nothing.
  wxMenu empty;
  CQvWebLinksControlButton none(empty, 0);
  none.Rebuild();
  EXPECT_FALSE(none.downloader()->requested());
  EXPECT_EQ(Outline(empty), "No links");
  wxMenu missing;
  CQvWebLinksControlButton failed(missing, 193);
  ASSERT_TRUE(WaitDone(failed));
  failed.Rebuild();
  failed.Rebuild();
  EXPECT_EQ(Outline(missing), "No links");
  EXPECT_FALSE(missing.FindItemByPosition(0)->IsEnabled());
}

TEST_F(WebLinksButtonTest, ChosenEntriesOpenTheirPagesOneWindowPerType) {
  CQvWebLinksControlButton button(menu_, 192);
  ASSERT_TRUE(WaitDone(button));
  button.Rebuild();
  // Entries are chosen as the toolkit does: in the menu that holds them.
  wxMenu* screens = menu_.FindItemByPosition(1)->GetSubMenu();
  ASSERT_NE(screens, nullptr);
  const int top_volume = screens->FindItemByPosition(0)->GetId();
  wxMenu* deeper = screens->FindItemByPosition(1)->GetSubMenu();
  ASSERT_NE(deeper, nullptr);
  const int deepest = deeper->FindItemByPosition(0)->GetId();
  const int sp500 = menu_.FindItemByPosition(2)->GetId();

  EXPECT_TRUE(screens->SendEvent(top_volume));
  EXPECT_TRUE(deeper->SendEvent(deepest));
  EXPECT_TRUE(menu_.SendEvent(sp500));
  const std::string redirect = service_->BaseUrl() + "/home/redirect.html?&type=";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Top volume", redirect + "https_menu_fundamentals"},
      {"Deepest", redirect + "https_menu_technicals"},
      {"S&P 500", redirect + "qvorbisk_home"},
  };
  EXPECT_EQ(windows_.made, expected);
  EXPECT_FALSE(button.Execute(3017));  // the menu's own item is not a link
}

TEST_F(WebLinksButtonTest, OpenedMenuOnTheDisplay) {
  namespace gui = qv::testing::gui;
  wxFrame frame(nullptr, wxID_ANY, "Web links", wxDefaultPosition, wxSize(360, 220));
  ASSERT_TRUE(gui::ShowAndWait(frame));
  gui::KeyboardFocus focus(frame);
  CQvWebLinksControlButton button(menu_, 192);
  ASSERT_TRUE(WaitDone(button));
  const wxImage before(gui::SaveScreenshot(frame, "web_links_menu").string());
  ASSERT_TRUE(before.IsOk());

  // Once the menu is on the display, picture it and close it again.
  bool pictured = false;
  menu_.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    if (event.GetMenu() != &menu_) return;
    frame.CallAfter([&] {
      pictured = gui::RunUntil([&] {
        const wxImage now(gui::SaveScreenshot(frame, "web_links_menu").string());
        return now.IsOk() && now.GetData() &&
               !std::equal(now.GetData(), now.GetData() + now.GetWidth() * now.GetHeight() * 3,
                           before.GetData());
      });
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
  });
  frame.PopupMenu(&menu_, 8, 8);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(menu_.GetMenuItemCount(), 3u);  // the opening put the entries in
}

}  // namespace
