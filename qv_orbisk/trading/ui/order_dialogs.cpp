/*
 * Runs the dialogs that place, replace and cancel an order, asks for a confirmation and reports
 * refused requests. Create() loads a dialog's layout and fills it from the order or the caller's
 * values. For a new or replaced order the entries are read back, a check turns them into an error
 * or a request, and only then come the question about a large value, the confirmation and the call
 * on the trade manager, in that order. A step that fails leaves the dialog open, and success ends
 * it through Finish(). Refusals that arrive later are posted to the UI dispatcher by
 * OrderRefusalNotice.
 */
#include "qv_orbisk/trading/ui/order_dialogs.h"

#include <algorithm>
#include <iostream>
#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/base/market.h"
#include "kit/wx/screen_picture.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/price_ticks.h"
#include "qv_orbisk/common/ui/dialog_exchange.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/trading/text_block_markup.h"
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/trade_time.h"
#include "qv_orbisk/trading/ui/trade_dialog_label.h"

namespace trading {

namespace {

// The market whose instruments are offered when the user picks the contract in the dialog.
constexpr int kFuturesMarket = 5;
// Control ids used by several of the layouts. The helpers below therefore take the dialog and look
// the control up inside it, and most of them quietly skip an id that a layout does not have.
constexpr int kTitle = 4003;
constexpr int kClient = 4016;
constexpr int kContract = 2125;
constexpr int kOrderTypeText = 4043;
constexpr int kQuantity = 4002;
constexpr int kQuantitySpin = 4044;
constexpr int kLimitLabel = 4039;
constexpr int kLimitBox = 4010;
constexpr int kStopLabel = 4040;
constexpr int kStopBox = 4011;
constexpr int kExpiry = 4022;
constexpr int kExpiryLabel = 2031;
constexpr int kForceSell = 4017;
constexpr int kEntryNote = 4046;
constexpr int kPriceDecimals = 2;

// Filled by position, so the order here must follow the fields of OrderContract. A board lot of 0
// becomes 1.
OrderContract contract_of(const Instrument& i) {
  return {i.code,   i.short_name,       i.full_name,     i.family,      i.board,
          i.sector, i.settlement_price, i.open_interest, i.expiry_date, std::max(1, i.board_lot)};
}

// False without a current resource bundle or without this layout; each Create() then gives up
// before it touches a control.
bool LoadLayout(wxDialog& dialog, wxWindow* parent, int id) {
  auto bundle = kit::ResourceBundle::Current();
  return bundle && bundle->LoadDialog(dialog, parent, id);
}

void SetText(wxWindow& dialog, int id, const std::string& text) {
  wxWindow* control = dialog.FindWindow(id);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
    // ChangeValue() sends no text event, so filling a box does not look like typing.
    edit->ChangeValue(wxString::FromUTF8(text));
  } else if (control) {
    control->SetLabel(wxString::FromUTF8(text));
    // A label the layout gave a width shows its whole text all the same (a
    // long transaction id): the dialog's Fit then makes room for it.
    control->InvalidateBestSize();
    // A width of wxDefaultCoord means that the layout set none, and then nothing is to be raised.
    // With a least width of 80 and a text that needs 200, the width goes to 200 and the height
    // stays.
    const wxSize least = control->GetMinSize();
    const int needed = control->GetBestSize().GetWidth();
    if (least.GetWidth() != wxDefaultCoord && least.GetWidth() < needed)
      control->SetMinSize(wxSize(needed, least.GetHeight()));
  }
}

// Reads a text box's value or any other control's label, the counterpart of SetText(). A missing
// control gives an empty text, the same as an empty box.
std::string TextOf(wxWindow& dialog, int id) {
  wxWindow* control = dialog.FindWindow(id);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) return edit->GetValue().utf8_string();
  return control ? control->GetLabel().utf8_string() : std::string();
}

void ShowControl(wxWindow& dialog, int id, bool show) {
  if (wxWindow* control = dialog.FindWindow(id)) control->Show(show);
}

// A coloured text block in a label or on a button.
void ShowMarkup(wxWindow& dialog, int id, const std::string& text_block) {
  const wxString markup = wxString::FromUTF8(text_block_to_pango(text_block));
  wxWindow* control = dialog.FindWindow(id);
  // Labels and buttons each have their own SetLabelMarkup(), hence the two casts. SetLabel() would
  // show the tags as plain text.
  if (auto* label = dynamic_cast<wxStaticText*>(control)) {
    label->SetLabelMarkup(markup);
  } else if (auto* button = dynamic_cast<wxButton*>(control)) {
    button->SetLabelMarkup(markup);
  }
}

// The order type decides which price applies. Label and box go together, and a hidden box keeps
// its value.
void ShowPriceFields(wxWindow& dialog, int key) {
  const OrderPriceFields fields = order_price_fields(key);
  ShowControl(dialog, kLimitLabel, fields.limit);
  ShowControl(dialog, kLimitBox, fields.limit);
  ShowControl(dialog, kStopLabel, fields.stop);
  ShowControl(dialog, kStopBox, fields.stop);
}

void ShowExpiry(wxWindow& dialog, bool show) {
  ShowControl(dialog, kExpiry, show);
  ShowControl(dialog, kExpiryLabel, show);
}

// The quantity box and its spin, which counts 1 to the trading options'
// largest quantity into the box.
void SetUpQuantity(wxWindow& dialog, const std::string& quantity, const OrderLimits& limits) {
  SetText(dialog, kQuantity, quantity);
  auto* spin = dynamic_cast<wxSpinButton*>(dialog.FindWindow(kQuantitySpin));
  if (!spin) return;
  // The clamp keeps the limit inside an int: 0 becomes 1, and 5e12 becomes 1,000,000,000.
  // Converting a larger double straight to int would be undefined.
  const int most = static_cast<int>(std::clamp(limits.max_quantity, 1.0, 1e9));
  spin->SetRange(1, most);
  double start = 1;
  // A text that is no quantity, or one above the limit, starts the spin at 1 and leaves the box as
  // it is: with a limit of 100, "250" stays in the box and the spin stands at 1.
  spin->SetValue(parse_order_quantity(quantity, start) && start <= most
                     ? static_cast<int>(start)
                     : 1);
  wxWindow* owner = &dialog;
  // Both pointers may be kept in the handler, because the spin is a child of the dialog and the
  // handler goes with it.
  spin->Bind(wxEVT_SPIN, [owner, spin](wxSpinEvent&) {
    SetText(*owner, kQuantity, std::to_string(spin->GetValue()));
  });
}

// A hidden box counts as unchecked whatever its value. Users without client selection have the
// force-sell box hidden, so their orders never carry it.
bool IsChecked(wxWindow& dialog, int id) {
  auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
  return check && check->IsShown() && check->GetValue();
}

void SetChecked(wxWindow& dialog, int id, bool checked) {
  if (auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id))) check->SetValue(checked);
}

void ShowEntryError(wxWindow* owner, const std::string& text) {
  kit::MessageBox(text, kit::kErrorCaption, wxOK | wxICON_ERROR, owner);
}

// Turns the field named by a failed check into the control to focus. The switch has no default, so
// a compiler can warn when OrderField gains a value that is not handled here.
int ControlOf(OrderField field) {
  switch (field) {
    case OrderField::kContract: return kContract;
    case OrderField::kQuantity: return kQuantity;
    case OrderField::kLimitPrice: return kLimitBox;
    case OrderField::kStopPrice: return kStopBox;
    case OrderField::kClient: return kClient;
    case OrderField::kNone: break;
  }
  return wxID_ANY;
}

// The dialog's red line under its entries (where the layout has one): the
// last refusal, hidden once the entries are good.
void ShowEntryNote(wxDialog& dialog, const std::string& text) {
  auto* note = dynamic_cast<wxStaticText*>(dialog.FindWindow(kEntryNote));
  // Clearing a note that is already hidden would change nothing, so the dialog is not laid out
  // again for it.
  if (!note || (text.empty() && !note->IsShown())) return;
  // As wide as the entries above it.
  note->SetMinSize(wxSize(dialog.GetClientSize().GetWidth() - 24, -1));
  show_red_text(*note, text);
  note->Show(!text.empty());
  // Showing or hiding the note changes the room the dialog needs: Layout() places the controls
  // again and Fit() resizes the window around them.
  dialog.Layout();
  dialog.Fit();
}

// A refused entry: the note and the "Error" box say why, and the entry at
// fault takes the focus with its text selected, to be typed over.
void RefuseEntry(wxDialog& dialog, const OrderCheck& check) {
  // The note is written before the box opens, so it can still be read after the box is closed. The
  // focus is set last, since the box takes it while it is open.
  ShowEntryNote(dialog, check.error);
  ShowEntryError(&dialog, check.error);
  wxWindow* control = dialog.FindWindow(ControlOf(check.field));
  if (!control) return;
  control->SetFocus();
  if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) edit->SelectAll();
}

// An order whose value is above the trading options' limit goes on only
// when the user says so a second time.
bool AskAgain(wxDialog& dialog, const OrderCheck& check) {
  if (check.ask_again.empty()) return true;
  // No is the default button, so a quick Enter does not send a large order. Any answer but Yes
  // counts as no.
  return kit::MessageBox(check.ask_again, kit::kWarningCaption, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                         &dialog) == wxID_YES;
}

// Ends a dialog's run, modal or not.
void Finish(wxDialog& dialog, int code) {
  // EndModal() may only be called while a modal loop runs. A modeless dialog is hidden instead,
  // with the code kept for GetReturnCode().
  if (dialog.IsModal()) {
    dialog.EndModal(code);
  } else {
    dialog.SetReturnCode(code);
    dialog.Hide();
  }
}

// An unattended run that places an order ("1", or "fill" when it then waits
// for the market to fill it) answers the order dialogs itself.
bool SmokePlacesOrder() {
  // The variable alone does nothing: the road probes must be armed as well, so a value left over
  // in the environment cannot place orders in an ordinary run.
  const char* place = std::getenv("QV_SMOKE_PLACE_ORDER");
  if (!qv2::RoadProbesArmed() || place == nullptr) return false;
  const std::string placing = place;
  return placing == "1" || placing == "fill";
}

// The probe of an unattended run: ready once shown; the report names what
// the dialog shows.
qv2::RoadProbeRegistration AddDialogProbe(wxDialog& dialog, const char* name,
                                          std::function<std::string()> report) {
  // The probe's functions refer to the dialog, so each dialog keeps the returned registration in a
  // member of its own.
  return qv2::AddRoadProbe(
      {name, [&dialog] { return dialog.IsShownOnScreen(); }, std::move(report), &dialog});
}

}  // namespace

// Both functions ask the instrument engine when they are called and not when they are made, so a
// dialog sees the records of that moment.
OrderContracts OrderContracts::Default() {
  OrderContracts contracts;
  contracts.market = [] {
    data_module::InstrumentEngine& engine = CDataMediator::instance().instrument_engine();
    std::vector<OrderContract> out;
    // The market's list is used only for its codes; the full record is fetched for each one.
    for (const auto& entry : engine.get_instruments_of_market(kFuturesMarket)) {
      out.push_back(contract_of(engine.get_instrument(entry.code)));
    }
    return out;
  };
  contracts.find = [](const std::string& code) {
    const Instrument instrument = CDataMediator::instance().instrument_engine().get_instrument(code);
    // A code the cache lacks gives empty texts, its own code kept for the market.
    OrderContract contract = instrument.short_name.empty() && instrument.full_name.empty()
                                 ? OrderContract{}
                                 : contract_of(instrument);
    contract.code = code;
    return contract;
  };
  return contracts;
}

// ---- Confirmation -----------------------------------------------------------------

TradeSystemOrderConfirmDlg::TradeSystemOrderConfirmDlg(CTradeSystemManager& client,
                                                       OrderConfirmation order)
    : client_(client), order_(std::move(order)) {}

bool TradeSystemOrderConfirmDlg::Create(wxWindow* parent) {
  if (!LoadLayout(*this, parent, kDialogResource)) return false;
  ShowMarkup(*this, kTitle, confirm_title_markup(order_.side_text, order_.replace));
  SetText(*this, kClient, order_.client);
  SetText(*this, kQuantity, order_.quantity);
  const auto& types = trade_order_types();
  // A key outside the table, such as a negative one, shows an empty type instead of reading beyond
  // the table.
  const bool known = order_.order_type_key >= 0 &&
                     order_.order_type_key < static_cast<int>(types.size());
  SetText(*this, kOrderTypeText,
          known ? std::string(types[static_cast<std::size_t>(order_.order_type_key)].text) : "");
  SetText(*this, kLimitBox, order_.limit_price);
  SetText(*this, kStopBox, order_.stop_price);
  SetText(*this, kContract, order_.contract);
  SetText(*this, kExpiry, order_.expiry);
  ShowExpiry(*this, !order_.expiry.empty());
  ShowPriceFields(*this, order_.order_type_key);
  Bind(wxEVT_BUTTON, &TradeSystemOrderConfirmDlg::OnOK, this, wxID_OK);
  // Comes after the unused rows are hidden, so the window leaves no room for them.
  Fit();
  CentreOnParent();
  probe_ = AddDialogProbe(*this, "order_dialog_confirm", [this] {
    return "confirm " + order_.side_text + " " + order_.quantity + " " + order_.contract;
  });
  if (SmokePlacesOrder()) {
    // Create() runs before ShowModal(), so the answer is queued until events are handled. Called
    // directly, OnOK() would find no modal run to end, and the dialog would then open and wait.
    CallAfter([this] {
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      OnOK(ok);
    });
  }
  return true;
}

// The choice to skip further confirmations is stored only on OK; leaving the dialog by Cancel does
// not change it.
void TradeSystemOrderConfirmDlg::OnOK(wxCommandEvent&) {
  client_.SetHideOrderConfirmation(IsChecked(*this, kHideCheck));
  Finish(*this, wxID_OK);
}

// True means that the order may go out. With confirmations switched off that is so without a
// dialog, while a layout that cannot be loaded gives false, so an order is not sent unconfirmed by
// accident.
bool ConfirmOrder(wxWindow* parent, CTradeSystemManager& client, const OrderConfirmation& order) {
  if (client.IsOrderConfirmationHidden()) return true;
  TradeSystemOrderConfirmDlg dialog(client, order);
  return dialog.Create(parent) && dialog.ShowModal() == wxID_OK;
}

// ---- New order --------------------------------------------------------------------

CTradeSystemNewOrderDlg::CTradeSystemNewOrderDlg(CTradeSystemManager& client,
                                                 NewOrderDialogValues values,
                                                 OrderContracts contracts)
    : client_(client),
      values_(std::move(values)),
      contracts_(std::move(contracts)),
      limit_price_(values_.price) {}

// The boxes are filled first and the handlers bound afterwards, so filling them does not run the
// handlers halfway through. What the handlers would have set is applied by calling them once by
// hand.
bool CTradeSystemNewOrderDlg::Create(wxWindow* parent) {
  if (!LoadLayout(*this, parent, kDialogResource)) return false;
  clients_ = kit::ItemDataCombo(dynamic_cast<wxComboBox*>(FindWindow(kClientBox)));
  products_ = kit::ItemDataCombo(dynamic_cast<wxComboBox*>(FindWindow(kProductBox)));
  contracts_box_ = kit::ItemDataCombo(dynamic_cast<wxComboBox*>(FindWindow(kContractBox)));
  times_ = kit::ItemDataCombo(dynamic_cast<wxComboBox*>(FindWindow(kTimeInForceBox)));
  expiry_ = kit::DateField(dynamic_cast<wxDatePickerCtrl*>(FindWindow(kExpiryPicker)));
  // The four lists and the date picker are used without further checks from here on, so a layout
  // that lacks one of them is refused. The other controls are looked up at each use and may be
  // missing.
  if (!clients_ || !products_ || !contracts_box_ || !times_ || !expiry_.Picker()) return false;

  // With false the exchange writes the members into the boxes; SubmitOrder() passes true to read
  // them back.
  DialogExchange load(*this, false);
  ddx_number(load, kLimitPriceBox, limit_price_, kPriceDecimals);
  ddx_number(load, kStopPriceBox, stop_price_, kPriceDecimals);

  for (const auto& [code, account] : client_.GetAccounts()) {
    clients_.Append(client_label_of(account), code);
  }
  // The first account is the fallback: it stays chosen when no client was given or when the given
  // text begins none of the entries.
  clients_.SetSelection(0);
  if (client_.CanSelectClient()) {
    if (!values_.client.empty()) {
      if (const int item = clients_.FindPrefix(values_.client); item >= 0) {
        clients_.SetSelection(item);
      }
    }
  } else {
    // Without the right to choose, the list is fixed on the first account. Hiding the force-sell
    // box also makes IsChecked() read it as off.
    clients_.Box()->Disable();
    ShowControl(*this, kForceSellCheck, false);
  }

  for (const std::string& product : order_dialog_products()) products_.Append(product, product);
  // A dialog opened for a given instrument offers just that contract and locks both lists. The
  // item's data is the full code, while its text is only the contract month.
  if (!values_.instrument_code.empty()) {
    const OrderContract contract = contracts_.find(values_.instrument_code);
    contracts_box_.Append(parse_contract_month(contract.short_name), values_.instrument_code);
    contracts_box_.SetSelection(0);
    contracts_box_.Box()->Disable();
    // A contract without a family chooses no product, as there is nothing to match an entry with.
    if (const int item = products_.FindPrefix(contract.family); item >= 0 && !contract.family.empty()) {
      products_.SetSelection(item);
    }
    products_.Box()->Disable();
  } else {
    products_.SetSelection(0);
    // The handler is not bound yet, so the contracts of the first product are listed by this call.
    OnProductChanged();
  }

  for (const std::string& time : order_dialog_times_in_force()) times_.Append(time, time);
  times_.SetSelection(0);

  for (int id : {kBuyButton, kSellButton}) {
    ShowMarkup(*this, id, side_caption_markup(id == kBuyButton ? "Buy" : "Sell"));
  }
  ShowMarkup(*this, kSideButton, side_caption_markup(values_.side_text));
  // With a side given there is one button that carries it; otherwise the user decides by pressing
  // Buy or Sell.
  const bool preset = !values_.side_text.empty();
  ShowControl(*this, kBuyButton, !preset);
  ShowControl(*this, kSellButton, !preset);
  ShowControl(*this, kSideButton, preset);

  SetUpQuantity(*this, "1", client_.GetOrderLimits());
  // The order types' radio buttons have consecutive ids in the order of trade_order_types(), and
  // OrderTypeKey() relies on the same rule. A negative index leaves the layout's own choice.
  const int key = values_.order_type_index;
  if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(kFirstOrderType + key));
      radio && key >= 0) {
    radio->SetValue(true);
  }

  for (int n = 0; n < static_cast<int>(trade_order_types().size()); ++n) {
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnOrderTypeChanged(); },
         kFirstOrderType + n);
  }
  Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnTimeInForceChanged(); }, kTimeInForceBox);
  Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnProductChanged(); }, kProductBox);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SubmitOrder("Buy"); }, kBuyButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SubmitOrder("Sell"); }, kSellButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SubmitOrder(values_.side_text); }, kSideButton);

  // Brings price boxes, note and expiry in line with the starting choices. Both calls also fit the
  // window, so centring comes after them.
  OnOrderTypeChanged();
  OnTimeInForceChanged();
  CentreOnParent();
  probe_ = AddDialogProbe(*this, "order_dialog_new", [this] {
    return "new order " + (values_.side_text.empty() ? std::string("Buy/Sell") : values_.side_text) +
           " " + contracts_box_.GetText() + " for " + clients_.GetText();
  });
  if (SmokePlacesOrder()) {
    // Time for the window to be mapped and painted before its picture.
    smoke_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { AnswerSmokeRun(); });
    smoke_timer_.StartOnce(800);
  }
  return true;
}

namespace {

// The dialog's picture in an unattended run, as <road>/<name>.png.
void SaveSmokePicture(wxDialog& dialog, const char* name) {
  const char* road = std::getenv("QV_SMOKE_ROAD_DIR");
  if (road == nullptr || *road == 0) return;
  // Refresh() only marks the window for painting; Update() paints it at once. The picture is read
  // from the screen, so old content would be saved otherwise.
  dialog.Refresh();
  dialog.Update();
  const std::filesystem::path file = std::filesystem::path(road) / (std::string(name) + ".png");
  std::error_code made;
  // The form with an error code does not throw. If the directory cannot be made, saving fails too,
  // and no "picture" line is printed.
  std::filesystem::create_directories(file.parent_path(), made);
  if (kit::ReadScreenArea(dialog.GetScreenRect()).SaveFile(file.string(), wxBITMAP_TYPE_PNG)) {
    std::cout << "picture " << file.string() << std::endl;
  }
}

}  // namespace

// Its records reach the instrument engine, which the run reads.
struct CTradeSystemNewOrderDlg::SmokeQuote : InstrumentMonitor {
  void on_records(const_iterator, const_iterator, int) override {}
};

CTradeSystemNewOrderDlg::~CTradeSystemNewOrderDlg() {
  // The engine was given a reference to this monitor, so it is unsubscribed here, before the
  // members are destroyed.
  if (smoke_quote_) CDataMediator::instance().unsubscribe_instrument(*smoke_quote_);
}

// Called by the timer, possibly many times: a typed price may be tried first, then a quote may be
// waited for, and at last the order is submitted. smoke_price_typed_ and smoke_quote_waits_
// remember between calls how far the run has come.
void CTradeSystemNewOrderDlg::AnswerSmokeRun() {
  const std::string side = values_.side_text.empty() ? "Buy" : values_.side_text;
  if (const char* typed = std::getenv("QV_SMOKE_ORDER_PRICE");
      typed != nullptr && *typed != 0 && !smoke_price_typed_) {
    // A price typed first (one off the tick, say): what the dialog says to
    // it, and its picture once painted, before the order goes out at the
    // contract's price.
    smoke_price_typed_ = true;
    SetText(*this, kLimitPriceBox, typed);
    {
      // Nobody answers a box in such a run: what one would say goes to the log.
      kit::ScopedMessageBoxCapture boxes(wxID_OK);
      SubmitOrder(side);
      for (const auto& box : boxes.Shown()) std::cout << "order refused: " << box.text << std::endl;
    }
    // If the typed price was accepted, the dialog is already hidden by Finish(), and no second
    // order may follow. Still shown, it goes on at the next tick.
    if (IsShown()) smoke_timer_.StartOnce(800);
    return;
  }
  // Taken one tick after the refusal, when the red note has been painted, and only before the
  // first wait for a quote, so the picture is not saved again at each tick.
  if (smoke_price_typed_ && smoke_quote_waits_ == 0) SaveSmokePicture(*this, "order_dialog_refused");
  const int contract = contracts_box_.GetSelection();
  const std::string code = contracts_box_.GetItemData(contract);
  const OrderContract record = contracts_.find(code);
  // The contract's settlement price, else its previous close: the price the
  // market trades about today, as a trader would bid. Its quote is asked for
  // and waited for (10 s at most).
  const Instrument quote = CDataMediator::instance().instrument_engine().get_instrument(code);
  double price = record.settlement_price > 0 ? record.settlement_price
                 : quote.prev_close > 0      ? quote.prev_close
                                             : quote.last_price;
  // Forty waits of 250 ms make the 10 seconds. The counter grows only while there is no price,
  // because && stops at the first false part; after the last wait the run goes on without one.
  if (!(price > 0) && smoke_quote_waits_++ < 40) {
    // The subscription is made once and kept for the later ticks.
    if (!smoke_quote_) {
      smoke_quote_ = std::make_unique<SmokeQuote>();
      CDataMediator::instance().subscribe_instrument(code, *smoke_quote_);
    }
    smoke_timer_.StartOnce(250);
    return;
  }
  // Ten ticks above it, on a tick: a bid that the market fills, at its own
  // price below the bid.
  const qv2::PriceOnTicks on =
      qv2::price_on_ticks(static_cast<int>(qv::market_of_instrument(code)), record.family, price);
  // With a tick of 0.5, a price of 1570 becomes 1575, while 1570.2 is first raised to 1570.5 and
  // gives 1575.5. Without a price or a tick nothing is added.
  if (price > 0 && on.tick > 0) price = (on.on_tick ? price : on.above) + 10 * on.tick;
  // The price has to go into the box, because SubmitOrder() reads it from there and not from a
  // variable.
  DialogExchange load(*this, false);
  ddx_number(load, kLimitPriceBox, price, kPriceDecimals);
  SaveSmokePicture(*this, "order_dialog_new");
  std::cout << "new order " << contracts_box_.GetText() << " at " << price << std::endl;
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  SubmitOrder(side);
  for (const auto& box : boxes.Shown()) std::cerr << "new order: " << box.text << std::endl;
}

// The key is the button's place in trade_order_types(). If no button is set, the first type, 0, is
// taken.
int CTradeSystemNewOrderDlg::OrderTypeKey() const {
  for (int n = 0; n < static_cast<int>(trade_order_types().size()); ++n) {
    auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(kFirstOrderType + n));
    if (radio && radio->GetValue()) return n;
  }
  return 0;
}

void CTradeSystemNewOrderDlg::OnOrderTypeChanged() {
  const int key = OrderTypeKey();
  ShowControl(*this, kPriceNote, order_price_fields(key).note);
  ShowPriceFields(*this, key);
  Layout();
  Fit();
}

// A date matters only for an order good till a date. SubmitOrder() passes the picker's date along
// in any case, together with the time in force.
void CTradeSystemNewOrderDlg::OnTimeInForceChanged() {
  ShowExpiry(*this, times_.GetText() == kTimeInForceGoodTillDate);
  Layout();
  Fit();
}

void CTradeSystemNewOrderDlg::OnProductChanged() {
  contracts_box_.Clear();
  // Calling an empty std::function throws, so a missing market source counts as a market without
  // contracts. The current time is passed in, as the choice among the contracts depends on it.
  const ContractChoice choice = contracts_of_product(
      products_.GetText(), contracts_.market ? contracts_.market() : std::vector<OrderContract>(),
      static_cast<std::int64_t>(std::time(nullptr)));
  for (const auto& [text, code] : choice.items) contracts_box_.Append(text, code);
  // A negative index means that nothing is to be chosen, and the list stays without a selection.
  if (choice.selected >= 0) contracts_box_.SetSelection(choice.selected);
}

void CTradeSystemNewOrderDlg::ShowError(const std::string& text) { ShowEntryError(this, text); }

// Reads the entries, has them checked and places the order. Each return on the way leaves the
// dialog open with the entries as typed, so the user can correct them and press the button again.
void CTradeSystemNewOrderDlg::SubmitOrder(const std::string& side_text) {
  // A price box without a number has said so in its own box: nothing goes out.
  DialogExchange save(*this, true);
  // The || stops at the first box that fails, so the user gets one message at a time.
  if (!ddx_number(save, kLimitPriceBox, limit_price_, kPriceDecimals) ||
      !ddx_number(save, kStopPriceBox, stop_price_, kPriceDecimals)) {
    return;
  }
  NewOrderEntries entries;
  const int contract = contracts_box_.GetSelection();
  entries.has_contract = contract >= 0;
  if (entries.has_contract) {
    // An instrument given by the caller wins over the list's item. The contract is looked up again
    // here, so the check works on its present record and not on that of the time the dialog
    // opened.
    const std::string code =
        values_.instrument_code.empty() ? contracts_box_.GetItemData(contract) : values_.instrument_code;
    entries.instrument = contracts_.find(code);
  }
  entries.product = products_.GetText();
  entries.contract_text = contracts_box_.GetText();
  entries.quantity_text = TextOf(*this, kQuantityBox);
  entries.order_type_key = OrderTypeKey();
  entries.limit_price = limit_price_;
  entries.stop_price = stop_price_;
  // The selection is negative when the text was typed and not picked from the list.
  int client = clients_.GetSelection();
  if (client < 0) {
    // A typed client is the first account it begins; an empty one is none.
    values_.client = clients_.GetText();
    client = values_.client.empty() ? -1 : clients_.FindPrefix(values_.client);
  }
  // Tells the check whether there is an account at all, separately from the text and the code.
  entries.has_client = client >= 0;
  entries.client_text = clients_.GetText();
  entries.account_code = clients_.GetItemData(client);
  entries.time_in_force = times_.GetText();
  const kit::CalendarDate date = expiry_.GetDate();
  entries.expiry = expiry_of_date(date.year, date.month, date.day);
  entries.force_sell = IsChecked(*this, kForceSellCheck);
  entries.limits = client_.GetOrderLimits();

  // One result carries all that the next steps need: the error and its field, the question about a
  // large value, the confirmation's texts and the request to send. No step before PlaceOrder()
  // sends the order.
  const OrderCheck check = check_new_order(entries, side_text);
  if (!check.error.empty()) return RefuseEntry(*this, check);
  // Removes the note of an earlier refusal before any further question is shown.
  ShowEntryNote(*this, {});
  if (!AskAgain(*this, check)) return;
  if (!ConfirmOrder(this, client_, check.confirmation)) return;
  // An empty text means that the order was taken. Otherwise the error is shown and the dialog
  // stays open, so the entries are not lost.
  if (const std::string error = client_.PlaceOrder(check.request); !error.empty()) {
    return ShowError(error);
  }
  Finish(*this, wxID_OK);
}

// ---- Replace ----------------------------------------------------------------------

CTradeSystemReplaceOrderDlg::CTradeSystemReplaceOrderDlg(CTradeSystemManager& client,
                                                         TradeOrder order, std::string cl_ord_id)
    : client_(client),
      order_(std::move(order)),
      cl_ord_id_(std::move(cl_ord_id)),
      client_label_(client_label_of(client_.GetAccount(order_.account))),
      limit_price_(data_module::string_to_double(order_.price)),
      stop_price_(data_module::string_to_double(order_.stop_px)) {}

// Contract, client, type and expiry are shown as they stand in the order. Only the quantity, the
// prices and the force-sell box are read back by OnOK().
bool CTradeSystemReplaceOrderDlg::Create(wxWindow* parent) {
  if (!LoadLayout(*this, parent, kDialogResource)) return false;
  ShowMarkup(*this, kTitle, replace_title_markup(order_.side_text));
  const int key = order_type_key(order_.ord_type_text);
  ShowPriceFields(*this, key);
  const OrderExpiry expiry = expiry_of_order(order_.expire_date);
  ShowExpiry(*this, !expiry.show.empty());
  // The same rule as in the new-order dialog: hidden, the box reads as off even if the order
  // itself had "Y".
  if (!client_.CanSelectClient()) ShowControl(*this, kForceSell, false);
  SetUpQuantity(*this, order_.order_qty, client_.GetOrderLimits());
  SetText(*this, kClient, client_label_);
  SetText(*this, kContract, order_.security_desc);
  SetText(*this, kOrderTypeText, order_.ord_type_text);
  SetText(*this, kExpiry, expiry.show);
  SetChecked(*this, kForceSell, order_.force_sell == "Y");
  DialogExchange load(*this, false);
  // The prices go through the exchange as numbers, so OnOK() can read them back with the same
  // decimals.
  ddx_number(load, kLimitBox, limit_price_, kPriceDecimals);
  ddx_number(load, kStopBox, stop_price_, kPriceDecimals);
  Bind(wxEVT_BUTTON, &CTradeSystemReplaceOrderDlg::OnOK, this, wxID_OK);
  Fit();
  CentreOnParent();
  probe_ = AddDialogProbe(*this, "order_dialog_replace", [this] {
    return "replace " + order_.side_text + " " + order_.security_desc + " " + cl_ord_id_;
  });
  return true;
}

void CTradeSystemReplaceOrderDlg::OnOK(wxCommandEvent&) {
  DialogExchange save(*this, true);
  if (!ddx_number(save, kLimitBox, limit_price_, kPriceDecimals) ||
      !ddx_number(save, kStopBox, stop_price_, kPriceDecimals)) {
    return;
  }
  // Filled by position, so the values must stay in the order in which ReplaceEntries declares
  // them.
  const ReplaceEntries entries{client_label_, TextOf(*this, kQuantity), limit_price_, stop_price_,
                               IsChecked(*this, kForceSell), client_.GetOrderLimits()};
  // The entries are checked against the dialog's own copy of the order as it was when the dialog
  // opened.
  const OrderCheck check = check_replace_order(order_, entries);
  if (!check.error.empty()) return RefuseEntry(*this, check);
  if (!AskAgain(*this, check)) return;
  if (!ConfirmOrder(this, client_, check.confirmation)) return;
  // The request goes out with two ids, the client order id handed to the dialog and the order id
  // from the order itself.
  if (const std::string error = client_.ReplaceOrder(cl_ord_id_, order_.order_id, check.request);
      !error.empty()) {
    return ShowEntryError(this, error);
  }
  Finish(*this, wxID_OK);
}

// ---- Cancel -----------------------------------------------------------------------

CTradeSystemCancelOrderDlg::CTradeSystemCancelOrderDlg(CTradeSystemManager& client,
                                                       TradeOrder order, std::string cl_ord_id)
    : client_(client), order_(std::move(order)), cl_ord_id_(std::move(cl_ord_id)) {}

// Nothing is read back from this dialog, so the prices are shown as the order's own texts and need
// no exchange.
bool CTradeSystemCancelOrderDlg::Create(wxWindow* parent) {
  if (!LoadLayout(*this, parent, kDialogResource)) return false;
  ShowMarkup(*this, kTitle, cancel_title_markup(order_.side_text));
  ShowPriceFields(*this, order_type_key(order_.ord_type_text));
  const OrderExpiry expiry = expiry_of_order(order_.expire_date);
  ShowExpiry(*this, !expiry.show.empty());
  SetText(*this, kTransactionId, cl_ord_id_);
  SetText(*this, kClient, client_label_of(client_.GetAccount(order_.account)));
  SetText(*this, kContract, order_.security_desc);
  SetText(*this, kQuantity, order_.order_qty);
  SetText(*this, kLimitBox, order_.price);
  SetText(*this, kStopBox, order_.stop_px);
  SetText(*this, kExpiry, expiry.show);
  SetText(*this, kOrderTypeText, order_.ord_type_text);
  Bind(wxEVT_BUTTON, &CTradeSystemCancelOrderDlg::OnOK, this, wxID_OK);
  // Comes after the texts, because SetText() may have widened a label for a long transaction id.
  Fit();
  CentreOnParent();
  probe_ = AddDialogProbe(*this, "order_dialog_cancel", [this] {
    return "cancel " + order_.side_text + " " + order_.security_desc + " " + cl_ord_id_;
  });
  return true;
}

// There are no entries to check and no separate confirmation: the dialog itself is the question,
// and OK sends the cancel request.
void CTradeSystemCancelOrderDlg::OnOK(wxCommandEvent&) {
  if (const std::string error = client_.CancelOrder(cancel_request_of(order_, cl_ord_id_));
      !error.empty()) {
    return ShowEntryError(this, error);
  }
  Finish(*this, wxID_OK);
}

// ---- Runs -------------------------------------------------------------------------

int RunNewOrderDialog(wxWindow* parent, CTradeSystemManager& client,
                      const NewOrderDialogValues& values) {
  CTradeSystemNewOrderDlg dialog(client, values);
  // wxID_NONE sets a dialog that could not be made apart from one that the user cancelled.
  return dialog.Create(parent) ? dialog.ShowModal() : wxID_NONE;
}

int RunReplaceOrderDialog(wxWindow* parent, CTradeSystemManager& client, const TradeOrder& order,
                          const std::string& cl_ord_id) {
  // The dialog takes the order by value and works on its own copy, so changes to the caller's
  // order while the modal loop handles events do not reach it.
  CTradeSystemReplaceOrderDlg dialog(client, order, cl_ord_id);
  return dialog.Create(parent) ? dialog.ShowModal() : wxID_NONE;
}

int RunCancelOrderDialog(wxWindow* parent, CTradeSystemManager& client, const TradeOrder& order,
                         const std::string& cl_ord_id) {
  CTradeSystemCancelOrderDlg dialog(client, order, cl_ord_id);
  return dialog.Create(parent) ? dialog.ShowModal() : wxID_NONE;
}

// ---- Refusals ---------------------------------------------------------------------

OrderRefusalNotice::OrderRefusalNotice(CTradeSystemManager& client,
                                       std::shared_ptr<kit::UiDispatcher> dispatcher)
    : client_(client), dispatcher_(std::move(dispatcher)) {
  // Attached in the body, when the members are already set, because a refusal may be reported as
  // soon as this returns.
  client_.Attach(this);
}

OrderRefusalNotice::~OrderRefusalNotice() {
  // Detached first, so that no new refusal is handed over. The flag cleared afterwards stops the
  // messages already posted but not yet shown.
  client_.Detach(this);
  *alive_ = false;
}

void OrderRefusalNotice::OnRequestRefused(const std::string& type, const std::string& text) {
  static const std::map<std::string, std::string, std::less<>> kKinds{
      {"D", "new order"}, {"G", "replace"}, {"F", "cancel"}};
  // A type that is not in the table is called just "request", while "G", for example, reads
  // "refused the replace".
  const auto kind = kKinds.find(type);
  const std::string shown =
      "KX Trade-Hub refused the " + (kind == kKinds.end() ? "request" : kind->second) + ": " + text;
  // A posted message can run after this object is gone, so it holds a weak pointer to the flag and
  // not to the object.
  std::weak_ptr<bool> alive = alive_;
  const auto dispatcher = dispatcher_ ? dispatcher_ : kit::UiDispatcher::Main();
  // Without a dispatcher there is no UI to show the message on, and it is dropped.
  if (!dispatcher) return;
  // The text is captured by value, since the caller's strings need not live until the message
  // runs. It is shown only if the flag still exists and is still true.
  dispatcher->Post([alive, shown] {
    const auto live = alive.lock();
    if (live && *live) kit::MessageBox(shown, kit::kErrorCaption, wxOK | wxICON_ERROR);
  });
}

}  // namespace trading
