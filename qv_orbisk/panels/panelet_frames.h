// The frames: panelet containers that are instrument-code relayers and, in a
// window panelet, panels of another container themselves. A general frame
// holds what the user adds from its panelets bar; a stock frame shows one
// instrument, chosen in its Caption panel, in linked panels, and the concrete
// stock frames build their preset layouts when they are first made. Every
// interactive frame can be kept as a template of its kind and have one
// applied. The rules live here, headless; the window layer (ui/) gives a
// frame its toolkit window, its panelets bar and its pop-up menus.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/panels/crosshair_target.h"
#include "qv_orbisk/panels/panelet_container.h"

class CTemplateItem;
class TemplateList;

// What a stock frame asks of its Caption panel beyond the code links: its
// toggle button and the listing it follows. The caption's panel implements it.
class FrameCaption {
 public:
  virtual ~FrameCaption() = default;
  // Shows the caption's second button; its click runs the handler.
  virtual void set_toggle_handler(std::function<void()> handler) = 0;
  // Picking a counter in the listing panel makes the caption show it; false
  // (nothing linked) when the panel is no listing.
  virtual bool follow_listing(Panelet& listing) = 0;
};

// The frame templates of a kind ("GeneralFrame", "StockFrame"), enumerated.
void enumerate_frame_templates(TemplateList& list);

// A frame: a panelet container that hands the codes it is given to the
// panelets linked to it.
class LinkableContainer : public PaneletContainer, public qv2::AttachEventRelayer {
 public:
  using PaneletContainer::PaneletContainer;
  // Its panelets, not its linked observers.
  using PaneletContainer::begin;
  using PaneletContainer::end;
  using PaneletContainer::size;
  // Links the panelet to this frame's relayer: false (nothing linked) when
  // it is no code observer, or when the link would close a cycle of links.
  bool LinkPanelet(const PaneletPtr& panelet);
};

class GeneralFrame : public LinkableContainer {
 public:
  // Docking directions of AddPanelet, as kit::DockDirection numbers them.
  enum Direction { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

  using LinkableContainer::LinkableContainer;
  // Makes a panelet of the panel code through the panelet factory and adds it
  // in the direction; empty when the factory made none.
  virtual PaneletPtr AddPanelet(int type, unsigned flags, int direction);
  // Removes the first panelet of the type; false when there is none.
  virtual bool RemovePanelet(int type);
  PaneletPtr FindPaneletByType(int type) const;
  int CountPaneletsOfType(int type) const;
};

// One button of a frame's panelets bar.
struct PaneletsBarButton {
  int command = 0;
  std::string caption;
  std::string tooltip;
  int icon = -1;  // -1: none
  bool begin_group = false;
  bool operator==(const PaneletsBarButton&) const = default;
};

class InteractiveFrame : public GeneralFrame, public CrosshairOwner {
 public:
  static constexpr int kPaneletsBar = 32;
  static constexpr const char* kPaneletsBarTitle = "Panlets";
  static constexpr int kFirstAddCommand = 501;
  static constexpr int kLastAddCommand = 537;
  static constexpr int kTemplateCommand = 3042;
  static constexpr int kPaneletsBarEntry = 4506;
  static constexpr int kSaveAsEntry = 8373;
  static constexpr int kOrganizeEntry = 8374;
  static constexpr int kFirstTemplateEntry = 8375;
  // The Stock Listings panel docks to the left; every other panel at the bottom.
  static constexpr int kStockListingsType = 34;
  static constexpr int kLinkedChartsType = 31;

  using GeneralFrame::GeneralFrame;

  virtual void SaveCurrentCode() {}
  virtual void RestoreCurrentCode() {}
  // Names the frame's template group.
  virtual std::string GetFrameTypeName() const { return "GeneralFrame"; }
  // The panel codes of the panelets bar, in button order.
  virtual std::vector<int> GetAllowedPanelTypes() const;

  // The frame's settings around its pane layout.
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // Creates the panelets bar.
  int pre_install_panes() override;
  bool post_install_panes() override;
  void append_caption_menu(CaptionMenu& menu) override;
  bool on_caption_menu_command(int id) override;

  // The bar's buttons: one per allowed panel code, then "Template".
  std::vector<PaneletsBarButton> PaneletsBarButtons() const;
  void ShowPaneletsBar(bool show);
  bool IsPaneletsBarVisible() const;
  void SetConfigBarCloseable(bool closeable);
  bool IsConfigBarCloseable() const { return config_bar_closeable_ != 0; }
  // Commands 501 to 537: the panel of code id - 501, docked at the bottom
  // (Stock Listings at the left).
  PaneletPtr OnAddPanelet(int id);
  virtual bool IsAddPaneletEnabled(int id) const;

  // The frame's template group, enumerated.
  void GetTemplateGroup(TemplateList& list) const;
  // The pop-up menu of the "Template" button over the group's templates.
  static CaptionMenu TemplateMenu(const TemplateList& list);
  // Shows the template menu and carries out the choice.
  void OnTemplateMenu();
  // Carries out an entry of the template menu over the list it was built
  // from; false when the id is none of its entries.
  bool RunTemplateCommand(int id, TemplateList& list);
  // Applies a template (mode 1); when it does not load the frame is left as
  // it was and a "Warning" box says so. True when it loaded.
  bool ApplyTemplate(CTemplateItem& item);

  // Moves the crosshairs of the frame's linked dynamic charts.
  void UpdateLinkedDynamicCharts(double time, double value) override;

 protected:
  // The window layer's panelets bar. Without a window there is none and
  // the bar's state is only remembered.
  virtual bool create_panelets_bar() { return true; }
  virtual bool has_panelets_bar() const { return false; }
  virtual void show_panelets_bar(bool /*show*/) {}
  virtual bool panelets_bar_visible() const { return false; }
  virtual void set_panelets_bar_closeable(bool /*closeable*/) {}

 private:
  int panelets_bar_shown_ = 0;
  int config_bar_closeable_ = 1;
};

class ConfigurableFrame : public InteractiveFrame {
 public:
  static constexpr int kWizardType = 25;
  using InteractiveFrame::InteractiveFrame;
  // Refuses the Caption panel; the first panel added replaces the Wizard.
  PaneletPtr AddPanelet(int type, unsigned flags, int direction) override;
  bool post_install_panes() override;
};

class GeneralStockFrame : public InteractiveFrame, public CodeRecorder {
 public:
  static constexpr int kCaptionType = 0;
  static constexpr int kWizardType = 24;
  static constexpr int kIntradayChartType = 7;
  static constexpr const char* kKind = "StockFrame";

  using InteractiveFrame::InteractiveFrame;
  using qv2::AttachEventSource::attach;
  using qv2::AttachEventSource::detach;

  PaneletPtr AddPanelet(int type, unsigned flags, int direction) override;
  void SaveCurrentCode() override;
  void RestoreCurrentCode() override;
  std::string GetFrameTypeName() const override { return kKind; }
  std::vector<int> GetAllowedPanelTypes() const override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  bool post_install_panes() override;
  bool IsAddPaneletEnabled(int id) const override;

  // The Caption panel as a code observer; null when there is none.
  qv2::LinkableObserver* GetCaptionObserver() const;
  // What a source outside the frame (the channel lists) links to: each code
  // goes on to the Caption panel the frame holds at that moment, so a caption
  // that a template or a layout put in place of the first still follows it.
  qv2::LinkableObserver& GetCaptionLink() { return caption_link_; }
  // The caption's toggle button shows and hides the panelets bar, and the
  // caption hands its code to this frame.
  void BindCaptionToggleButton();
  void OnCaptionToggle();
  const std::string& current_code() const { return current_code_; }
  bool toggle_bound() const { return toggle_bound_ != 0; }

  // Copy the stock-frame templates to, or from, a folder the user picks.
  // Each file left out is named, with the reason, in one box at the end.
  static void ExportTemplates();
  static void ImportTemplates();
  // Asks the user for a folder; empty when cancelled. The window layer
  // installs it; without one the commands do nothing.
  using FolderPicker = std::function<std::string(const std::string& title)>;
  static void SetFolderPicker(FolderPicker picker);

 protected:
  // Records the code only: nothing is relayed to the linked panelets.
  void attach(const std::string& code) override;
  void detach() override;
  // Steps 6 and 7 of adding a panel, also run for a loaded layout.
  void follow_listing(const PaneletPtr& caption, const PaneletPtr& listing);
  void own_linked_chart(const PaneletPtr& chart);

 private:
  class CaptionLink : public qv2::LinkableObserver {
   public:
    explicit CaptionLink(GeneralStockFrame& frame) : frame_(frame) {}

   protected:
    void attach(const std::string& code) override;
    void detach() override;

   private:
    GeneralStockFrame& frame_;
  };

  int toggle_bound_ = 0;
  std::string current_code_;
  CaptionLink caption_link_{*this};
};

class CStockFrame : public GeneralStockFrame {
 public:
  using GeneralStockFrame::GeneralStockFrame;
  bool post_install_panes() override;
};

class CChartFrame : public GeneralStockFrame {
 public:
  using GeneralStockFrame::GeneralStockFrame;
  bool post_install_panes() override;
  // Brings the panes of the type to the front.
  void ShowPaneletsOfType(int type);
};

class CPowerChartFrame : public GeneralStockFrame {
 public:
  using GeneralStockFrame::GeneralStockFrame;
  bool post_install_panes() override;
};

// A cell of a multiple-pane grid: a stock frame holding a Caption above one
// panel of a chosen type, showing one instrument. Its panelets bar is hidden
// and cannot be closed; its caption's toggle button is not bound.
class CSingleInteractiveFrame : public GeneralStockFrame {
 public:
  using GeneralStockFrame::GeneralStockFrame;
  // Before the cell's window exists: the content panel's type and the code
  // the cell shows first (empty: none).
  void SetContents(int type, const std::string& code);
  int cell_type() const { return cell_type_; }
  const std::string& cell_code() const { return cell_code_; }
  // False, and no window, when the content panel cannot be made.
  bool post_install_panes() override;

 private:
  int cell_type_ = 3;
  std::string cell_code_;
};

// What the channel manager hands the panel of a multiple-pane grid (panel
// code 19) before the grid's window is made, which builds the grid.
class MultiplePaneSetup {
 public:
  virtual ~MultiplePaneSetup() = default;
  virtual void SetContents(int type, std::deque<std::string> codes, int rows, int columns) = 0;
};

// One kind of panel for several instruments side by side: a grid of rows by
// columns whose cells are CSingleInteractiveFrame panels, cell i showing the
// i-th code. The size and codes are not saved: a grid back from a layout is a
// ConfigurableFrame holding its saved cells.
class CMultipleContainerFrame : public InteractiveFrame {
 public:
  static constexpr int kCellPanelType = 15;
  static constexpr unsigned kCellFlags = Panelet::kPlainTitle | Panelet::kNoHideable;
  static constexpr kit::PaneSize kCellSize{640, 640};
  // The most cells a grid holds, unless the setting "MultiplePane"/"MaxCells"
  // says otherwise.
  static constexpr int kDefaultMaxCells = 100;
  static constexpr int kMaxCellsCeiling = 1000;

  using InteractiveFrame::InteractiveFrame;
  // Before the window exists (the grid is built when it is created).
  void SetContents(int type, std::deque<std::string> codes, int rows, int columns);
  // The first row docked left to right, every other cell below the cell of
  // its column. Nothing for 0 rows or columns, nor for a grid past the cap.
  bool post_install_panes() override;
  int cell_type() const { return cell_type_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The cap on rows x columns: the setting when it lies in 1 to
  // kMaxCellsCeiling, else kDefaultMaxCells.
  static int MaxCells();
  // Whether a grid of that size fits under the cap (both from 1 up).
  static bool FitsCap(long long rows, long long columns);

 protected:
  // A cell panel of panel type kCellPanelType (no fixed pane id), its frame
  // given `type` and `code` before its window is made; null when none can
  // be made. The window layer makes real ones; without it there are none.
  virtual PaneletPtr make_cell(int /*type*/, const std::string& /*code*/) { return nullptr; }
  // Each cell's size (96-dpi pixels); the window layer shares its room out.
  virtual kit::PaneSize cell_size() const { return kCellSize; }

 private:
  int cell_type_ = 3;
  std::deque<std::string> codes_;
  int rows_ = 0;
  int columns_ = 0;
};
