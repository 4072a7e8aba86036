// For tests of a grid of one instrument's trades: the grid alone in a shown
// frame, following D05.SI, while market 0 may be viewed, with a temporary
// folder for the files it writes and the record items' fixture around it.
#pragma once

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kit/wx/cut_texts.h"
#include "qv_orbisk/session/user_privileges_fixture.h"
#include "qv_orbisk/widgets/report_items_fixture.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace widget::testing {

template <class Grid>
class TradeGridTest : public ReportItemsTest {
 protected:
  TradeGridTest(std::string title, wxSize size) : title_(std::move(title)), size_(size) {}

  void SetUp() override {
    ReportItemsTest::SetUp();
    rights_.emplace();
    folder = qv::testing::MakeTempFolder("trade_grid");
    frame = new wxFrame(nullptr, wxID_ANY, title_, wxDefaultPosition, size_);
    list = std::make_unique<Grid>();
    ASSERT_TRUE(list->Create(frame, wxID_ANY));
    Prepare();
    list->attach_code("D05.SI");
    AfterAttach();
    ASSERT_TRUE(qv::testing::gui::ShowAndWait(*frame));
  }
  void TearDown() override {
    list.reset();
    frame->Destroy();
    qv::testing::gui::Flush();
    std::filesystem::remove_all(folder);
    rights_.reset();
    ReportItemsTest::TearDown();
  }
  // What a fixture does to the grid before it follows the code, and after.
  virtual void Prepare() {}
  virtual void AfterAttach() {}

  kit::ReportControl& Control() { return *list->GetControl(); }
  // Every caption and label in the frame reads whole at its size.
  void ExpectTextsWhole() { EXPECT_EQ(kit::DescribeCutTexts(kit::FindCutTexts(*frame)), ""); }

  std::filesystem::path folder;
  wxFrame* frame = nullptr;
  std::unique_ptr<Grid> list;

 private:
  std::string title_;
  wxSize size_;
  std::optional<qv::testing::ScopedMarketViewRights> rights_;
};

}  // namespace widget::testing
