// What the benchmarks of instrument lists on screen share: a top list of
// the given codes, its channel under a root of its own, shown in a frame.
#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>

#include "kit/wx/mdi_tab_host.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"

namespace bench {

template <class View = qv2::CTopInstrumentListView>
struct ListOnScreenOf {
  std::shared_ptr<qv::channels::ChannelObject> root;
  std::shared_ptr<qv::channels::SubscribableChannel> channel;
  wxFrame* frame = nullptr;
  kit::MdiTabHost* host = nullptr;
  View* view = nullptr;
};
using ListOnScreen = ListOnScreenOf<>;

// Opens the list (a top list unless told) of the channel `name.suffix` (the
// codes from `code_of(0)` to `code_of(rows - 1)`); the caller destroys the
// frame.
template <class View = qv2::CTopInstrumentListView, class CodeOf>
ListOnScreenOf<View> OpenList(const std::string& name, const std::string& suffix, int rows,
                              CodeOf code_of) {
  ListOnScreenOf<View> list;
  list.root = std::make_shared<qv::channels::ChannelObject>(name + ".ROOT", "Bench");
  qv::channels::ChannelRepository::instance().add_root(list.root);
  list.channel = std::make_shared<qv::channels::SubscribableChannel>(name + "." + suffix, "List");
  qv::channels::CodeList codes;
  for (int i = 0; i < rows; ++i) codes.push_back(code_of(i));
  list.channel->set_contents(codes);
  list.root->push_back(list.channel);
  list.frame = new wxFrame(nullptr, wxID_ANY, name + " bench", wxDefaultPosition, wxSize(1400, 700));
  // Painted as the program's frames are, which hold its lists.
  list.frame->SetBackgroundStyle(kContainerFrameBackground);
  list.host = new kit::MdiTabHost(list.frame);
  list.view = new View(*list.host);
  list.view->CreateFrame();
  list.host->AddChild(list.view);
  list.view->attach_code(list.channel->code());
  list.frame->Show();
  return list;
}

}  // namespace bench
