// The frame windows on the display: a stock frame made from the factory as a
// pane of a container window, its panelets bar, and the frame back from a
// saved layout with its code.
#include "qv_orbisk/panels/ui/frame_wnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/cut_texts.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/panels/panel_types.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace {

namespace gui = qv::testing::gui;

// The Caption: a strip that relays its code and shows the toggle button;
// it notes the commands of its menu it is sent.
class CaptionWnd : public wxPanel {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kRelayer;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!wxPanel::Create(parent, id, pos, size, style)) return false;
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
    return true;
  }
  void show_code(const std::string&) {}
  void clear_code() {}
  std::vector<int> commands;
};

class CaptionPanel : public CWndPanel<CaptionWnd>, public FrameCaption {
 public:
  using CWndPanel<CaptionWnd>::CWndPanel;
  void set_toggle_handler(std::function<void()> handler) override { toggle = std::move(handler); }
  bool follow_listing(Panelet&) override { return false; }
  std::function<void()> toggle;
};

// A panel that follows the caption's code.
class CodeWnd : public wxPanel {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    return wxPanel::Create(parent, id, pos, size, style);
  }
  void show_code(const std::string&) {}
  void clear_code() {}
};

// A panel holding a report grid with the columns of the time and sales list
// at their default widths.
class GridWnd : public wxPanel {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    if (!wxPanel::Create(parent, id, pos, size, style)) return false;
    grid = new kit::ReportControl(this, wxID_ANY);
    int item = 0;
    for (const auto& [caption, width] : {std::pair{"Time", 80}, std::pair{"Type", 30},
                                         std::pair{"Price", 60}, std::pair{"Vol", 40},
                                         std::pair{"Total", 50}}) {
      kit::ReportColumnInfo column;
      column.item = item++;
      column.caption = caption;
      column.width = width;
      grid->AddColumn(column);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
  }
  void show_code(const std::string&) {}
  void clear_code() {}
  kit::ReportControl* grid = nullptr;
};

class HostFrame : public PaneletFrame {
 public:
  HostFrame() : PaneletFrame(nullptr, wxID_ANY, "Frames", wxPoint(0, 0), wxSize(900, 700)) {
    create_container();
  }
};

class FrameWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    install_panel_window_services();
    RegisterFramePanels();
    PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
    factory.set_window_maker(
        0, [](int type, int id) -> PaneletPtr { return std::make_shared<CaptionPanel>(type, id); });
    for (int type : {1, 3, 5, 6})
      factory.set_window_maker(type, [](int t, int id) -> PaneletPtr {
        return std::make_shared<CWndPanel<CodeWnd>>(t, id);
      });
    factory.set_window_maker(11, [](int t, int id) -> PaneletPtr {
      return std::make_shared<CWndPanel<GridWnd>>(t, id);
    });
  }
  void TearDown() override {
    for (auto* host : {first.get(), second.get()})
      if (host) host->Destroy();
    gui::Flush();
    PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
    for (int type : {0, 1, 3, 5, 6, 8, 11, 14, 15, 16, 17, 19, 31, 32})
      factory.set_window_maker(type, {});
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  static HostFrame* Show() {
    auto* host = new HostFrame();
    EXPECT_TRUE(gui::ShowAndWait(*host));
    return host;
  }
  // The first host's layout, saved and loaded into a second host shown for
  // it; the panel of that pane id there.
  PaneletPtr Reload(int pane_id) {
    auto stored = std::make_shared<kit::PropNode>();
    {
      kit::MemoryPropExchange px(stored, false);
      first->DoPropExchange(px, 0);
    }
    second = Show();
    kit::MemoryPropExchange px(stored, true);
    second->DoPropExchange(px, 0);
    return second->get_panelet(pane_id);
  }
  static GeneralStockFrame* FrameOf(const PaneletPtr& panelet) {
    return panelet ? dynamic_cast<GeneralStockFrame*>(panelet->nested_container()) : nullptr;
  }
  static std::vector<int> TypesOf(const PaneletContainer& frame) {
    std::vector<int> types;
    for (const PaneletPtr& p : frame.panelets()) types.push_back(p->get_type());
    return types;
  }

  wxWeakRef<HostFrame> first;
  wxWeakRef<HostFrame> second;
};

TEST(PanelPictures, EveryPanelTypeHasItsPictureInTheBundle) {
  auto bundle = kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle"));
  std::vector<PanelTypeRow> rows(panel_type_rows().begin(), panel_type_rows().end());
  rows.push_back(default_panel_type_row());
  for (const PanelTypeRow& row : rows) {
    const wxImage picture = bundle->Picture(row.icon_id);
    ASSERT_TRUE(picture.IsOk()) << row.name << " " << row.icon_id;
    EXPECT_EQ(picture.GetSize(), wxSize(16, 16)) << row.name;
  }
}

TEST_F(FrameWndTest, AStockFrameComesBackFromTheLayoutWithItsPanelsAndCode) {
  first = Show();
  PaneletPtr panelet = PaneletFactoryImpl::instance().create_panelet(8, 0x202, 109002);
  first->add_panelet(panelet, kit::DockDirection::Right);
  panelet->show(true);
  GeneralStockFrame* frame = FrameOf(panelet);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(TypesOf(*frame), (std::vector<int>{0, 1, 3, 5, 6}));
  frame->GetCaptionObserver()->attach_code("D05.SI");
  for (const PaneletPtr& p : frame->panelets())
    EXPECT_EQ(dynamic_cast<qv2::AttachableObserver&>(*p).code(), "D05.SI") << p->get_type();

  // The bar: its buttons with their tooltips, "Template" with its menu, the
  // caption's toggle hiding it.
  auto* window = dynamic_cast<CInteractiveFrameWnd<CStockFrame>*>(frame);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->panelets_bar(), nullptr);
  kit::CommandBars& bars = window->panelets_bar()->bars();
  wxAuiToolBar* bar = bars.GetToolBar(InteractiveFrame::kPaneletsBar);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->FindTool(504), nullptr);
  EXPECT_EQ(bar->FindTool(504)->GetShortHelp(), "Create Time & Sales");
  // Each "Create ..." button shows its own type's picture, told apart from
  // the others'.
  std::set<int> pictures;
  for (int type : frame->GetAllowedPanelTypes()) {
    const int shown = bars.Icons().IconOf(InteractiveFrame::kFirstAddCommand + type);
    EXPECT_EQ(shown, lookup_panel_type(type).icon_id) << type;
    pictures.insert(shown);
  }
  EXPECT_EQ(pictures.size(), frame->GetAllowedPanelTypes().size());
  EXPECT_NE(bars.GetPopup(InteractiveFrame::kTemplateCommand), nullptr);
  EXPECT_TRUE(frame->IsPaneletsBarVisible());
  EXPECT_FALSE(frame->IsAddPaneletEnabled(504));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*first, "stock_frame").empty());
  auto& caption = dynamic_cast<CaptionPanel&>(*frame->FindPaneletByType(0));
  ASSERT_TRUE(caption.toggle);
  caption.toggle();
  EXPECT_FALSE(frame->IsPaneletsBarVisible());

  PaneletPtr back = Reload(109002);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->get_type(), 15);
  GeneralStockFrame* restored = FrameOf(back);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(dynamic_cast<CStockFrame*>(restored), nullptr);
  EXPECT_EQ(TypesOf(*restored), (std::vector<int>{0, 1, 3, 5, 6}));
  ASSERT_NE(restored->GetCaptionObserver(), nullptr);
  EXPECT_EQ(restored->GetCaptionObserver()->code(), "D05.SI");
  EXPECT_FALSE(restored->IsPaneletsBarVisible());
  // The links came back: a new code reaches every panel.
  restored->GetCaptionObserver()->attach_code("O39.SI");
  for (const PaneletPtr& p : restored->panelets())
    EXPECT_EQ(dynamic_cast<qv2::AttachableObserver&>(*p).code(), "O39.SI") << p->get_type();
  EXPECT_EQ(restored->current_code(), "O39.SI");
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*second, "stock_frame_restored").empty());
}

// The power chart frame at its default size: the grids in the column beside
// the chart show every column whole (the docking kept the column to a third
// of the frame, and the time and sales' Total sat past its right edge).
// With the custom-script right the linked charts take the middle and the
// time and sales stands in the column; without it the time and sales takes
// the middle and the quote movements stand in the column.
TEST_F(FrameWndTest, ThePowerChartFramesSideColumnShowsItsGridsColumnsWhole) {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  for (int type : {3, 31})
    factory.set_window_maker(type, [](int t, int id) -> PaneletPtr {
      return std::make_shared<CWndPanel<GridWnd>>(t, id);
    });
  for (const char* features : {"00000000001", "0000000000001"}) {
    SCOPED_TRACE(features);
    UserPrivileges::instance().SetPrivileges(features, "", "");
    first = Show();
    PaneletPtr panelet = factory.create_panelet(32, 0x2, 109003);
    first->add_panelet(panelet, kit::DockDirection::Right);
    panelet->show(true);
    wxWindow* floating = first->get_docking_pane_manager()->FloatPane(109003, {40, 40, 740, 520});
    ASSERT_NE(floating, nullptr);
    gui::Flush();
    auto* frame = panelet->nested_container();
    ASSERT_NE(frame, nullptr);
    int grids = 0;
    for (const PaneletPtr& p : frame->panelets()) {
      auto* window = dynamic_cast<GridWnd*>(p->get_wnd());
      if (!window || !window->IsShownOnScreen()) continue;
      ++grids;
      EXPECT_GE(window->grid->GetSize().GetWidth(), window->grid->GetWholeColumnsWidth())
          << "type " << p->get_type();
    }
    EXPECT_EQ(grids, 2);
    EXPECT_EQ(kit::DescribeCutTexts(kit::FindCutTexts(*floating)), "");
    EXPECT_FALSE(gui::SaveScreenshot(*floating, std::string("power_chart_frame") +
                                                 (features[10] == '1' ? "_linked" : "")).empty());
    first->Destroy();
    gui::Flush();
  }
  UserPrivileges::instance().SetPrivileges("", "", "");
}

// A road run's command to a stock frame runs from the loop, as the user's
// pick from its menu does (the dialog it opens is modal). Until it has run
// the frame is not ready: a run checking in between took the frame for the
// dialog and typed the dialog's text into the frame's caption.
TEST_F(FrameWndTest, AFrameIsNotReadyUntilTheCommandItQueuedHasRun) {
  qv2::ArmRoadProbes(true);
  int organized = 0;
  SetTemplateDialogHooks({[&organized](TemplateList&) { ++organized; }, nullptr});
  struct Restore {
    ~Restore() {
      SetTemplateDialogHooks({});
      qv2::ArmRoadProbes(false);
    }
  } restore;
  first = Show();
  const std::uint64_t serial = qv2::NextRoadProbeSerial();
  PaneletPtr panelet = PaneletFactoryImpl::instance().create_panelet(8, 0x202, 109003);
  first->add_panelet(panelet, kit::DockDirection::Right);
  panelet->show(true);
  GeneralStockFrame* frame = FrameOf(panelet);
  ASSERT_NE(frame, nullptr);
  gui::Flush();
  const qv2::RoadProbe* probe = qv2::FindRoadProbe(serial, "stock-frame");
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(probe->ready());
  auto& caption = dynamic_cast<CaptionPanel&>(*frame->FindPaneletByType(0));
  ASSERT_NE(caption.window(), nullptr);

  for (const int command :
       {InteractiveFrame::kOrganizeEntry, frame_wnd_detail::kCaptionSearchCommand}) {
    ASSERT_TRUE(probe->command(command)) << command;
    EXPECT_FALSE(probe->ready()) << command;
    gui::Flush();
    EXPECT_TRUE(probe->ready()) << command;
  }
  EXPECT_EQ(organized, 1);
  EXPECT_EQ(caption.window()->commands, std::vector<int>{frame_wnd_detail::kCaptionSearchCommand});
  // A command the frame does not take leaves it ready.
  EXPECT_FALSE(probe->command(1));
  EXPECT_TRUE(probe->ready());
}

TEST_F(FrameWndTest, AGridOfCellsFloatsAndComesBackAsAGeneralFrameOfStockFrames) {
  first = Show();
  PaneletPtr panelet = PaneletFactoryImpl::instance().create_panelet(19, 2, 109005);
  auto* setup = dynamic_cast<MultiplePaneSetup*>(panelet.get());
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(panelet->get_type(), 16);
  setup->SetContents(3, {"D05.SI", "O39.SI", "U11.SI"}, 2, 2);
  // Floated, as the channel manager opens it.
  first->add_panelet(panelet, kit::DockDirection::Left);
  panelet->toggle_docking();
  panelet->show(true);
  auto* grid = dynamic_cast<CMultipleContainerFrame*>(panelet->nested_container());
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->size(), 4u);
  const std::vector<std::string> codes{"D05.SI", "O39.SI", "U11.SI", ""};
  for (std::size_t i = 0; i < 4; ++i) {
    const PaneletPtr& cell = grid->panelets()[i];
    EXPECT_EQ(cell->get_type(), 15);
    EXPECT_EQ(cell->get_caption(), "Time & Sales");
    auto* frame = dynamic_cast<CSingleInteractiveFrame*>(cell->nested_container());
    ASSERT_NE(frame, nullptr) << i;
    EXPECT_EQ(TypesOf(*frame), (std::vector<int>{0, 3}));
    EXPECT_EQ(frame->GetCaptionObserver()->code(), codes[i]);
    EXPECT_FALSE(frame->IsPaneletsBarVisible());
  }
  gui::Flush();
  wxWindow* floating = wxGetTopLevelParent(panelet->get_wnd());
  ASSERT_NE(floating, nullptr);
  EXPECT_NE(floating, first.get());
  EXPECT_FALSE(gui::SaveScreenshot(*floating, "multiple_pane").empty());

  PaneletPtr back = Reload(109005);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->get_type(), 16);
  auto* restored = dynamic_cast<ConfigurableFrame*>(back->nested_container());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(dynamic_cast<CMultipleContainerFrame*>(back->nested_container()), nullptr);
  ASSERT_EQ(restored->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const PaneletPtr& cell = restored->panelets()[i];
    EXPECT_EQ(cell->get_type(), 15);
    auto* frame = dynamic_cast<GeneralStockFrame*>(cell->nested_container());
    ASSERT_NE(frame, nullptr) << i;
    EXPECT_EQ(dynamic_cast<CSingleInteractiveFrame*>(frame), nullptr);
    EXPECT_EQ(TypesOf(*frame), (std::vector<int>{0, 3}));
    EXPECT_EQ(frame->GetCaptionObserver()->code(), codes[i]);
  }
  gui::Flush();
  wxWindow* restored_window = wxGetTopLevelParent(back->get_wnd());
  ASSERT_NE(restored_window, nullptr);
  EXPECT_FALSE(gui::SaveScreenshot(*restored_window, "multiple_pane_restored").empty());
}

}  // namespace
