// The alert edit dialog on screen, its OK going to a fake alert manager: a
// refusal keeps the dialog open with the entries as typed, the pages are
// filled from the dialog's records, the shared settings reach every record,
// and the target-price page sends one alert a ticked target.
#include "qv_orbisk/alerts/ui/alert_edit_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/alerts/alert_condition_text.h"
#include "qv_orbisk/alerts/ui/alert_edit_page_windows.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/widgets/ui/search_test_fixture.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
namespace ae = alert_edit;
using data_module::Alert;

// The instrument half of the conditions in these tests: field 30 equal to the code. Tests put it
// after the price or time terms, as in price(ae::kAtOrAbove, 1.5) && code_is("D05.SI").
qv::Term code_is(const std::string& code) {
  return qv::make_field_expr(30) == qv::make_code_expr(code);
}
// Only kAtOrAbove gives >=; any other comparison falls through to <=. So price(ae::kAtOrBelow,
// 2.25) is field 41 <= 2.25, with the level held as a double.
qv::Term price(int comparison, double level) {
  return comparison == ae::kAtOrAbove ? (qv::make_field_expr(41) >= qv::make_double_expr(level))
                                      : (qv::make_field_expr(41) <= qv::make_double_expr(level));
}

// What OK sent; nothing is refused.
class FakeSender : public ae::AlertSender {
 public:
  // In these three checks false lets OK go on, and true is the refusing answer.
  bool CheckDuplicateAlert(const Alert&) override { return false; }
  // True for a record that has no condition, so a page that built nothing would not pass unnoticed
  // here.
  bool ValidateCondition(const Alert& alert) override { return !alert.condition; }
  bool CheckAlertLimit(std::size_t) override { return false; }
  // Each call is kept as a copy, in the order OK sent them. New records arrive in `created` and
  // edited ones in `submitted`, so a test can also tell which path the dialog took.
  void CreateAlert(const Alert& alert) override { created.push_back(alert); }
  void SubmitAlert(const Alert& alert) override { submitted.push_back(alert); }
  std::vector<Alert> created;
  std::vector<Alert> submitted;
};

// Base for the tests of the dialog: Open builds one that sends to `sender_`, Run shows it and lets
// a driver click in it, and the test then reads what the sender recorded.
class AlertEditDlgTest : public qv2::testing::SearchMarketsTest {
 protected:
  void SetUp() override {
    SearchMarketsTest::SetUp();
    // The layouts must be in place before a dialog is built, since Create returns false when one
    // is missing.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(::qv::testing::BuildPath("resource_bundle")));
  }
  void TearDown() override {
    gui::Flush();
    SearchMarketsTest::TearDown();
  }

  // A dialog on the records whose OK goes to the fake; built, not shown.
  std::unique_ptr<CAlertEditDlg> Open(const std::vector<Alert>& alerts, bool new_mode,
                                      int initial_page = ae::kStockPage) {
    // The manager and the sender are set before Create because Create already opens the first
    // page, and pages put their questions to the manager. With a null manager and the fake sender,
    // no alert manager takes part in the test.
    auto dialog = std::make_unique<CAlertEditDlg>(alerts, new_mode, initial_page, nullptr);
    dialog->SetManager(nullptr);
    dialog->SetSender(sender_);
    // An ASSERT cannot be used in a function that returns a value, so a failure is only recorded
    // here. The tests then stop at their own ASSERT_NE on the page.
    EXPECT_TRUE(dialog->Create());
    return dialog;
  }
  // Runs the dialog modally with `driver` inside; what it returned.
  int Run(CAlertEditDlg& dialog, const std::function<void()>& driver) {
    // ShowModal blocks until the dialog is ended, so the clicks have to come from the driver,
    // which must finish with an accepted OK or an EndModal. ShowModal is called rather than
    // DoModal because Open has already built the window, and DoModal would build it again.
    return gui::RunModal([&] { return dialog.ShowModal(); }, driver);
  }
  // Finds the control by id among the window and its descendants. The result is null both when the
  // id is missing and when the control is not a T; T is plain wxWindow where only its enabled or
  // shown state matters.
  template <class T>
  static T* Control(wxWindow& window, int id) {
    return dynamic_cast<T*>(window.FindWindow(id));
  }

  // Shared with the dialog, so the recorded alerts stay readable whichever of the two goes first.
  std::shared_ptr<FakeSender> sender_ = std::make_shared<FakeSender>();
};

TEST_F(AlertEditDlgTest, ARefusedValueKeepsTheDialogOpenAsTypedAndARightOneIsSent) {
  // After the code come the repeat setting, 2, and the method, 1. The test changes neither, so
  // both must reach the sent alert as they are.
  auto dialog = Open({Alert("D05.SI", 2, 1)}, true);
  auto* page = dynamic_cast<CStockAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(page, nullptr);
  auto* value = Control<wxTextCtrl>(*page, CStockAlertEditDlg::kValue[0]);
  auto* comparison = Control<wxChoice>(*page, CStockAlertEditDlg::kOperator[0]);
  ASSERT_TRUE(value && comparison);
  EXPECT_EQ(Control<wxStaticText>(*page, CStockAlertEditDlg::kInstruments)->GetLabel(), "D05");
  EXPECT_FALSE(Control<wxWindow>(*page, CStockAlertEditDlg::kSearch)->IsShown());

  // Captures each message box and answers it with OK. A real box would open a second modal loop
  // inside the driver and wait for a user.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  const int result = Run(*dialog, [&] {
    comparison->SetSelection(ae::kAtOrAbove);
    // Five entries that are refused for different reasons: two malformed numbers, plain text, a
    // zero and an empty field. Each click must leave the dialog modal and the controls untouched,
    // and each adds one box, hence the count of 5 below.
    for (const char* typed : {"1.2.3", "5-", "abc", "0", ""}) {
      // ChangeValue sends no text event, unlike SetValue, so the page has to read the control
      // itself when OK is pressed.
      value->ChangeValue(typed);
      ASSERT_TRUE(gui::PressButton(*dialog, wxID_OK));
      EXPECT_TRUE(dialog->IsModal()) << typed;
      EXPECT_EQ(value->GetValue(), typed);
      EXPECT_EQ(comparison->GetSelection(), ae::kAtOrAbove);
    }
    EXPECT_TRUE(sender_->created.empty());
    // The sixth click is accepted and ends the modal loop, so no EndModal is needed.
    value->ChangeValue("1.5");
    gui::PressButton(*dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  ASSERT_EQ(boxes.Shown().size(), 5u);
  for (const kit::MessageBoxRequest& box : boxes.Shown()) {
    EXPECT_EQ(box.text, "You cannot enable the alert before setting the value!");
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_NE(box.style & wxICON_WARNING, 0);
  }
  ASSERT_EQ(sender_->created.size(), 1u);
  const Alert& sent = sender_->created[0];
  // The sent condition is built from the controls and the record's code: field 41 >= 1.5 and field
  // 30 equal to D05.SI.
  EXPECT_TRUE(qv::same_expr(sent.condition, price(ae::kAtOrAbove, 1.5) && code_is("D05.SI")));
  EXPECT_EQ(sent.method, 1);
  EXPECT_EQ(sent.repeat, 2);
  EXPECT_EQ(sent.status, 0);
}

// The stock page's drop-downs show their whole texts (" = or greater than "
// was cut at the layout's width).
TEST_F(AlertEditDlgTest, TheConditionRowsDropDownsShowTheirWholeTexts) {
  auto dialog = Open({Alert("D05.SI", 2, 1)}, true);
  auto* page = dynamic_cast<CStockAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(page, nullptr);
  // The dialog has to be on screen and laid out first, since the test compares the sizes the
  // controls really got.
  ASSERT_TRUE(gui::ShowAndWait(*dialog));
  for (int r = 0; r < 2; ++r) {
    for (int id : {CStockAlertEditDlg::kOperator[r], CStockAlertEditDlg::kField[r]}) {
      auto* box = Control<wxChoice>(*page, id);
      ASSERT_TRUE(box) << id;
      // wxWidgets caches a control's best size. Dropping the cache makes GetBestSize measure the
      // present entries instead of returning an earlier figure.
      box->InvalidateBestSize();
      EXPECT_GE(box->GetSize().x, box->GetBestSize().x) << id;
    }
  }
  gui::SaveScreenshot(*dialog, "alert_edit_stock_whole_texts");
  dialog->Hide();
}

TEST_F(AlertEditDlgTest, AVolumeOnACounterWithoutItsBoardLotAndABadTimeAreRefusedByName) {
  auto dialog = Open({Alert("NEW.SI", 2, 1)}, true);
  auto* page = dynamic_cast<CStockAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(page, nullptr);
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  Run(*dialog, [&] {
    // SetSelection sends no event either; the field is read at OK. The value 10 is a valid number,
    // so what is refused is the volume on NEW.SI, and the box has to name that code.
    Control<wxChoice>(*page, CStockAlertEditDlg::kField[0])->SetSelection(1);  // Volume Done
    Control<wxTextCtrl>(*page, CStockAlertEditDlg::kValue[0])->ChangeValue("10");
    gui::PressButton(*dialog, wxID_OK);
    // Back to the price, for which 10 is acceptable, so that the time range is the only thing left
    // to refuse.
    Control<wxChoice>(*page, CStockAlertEditDlg::kField[0])->SetSelection(0);  // Price Done
    auto* use = Control<wxCheckBox>(*page, TimeWindowControls::kUse1);
    use->SetValue(true);
    // SetValue on a check box sends no event, so the page would not learn of the tick. The event
    // is made by hand and, being a command event, travels from the box up to its parents as a real
    // click's would.
    wxCommandEvent ticked(wxEVT_CHECKBOX, use->GetId());
    ticked.SetEventObject(use);
    use->ProcessWindowEvent(ticked);
    Control<wxTextCtrl>(*page, ae::kTimeEdit1)->ChangeValue("25:99 - 12:00");
    gui::PressButton(*dialog, wxID_OK);
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_EQ(Control<wxTextCtrl>(*page, ae::kTimeEdit1)->GetValue(), "25:99 - 12:00");
    // Both clicks were refused and the dialog is still open, so the driver must end it or Run
    // would not return.
    dialog->EndModal(wxID_CANCEL);
  });
  ASSERT_EQ(boxes.Shown().size(), 2u);
  // Only the code is looked for in the first message, while the second is compared whole,
  // including the text as typed.
  EXPECT_NE(boxes.Shown()[0].text.find("NEW.SI"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_EQ(boxes.Shown()[1].text,
            "Error in Time Range 1: \"25:99 - 12:00\" is not a time range from 00:00 to 23:59!");
  EXPECT_TRUE(sender_->created.empty());
}

TEST_F(AlertEditDlgTest, PagesAreFilledFromTheDialogsRecordsAndStoredOnesKeepTheirPage) {
  auto dialog = Open({Alert("D05.SI", 2, 1)}, true);
  auto* stock = dynamic_cast<CStockAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(stock, nullptr);
  // Typed but not sent, so the 7 exists only in this page's control. Going to the news page and
  // back builds a new stock page from the dialog's records, which is why the value is empty at the
  // end.
  Control<wxTextCtrl>(*stock, CStockAlertEditDlg::kValue[0])->ChangeValue("7");
  EXPECT_TRUE(Control<wxWindow>(*dialog, CAlertEditDlg::kNewsChoice)->IsEnabled());
  dialog->OnPageChoice(ae::kNewsPage);
  auto* news = dynamic_cast<CNewsAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(news, nullptr);
  EXPECT_EQ(Control<wxStaticText>(*news, CNewsAlertEditDlg::kInstruments)->GetLabel(), "D05");
  EXPECT_TRUE(Control<wxCheckBox>(*news, CNewsAlertEditDlg::kBySymbol)->GetValue());
  dialog->OnPageChoice(ae::kStockPage);
  // The page pointer has to be fetched again after every change of page, because the dialog
  // replaces the page and the earlier pointer no longer refers to the embedded one.
  stock = dynamic_cast<CStockAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(Control<wxTextCtrl>(*stock, CStockAlertEditDlg::kValue[0])->GetValue(), "");

  // A stored news alert opens on its page, which cannot change.
  Alert stored("D05.SI", 8, 3);
  // Repeat 8 selects the second radio button, and method 3 ticks SMS but not e-mail.
  stored.id = 9;
  // Each term comes back as a control: "sgxnet" ticks kSources[2], and the pattern "%gold%" on
  // field 103 ticks kInBody and fills the keywords with "gold", its percent signs removed.
  stored.condition = ((qv::make_field_expr(106) == qv::make_string_expr("sgxnet")) &&
                      qv::like(qv::make_field_expr(103), "%gold%")) &&
                     qv::Term(news_domain_term()) && code_is("D05.SI");
  // Open asks for the stock page by default, yet the news page must appear: for a stored alert the
  // record decides, not the requested page.
  auto edit = Open({stored}, false);
  news = dynamic_cast<CNewsAlertEditDlg*>(edit->GetPage());
  ASSERT_NE(news, nullptr);
  EXPECT_FALSE(Control<wxWindow>(*edit, CAlertEditDlg::kStockChoice)->IsEnabled());
  EXPECT_FALSE(Control<wxWindow>(*edit, CAlertEditDlg::kNewsChoice)->IsEnabled());
  EXPECT_EQ(Control<wxTextCtrl>(*news, CNewsAlertEditDlg::kKeywords)->GetValue(), "gold");
  EXPECT_TRUE(Control<wxCheckBox>(*news, CNewsAlertEditDlg::kInBody)->GetValue());
  EXPECT_TRUE(Control<wxCheckBox>(*news, CNewsAlertEditDlg::kSources[2])->GetValue());
  EXPECT_TRUE(Control<wxRadioButton>(*edit, CAlertEditDlg::kRepeatFirst + 1)->GetValue());
  EXPECT_TRUE(Control<wxCheckBox>(*edit, CAlertEditDlg::kBySms)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(*edit, CAlertEditDlg::kByEmail)->GetValue());

  // A watchlist record: the news page, tied to its watchlist, even new.
  Alert on_list("", 2, 1);
  // A record with a folder id and no code belongs to a watchlist. That alone selects the news page
  // and locks the stock choice, although the dialog is in new mode and was asked for the stock
  // page.
  on_list.folder_id = 7;
  auto listed = Open({on_list}, true);
  news = dynamic_cast<CNewsAlertEditDlg*>(listed->GetPage());
  ASSERT_NE(news, nullptr);
  EXPECT_FALSE(Control<wxWindow>(*listed, CAlertEditDlg::kStockChoice)->IsEnabled());
  EXPECT_TRUE(Control<wxRadioButton>(*news, CNewsAlertEditDlg::kByWatchlist)->GetValue());
  EXPECT_FALSE(Control<wxWindow>(*news, CNewsAlertEditDlg::kSearch)->IsShown());
}

// A stored alert with status 1 is sent again with status 2. Repeat 1, the fourth radio button, and
// method 0 are both kept, so having no method ticked is no ground for refusal.
TEST_F(AlertEditDlgTest, RepeatNeverRearmsAFiredStoredAlertWithoutAMethod) {
  Alert fired("D05.SI", 1, 0);
  fired.id = 42;
  fired.status = 1;
  fired.description = "old note";
  fired.condition = price(ae::kAtOrBelow, 2.25) && code_is("D05.SI");
  auto dialog = Open({fired}, false);
  auto* stock = dynamic_cast<CStockAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(stock, nullptr);
  // A stored level is shown with three decimals, so 2.25 reads "2.250".
  EXPECT_EQ(Control<wxTextCtrl>(*stock, CStockAlertEditDlg::kValue[0])->GetValue(), "2.250");
  EXPECT_EQ(Control<wxChoice>(*stock, CStockAlertEditDlg::kOperator[0])->GetSelection(),
            ae::kAtOrBelow);
  EXPECT_TRUE(Control<wxRadioButton>(*dialog, CAlertEditDlg::kRepeatFirst + 3)->GetValue());
  EXPECT_EQ(Control<wxTextCtrl>(*dialog, CAlertEditDlg::kNote)->GetValue(), "old note");
  const int result = Run(*dialog, [&] {
    gui::PressButton(*dialog, CAlertEditDlg::kClearNote);
    gui::PressButton(*dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  // Edit mode goes through SubmitAlert and not CreateAlert, and the cleared note arrives as an
  // empty description.
  ASSERT_EQ(sender_->submitted.size(), 1u);
  EXPECT_EQ(sender_->submitted[0].status, 2);
  EXPECT_EQ(sender_->submitted[0].method, 0);
  EXPECT_EQ(sender_->submitted[0].repeat, 1);
  EXPECT_EQ(sender_->submitted[0].description, "");
  EXPECT_TRUE(sender_->created.empty());
}

TEST_F(AlertEditDlgTest, TheTargetPageSendsOneAlertATickedTargetAndRefusesNone) {
  Alert scan("PS_TEST.SI", 2, 1);
  // One record holding three alternatives joined by "or". The page splits them into rows in this
  // order: 0 is D05 at or above 1.5, 1 is ABC at or below 2.25, 2 is SXP at or above 3.
  scan.condition = ((price(ae::kAtOrAbove, 1.5) && code_is("D05.SI")) ||
                    (price(ae::kAtOrBelow, 2.25) && code_is("ABC.SI"))) ||
                   (price(ae::kAtOrAbove, 3) && code_is("SXP.SI"));
  auto dialog = Open({scan}, true, ae::kTargetPricePage);
  auto* page = dynamic_cast<CTargetPriceAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Control<wxWindow>(*dialog, CAlertEditDlg::kStockChoice)->IsEnabled());
  ASSERT_EQ(page->GetModel().row_count(), 3u);
  EXPECT_EQ(page->Ticked(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(widget::cell_value_as_text(page->GetModel().get_row(1)[CTargetListCtrl::kName]), "ABC");
  EXPECT_EQ(widget::cell_value_as_text(page->GetModel().get_row(1)[CTargetListCtrl::kDescription]),
            "Trade Price <= 2.250");
  page->on_cell_check(1, CTargetListCtrl::kName);  // not the tick box: nothing
  // Toggles row 1 off, which leaves rows 0 and 2 ticked.
  page->on_cell_check(1, CTargetListCtrl::kTicked);
  EXPECT_EQ(page->Ticked(), (std::vector<bool>{true, false, true}));

  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  const int result = Run(*dialog, [&] {
    // Row 1 is already off, so these two toggles leave nothing ticked and OK is refused. The same
    // two toggles afterwards tick rows 0 and 2 again for the accepted click.
    page->on_cell_check(0, CTargetListCtrl::kTicked);
    page->on_cell_check(2, CTargetListCtrl::kTicked);
    gui::PressButton(*dialog, wxID_OK);
    EXPECT_TRUE(dialog->IsModal());
    page->on_cell_check(0, CTargetListCtrl::kTicked);
    page->on_cell_check(2, CTargetListCtrl::kTicked);
    // On this page the typed text is the time range, which is applied to the alerts sent.
    page->RoadType("09:00 - 12:00");
    gui::PressButton(*dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Please tick an alert!");
  ASSERT_EQ(sender_->created.size(), 2u);
  // Times are compared as whole numbers in the form HHMMSS: 09:00 becomes 90000 and 12:00 becomes
  // 120000.
  const qv::Term morning = (qv::make_field_expr(18) >= qv::make_long_expr(90000)) &&
                           (qv::make_field_expr(18) <= qv::make_long_expr(120000));
  // The time window goes between the target's price and its code. Each alert also takes the code
  // of its own row, so the record's PS_TEST.SI is not what is sent.
  EXPECT_TRUE(qv::same_expr(sender_->created[0].condition,
                            (price(ae::kAtOrAbove, 1.5) && morning) && code_is("D05.SI")));
  EXPECT_EQ(sender_->created[1].code, "SXP.SI");
}

// ---------------------------------------------------------------------------
// Against the data-server stand-in: what OK sends is stored there and comes
// back to the alert manager as the subscription's push.

class AlertEditLiveTest : public AlertEditDlgTest {
 protected:
  void SetUp() override {
    AlertEditDlgTest::SetUp();
    live_ = std::make_unique<testing::LiveStandIn>();
    ASSERT_TRUE(live_->connected);
    // The user's watchlist "Core" on the stand-in, loaded into the channel tree.
    live_->server->upsert_record(peers::kFolderDomain, {{20, 7LL},
                                                        {209, testing::LiveStandIn::kUser},
                                                        {104, std::string("Core")},
                                                        {105, std::string("<D05.SI><ZD05.SI>")},
                                                        {248, std::string("SGD")},
                                                        {249, 1LL},
                                                        {242, std::string("html")}});
    container_ = std::make_shared<qv::channels::WatchlistContainerChannel>(
        qv::channels::kWatchlistContainerCode, "Portfolio");
    ASSERT_TRUE(Until([&] { return container_->size() == 1; }));
    qv::channels::ChannelRepository::instance().add_root(container_);
    manager_ = std::make_unique<CAlertManager>(CDataMediator::instance());
    ASSERT_TRUE(manager_->Start());
    ASSERT_TRUE(Until([&] { return live_->server->subscription_count(peers::kAlertDomain) > 0; }));
  }
  void TearDown() override {
    manager_.reset();
    qv::channels::ChannelRepository::instance().clear();
    container_.reset();
    live_.reset();
    AlertEditDlgTest::TearDown();
  }
  bool Until(const std::function<bool()>& done) {
    return gui::RunUntil([&] {
      CDataMediator::instance().on_timer();
      return done();
    });
  }
  // A dialog whose OK goes to the manager, as in the program.
  std::unique_ptr<CAlertEditDlg> OpenLive(const std::vector<Alert>& alerts, bool new_mode) {
    // No SetSender here, so OK sends through the manager. The dialog holds it as a raw pointer;
    // this works because the dialogs are locals of the test body and are gone before TearDown
    // resets the manager.
    auto dialog = std::make_unique<CAlertEditDlg>(alerts, new_mode, ae::kStockPage, nullptr);
    dialog->SetManager(manager_.get());
    EXPECT_TRUE(dialog->Create());
    return dialog;
  }
  // The stand-in's alert rows of the user.
  std::vector<std::string> StoredConditions() {
    // Field 241 holds the condition as XML, so tests compare it with expr_to_xml. Rows without
    // that field are passed over.
    std::vector<std::string> found;
    for (const auto& row : live_->server->records(peers::kAlertDomain))
      if (const qv::FieldValue* condition = peers::find_field(row, 241))
        found.push_back(qv::field_value_to_string(*condition));
    return found;
  }

  std::unique_ptr<testing::LiveStandIn> live_;
  std::shared_ptr<qv::channels::WatchlistContainerChannel> container_;
  std::unique_ptr<CAlertManager> manager_;
};

TEST_F(AlertEditLiveTest, APriceAlertIsStoredPushedBackAndEditedAndANewsAlertWatchesAWatchlist) {
  auto dialog = OpenLive({Alert("D05.SI", 2, 1)}, true);
  auto* stock = dynamic_cast<CStockAlertEditDlg*>(dialog->GetPage());
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(Run(*dialog,
                [&] {
                  Control<wxChoice>(*stock, CStockAlertEditDlg::kOperator[0])
                      ->SetSelection(ae::kAtOrAbove);
                  Control<wxTextCtrl>(*stock, CStockAlertEditDlg::kValue[0])->ChangeValue("1.5");
                  gui::PressButton(*dialog, wxID_OK);
                }),
            wxID_OK);
  const qv::ExprPtr created = price(ae::kAtOrAbove, 1.5) && code_is("D05.SI");
  // The count becomes 1 only when the stored alert has come back, so this waits for the whole
  // round trip and not just for the send.
  ASSERT_TRUE(Until([&] { return manager_->GetAlertCount() == 1; }));
  EXPECT_EQ(StoredConditions(), (std::vector<std::string>{qv::expr_to_xml(created)}));
  // Folder 0 stands for alerts that belong to no watchlist. The copy carries the id under which
  // the edited alert is found again.
  const Alert stored = manager_->GetAlertsOf(0).front();
  EXPECT_TRUE(qv::same_expr(stored.condition, created));
  EXPECT_EQ(stored.code, "D05.SI");

  // Edited: the stored alert opens on its page with its value.
  auto edit = OpenLive({stored}, false);
  stock = dynamic_cast<CStockAlertEditDlg*>(edit->GetPage());
  ASSERT_NE(stock, nullptr);
  auto* value = Control<wxTextCtrl>(*stock, CStockAlertEditDlg::kValue[0]);
  EXPECT_EQ(value->GetValue(), "1.500");
  EXPECT_EQ(Run(*edit,
                [&] {
                  value->ChangeValue("2");
                  gui::PressButton(*edit, wxID_OK);
                }),
            wxID_OK);
  const qv::ExprPtr edited = price(ae::kAtOrAbove, 2) && code_is("D05.SI");
  // The count is already 1 and would not show the edit, so the wait is on the condition. The alert
  // is looked up afresh on each pass instead of keeping a pointer across updates.
  ASSERT_TRUE(Until([&] {
    const Alert* held = manager_->FindAlert(stored.id);
    return held && qv::same_expr(held->condition, edited);
  }));
  // Still a single row: the edit replaced the stored alert and did not add a second one.
  EXPECT_EQ(StoredConditions(), (std::vector<std::string>{qv::expr_to_xml(edited)}));

  // A news alert on the watchlist: switched to the news page, tied to "Core".
  auto news_dialog = OpenLive({Alert("D05.SI", 2, 1)}, true);
  news_dialog->OnPageChoice(ae::kNewsPage);
  auto* news = dynamic_cast<CNewsAlertEditDlg*>(news_dialog->GetPage());
  ASSERT_NE(news, nullptr);
  ASSERT_TRUE(news->RoadType("watchlist=Core"));
  EXPECT_EQ(Run(*news_dialog, [&] { gui::PressButton(*news_dialog, wxID_OK); }), wxID_OK);
  // Filed under 7, the id of "Core". The alert has lost the code D05.SI the dialog was opened
  // with, because it now watches the list and not one instrument.
  ASSERT_TRUE(Until([&] { return manager_->GetAlertsOf(7).size() == 1; }));
  const Alert on_list = manager_->GetAlertsOf(7).front();
  EXPECT_EQ(on_list.code, "");
  EXPECT_TRUE(IsNewsCondition(on_list.condition));
  // The text names the watchlist from its id, 7. The test picked no news source, so SGXNet comes
  // from the page's initial state.
  EXPECT_EQ(manager_->GetConditionText(on_list.condition, 7, ""),
            "(News = SGXNet) and Portfolio = Core");
}

}  // namespace
}  // namespace qv2
