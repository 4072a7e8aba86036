// The integrated news frame: every news item of a chart's instrument as
// headlines ("Time" newest first) above a browser that shows the chosen
// item's page. A chart opens it when the user clicks an item of its news
// pop-out; closing it only hides it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "qv_orbisk/chart/window/chart_window_extras.h"
#include "qv_orbisk/desktop/ui/browser_frame.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class CNewsFrameWnd;

// The headline grid: Source, Time, Headline and the hidden ID and URL.
class CNewsReportCtrl : public widget::ReportCtrl {
 public:
  enum Column { kSource = 0, kTime = 1, kHeadline = 2, kId = 3, kUrl = 4, kColumnCount = 5 };
  static constexpr const char* kTimeFormat = "%H:%M:%S %d/%m/%y";

  CNewsReportCtrl();
  ~CNewsReportCtrl() override;
  bool OnInitControl() override;

  // Replaces every row by the items, in their order.
  void SetNews(const CNewsFrame::Items& items);
  // The data index of the first row of the item's source, redirect id and
  // url; -1 when none.
  int FindNews(const ChartNewsItem& item) const;
  // The row's redirect id and url; false outside the rows.
  bool GetLink(int row, std::string& id, std::string& url) const;
  // Makes the row of that data index the focused one.
  void FocusRecord(int index);
  const widget::ReportDataModel& Model() const { return model_; }

 private:
  widget::ReportDataModel model_{kColumnCount};
};

// The window of the headline panel.
class CNewsHeadlinePanel : public wxPanel {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  CNewsReportCtrl& Report() { return report_; }

 private:
  CNewsReportCtrl report_;
};

// The browser panel's window: the news browser frame with its toolbar.
class CNewsBrowserPanel : public qv2::CNewsBrowserFrame {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
    (void)id;
    return CreateAsChild(style, wxRect(pos, size), parent);
  }
};

class CNewsFrameWnd : public CWndPaneletContainerBase<wxFrame>,
                      public widget::ReportCellEventListener {
 public:
  static constexpr const char* kTitle = "Integrated News Frame";
  static constexpr int kHeadlinePane = 3096;
  static constexpr int kBrowserPane = 3097;
  static constexpr unsigned kPaneFlags = 4623;
  static constexpr int kIcon = 1146;

  explicit CNewsFrameWnd(bool showHeadlines = true) : showHeadlines_(showHeadlines) {}
  ~CNewsFrameWnd() override;

  bool Create(wxWindow* parent);
  bool post_install_panes() override;

  void SetNews(const CNewsFrame::Items& items);
  // Focuses the item's row and opens it.
  void SelectNews(const ChartNewsItem& item);
  void on_cell_click(int row, int column) override;
  void on_row_enter(int row) override { on_cell_click(row, 0); }
  // Opens the page of a url (the redirect link when it is none or not a web
  // address) in the browser.
  void OpenLink(const std::string& id, const std::string& url);

  CNewsReportCtrl* Headlines() const;
  CNewsBrowserPanel* Browser() const;
  // The address the browser was last sent to.
  const std::string& LastAddress() const { return lastAddress_; }

 private:
  bool showHeadlines_;
  std::shared_ptr<CWndPanel<CNewsHeadlinePanel>> headlines_;
  std::shared_ptr<CWndPanel<CNewsBrowserPanel>> browser_;
  std::string lastAddress_;
};

// The chart window's news frame: made on the first chosen item, kept for
// the chart's life; its window is made again only after it was destroyed.
std::unique_ptr<CNewsFrame> make_chart_news_frame(ChartWindow& chart);
// The window of a frame make_chart_news_frame made, or null.
CNewsFrameWnd* news_frame_window(CNewsFrame& frame);
