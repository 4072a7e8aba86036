/*
 * Drives both number exchanges against a real dialog with an edit control, first loading values
 * into it and then saving typed text back. The fixture makes the resource bundle current before it
 * builds the dialog, because the message texts the tests compare are string resources. Each save
 * gets a DialogExchange of its own, so a failure recorded for one text cannot colour the next. The
 * failing cases check the return value, the recorded failure, the untouched value, the box shown
 * and the focus together.
 */
#include "qv_orbisk/common/ui/dialog_exchange.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

namespace {

constexpr int kEdit = 1001;

class DialogExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    dialog_ = new wxDialog(nullptr, wxID_ANY, "Order");
    edit_ = new wxTextCtrl(dialog_, kEdit);
  }
  void TearDown() override {
    // Destroying the dialog takes its child edit control with it, so edit_ needs no cleanup of its
    // own.
    dialog_->Destroy();
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  wxDialog* dialog_;
  wxTextCtrl* edit_;
};

TEST_F(DialogExchangeTest, NumbersAreShownGroupedAndReadBack) {
  double price = 1234567.891;
  DialogExchange load(*dialog_, false);
  ASSERT_TRUE(ddx_number(load, kEdit, price, 2));
  EXPECT_EQ(edit_->GetValue(), "1,234,567.89");
  std::int64_t volume = 1234567;
  ASSERT_TRUE(ddx_int64_number(load, kEdit, volume));
  EXPECT_EQ(edit_->GetValue(), "1,234,567");

  // The integer exchange drops the fraction toward zero: "-12.9" is stored as -12, not -13. Blanks
  // around the text and grouping commas are accepted.
  struct Case {
    const char* text;
    std::int64_t stored;
  } cases[] = {{"12.9", 12}, {"-12.9", -12}, {" 1,234.5 ", 1234}};
  for (const auto& c : cases) {
    edit_->ChangeValue(c.text);
    DialogExchange save(*dialog_, true);
    ASSERT_TRUE(ddx_int64_number(save, kEdit, volume)) << c.text;
    EXPECT_EQ(volume, c.stored);
  }
  // The text of the last integer case keeps its fraction when it is read as a double.
  edit_->ChangeValue(" 1,234.5 ");
  DialogExchange save(*dialog_, true);
  ASSERT_TRUE(ddx_number(save, kEdit, price, 2));
  EXPECT_DOUBLE_EQ(price, 1234.5);
  EXPECT_FALSE(save.Failed());
}

TEST_F(DialogExchangeTest, TextWithoutANumberAsksForOneAndFails) {
  // The dialog has to be on screen, since the end of the test looks for the keyboard focus in it.
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*dialog_));
  // The third text has the form of a number but lies far beyond the range of a double and of a
  // 64-bit integer; it goes through the integer exchange, the other two through the double one.
  for (const char* text : {"", "abc", "1e999999"}) {
    kit::ScopedMessageBoxCapture boxes(wxID_OK);
    edit_->ChangeValue(text);
    // 7 marks both values, so a failed save that wrote anything would show.
    double price = 7;
    std::int64_t volume = 7;
    DialogExchange save(*dialog_, true);
    const bool ok = std::string(text) == "1e999999" ? ddx_int64_number(save, kEdit, volume)
                                                    : ddx_number(save, kEdit, price, 2);
    EXPECT_FALSE(ok) << text;
    EXPECT_TRUE(save.Failed());
    EXPECT_EQ(price, 7);
    EXPECT_EQ(volume, 7);
    ASSERT_EQ(boxes.Shown().size(), 1u) << text;
    EXPECT_EQ(boxes.Shown()[0].caption, "Error");
  }
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  edit_->ChangeValue("abc");
  double price = 0;
  DialogExchange save(*dialog_, true);
  ddx_number(save, kEdit, price, 2);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Please enter a number.");
  EXPECT_EQ(boxes.Shown()[0].style & wxICON_ERROR, wxICON_ERROR);
  // Focus can arrive some events after the request, so it is waited for instead of read once.
  EXPECT_TRUE(qv::testing::gui::RunUntil([&] { return wxWindow::FindFocus() == edit_; }));
}

// An entry with a label of its own before it: the message names it.
TEST_F(DialogExchangeTest, TheAskForANumberNamesTheLabelledField) {
  constexpr int kPriceEdit = 1002;
  // The label is created directly before its edit control. The message shows it without the
  // mnemonic "&" and the closing colon.
  new wxStaticText(dialog_, wxID_ANY, "&Limit Price:");
  auto* price_edit = new wxTextCtrl(dialog_, kPriceEdit, "abc");
  ASSERT_TRUE(qv::testing::gui::ShowAndWait(*dialog_));
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  double price = 0;
  DialogExchange save(*dialog_, true);
  EXPECT_FALSE(ddx_number(save, kPriceEdit, price, 2));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Please enter a number for Limit Price.");
  EXPECT_TRUE(qv::testing::gui::RunUntil([&] { return wxWindow::FindFocus() == price_edit; }));
}

}  // namespace
