// What the channel window tests share: a top-level frame with a tab host, a
// channel tree of one root with test channels, a fresh channel manager, and
// a list view whose rows and observers can be told apart.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace qv2::testing {

namespace gui = qv::testing::gui;
using qv::channels::CodeList;
using qv::channels::SubscribableChannel;

using Captions = std::vector<std::string>;

// The captions of a list's shown columns, in display order.
inline Captions ShownColumns(CChannelListView& view) {
  Captions captions;
  kit::ReportControl* control = view.GetReport().GetControl();
  for (int index : control->GetColumnOrder()) {
    const kit::ReportColumnInfo* info = control->GetColumn(index);
    if (info && info->visible) captions.push_back(info->caption);
  }
  return captions;
}

inline bool Has(const Captions& captions, const std::string& caption) {
  return std::find(captions.begin(), captions.end(), caption) != captions.end();
}

// A linked window: records the codes the channel manager relays to it.
class LinkedWindow : public LinkableObserver {
 public:
  std::vector<std::string> codes;

 protected:
  void attach(const std::string& code) override { codes.push_back(code); }
  void detach() override {}
};

// An observer that counts what it is told.
class CountingObserver : public AttachableObserver {
 public:
  int attaches = 0;
  int detaches = 0;

 protected:
  void attach(const std::string& /*code*/) override { ++attaches; }
  void detach() override { ++detaches; }
};

// Rows of three cells: the code, "Name <code>" and the serial number of the
// BuildRowValues call that made the row, so that a row that kept its cells is
// told from a row built again.
class TestListView : public CChannelListView {
 public:
  static constexpr int kCells = 3;
  int builds = 0;
  std::int64_t serial = 0;  // never reset
  int renumbers = 0;
  std::vector<std::string> built_codes;
  std::vector<std::string> added_codes;
  std::vector<std::string> removed_codes;
  std::map<std::string, std::weak_ptr<AttachableObserver>> last_observer;
  // The build serial of the cells each code's last observer started from.
  std::map<std::string, std::int64_t> observer_serial;

  explicit TestListView(kit::MdiTabHost& host) : CChannelListView(host, "TestListView", kCells) {}

  void on_code_added(const std::string& code) override {
    added_codes.push_back(code);
    CChannelListView::on_code_added(code);
    last_observer[code] = GetObservers().at(code);
  }
  void on_code_removed(const std::string& code) override {
    removed_codes.push_back(code);
    CChannelListView::on_code_removed(code);
  }
  // The codes of the model's rows, in order.
  std::vector<std::string> RowCodes() {
    std::vector<std::string> codes;
    for (const auto& row : GetModel().rows()) codes.push_back(widget::cell_value_as_text(row[0]));
    return codes;
  }
  // The build serial of each row.
  std::vector<std::int64_t> RowSerials() {
    std::vector<std::int64_t> serials;
    for (const auto& row : GetModel().rows()) serials.push_back(widget::cell_value_as_int64(row[2]));
    return serials;
  }
  // A row observer's write.
  void WriteRow(std::size_t row, const Row& cells) { WriteObservedRow(row, cells); }
  // The change lists the view was told (a new list as a whole comes
  // without one).
  int change_lists = 0;
  void on_contents_diff(const std::vector<qv::channels::ContentChange>& changes) override {
    ++change_lists;
    CChannelListView::on_contents_diff(changes);
  }
  void ClearCounts() {
    builds = renumbers = change_lists = 0;
    built_codes.clear();
    added_codes.clear();
    removed_codes.clear();
  }

 protected:
  void SetupReport() override {
    const char* captions[] = {"Code", "Name", "Serial"};
    for (int i = 0; i < kCells; ++i) {
      GetReport().AddColumn(
          widget::ReportColumn(std::make_unique<widget::CTextRecordItem>(), i, captions[i], 90),
          widget::kAlignLeft, false);
    }
    GetReport().CaptureColumnLayout();
    CChannelListView::SetupReport();
  }
  void BuildRowValues(Row& row, const std::string& code) override {
    ++builds;
    built_codes.push_back(code);
    row = {code, "Name " + code, ++serial};
  }
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                        const Row& cells) override {
    observer_serial[code] = widget::cell_value_as_int64(cells[2]);
    return std::make_unique<CountingObserver>();
  }
  void RenumberRows() override { ++renumbers; }
};

class ChannelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    install_panel_window_services();
    qv::channels::CChannelManager::destroy_instance();
    root = std::make_shared<qv::channels::ChannelObject>("TEST.ROOT", "Test");
    qv::channels::ChannelRepository::instance().add_root(root);
    top = new wxFrame(nullptr, wxID_ANY, "Channel windows", wxPoint(30, 30), wxSize(760, 420));
    host = new kit::MdiTabHost(top);
    ASSERT_TRUE(gui::ShowAndWait(*top));
  }
  // The instrument views' hooks as a test of rows wants them: no featured
  // broker and a fixed server clock, nothing else answered.
  static void UseFixedInstrumentHooks() {
    qv2::GetInstrumentViewHooks() = {};
    qv2::GetInstrumentViewHooks().featured_brokers = [] { return 0; };
    qv2::GetInstrumentViewHooks().market_now = [] { return std::int64_t{1'800'000'000}; };
  }

  void TearDown() override {
    if (top) top->Destroy();
    gui::Flush();
    qv::channels::CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  std::shared_ptr<SubscribableChannel> AddChannel(const std::string& code,
                                                  const std::string& caption,
                                                  const CodeList& codes = {}) {
    auto channel = std::make_shared<SubscribableChannel>(code, caption);
    channel->set_contents(codes);
    root->push_back(channel);
    return channel;
  }
  // A made, shown view of the channel code.
  template <class View = TestListView>
  View* OpenView(const std::string& code) {
    auto* view = new View(*host);
    EXPECT_TRUE(view->CreateFrame());
    host->AddChild(view);
    view->attach_code(code);
    gui::Flush();
    return view;
  }
  // Lets the grid apply its queued changes.
  static void ApplyGrid(CChannelListView& view) {
    EXPECT_TRUE(gui::RunUntil([&] { return view.GetReport().GetQueuedChangeCount() == 0; }));
  }

  static qv::channels::CChannelManager& manager() {
    return qv::channels::CChannelManager::instance();
  }

  std::shared_ptr<qv::channels::ChannelObject> root;
  wxFrame* top = nullptr;
  kit::MdiTabHost* host = nullptr;
};

}  // namespace qv2::testing
