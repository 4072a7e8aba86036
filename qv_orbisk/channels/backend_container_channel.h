// Folders the server fills: a market's warrant, category, technical-scan,
// IPO and index folders make instrument lists out of the server's channel
// categories, and the partner scan folders make partner scan results. Each
// subscribes its category word for its market when its first listener comes
// and turns every delivery into child channels, found again by caption.
#pragma once

#include <map>
#include <string>

#include "qv_orbisk/channels/monitor_channel.h"

namespace qv::channels {

class BackendContainerChannel : public MonitorChannel<InstrumentGroupMonitor> {
 public:
  // The caption prefix is the caption up to and including its first blank
  // (when that is not its first character): "[sg] Top Warrants" gives "[sg] ".
  BackendContainerChannel(std::string code, std::string caption, std::string code_prefix,
                          bool sync_on_complete);

  int get_kind() const override { return kFolderKind; }
  void on_records(record_iterator first, record_iterator last, int kind) override {
    on_data_updated(first, last, kind);
  }

  // Makes or reuses a child per category record: a flat name gives a list in
  // this folder; "A:B" a group folder A holding the list; "A:B:C" the list C
  // under the lists of A whose caption it contains; longer names only the
  // folder A. A complete set to a sweeping folder removes the lists it no
  // longer brings, and the lists it brings empty.
  virtual void on_data_updated(record_iterator first, record_iterator last, int kind);
  // The two halves of the sweep: every leaf below `channel` marked unseen;
  // every leaf still unseen erased, and folders left empty with it.
  void reset_visited(ChannelObject& channel);
  void remove_unvisited(ChannelObject& channel);

  const std::string& code_prefix() const noexcept { return code_prefix_; }
  const std::string& caption_prefix() const noexcept { return caption_prefix_; }
  bool sync_on_complete() const noexcept { return sync_on_complete_; }

 protected:
  // The folder of that caption (exact) among the children; made when absent,
  // coded as this folder's code followed by the caption.
  ChannelPtr find_or_add_group(const std::string& caption, bool& created);

  std::string caption_prefix_;

 private:
  std::string code_prefix_;
  std::map<ChannelPtr, bool> visited_;
  bool sync_on_complete_;
};

// Server categories of one word ("Warrant", "Category", "IPO", ...) as
// instrument lists.
class CategoryContainerChannel : public BackendContainerChannel {
 public:
  CategoryContainerChannel(std::string code, std::string caption, std::string category_word,
                           bool sync_on_complete);

  // The word and the folder's market: "Warrant" of a Singapore folder asks
  // for Warrant.SI.
  data_module::InstrumentGroupSubscription make_request() const override;
  const std::string& category_word() const noexcept { return category_word_; }

 private:
  std::string category_word_;
};

// The results of one partner study service in one market (or in the S&P 500
// list, market text "SP500"). Every partner folder of a market hears the
// same records and keeps those of its own service; nothing is ever removed.
class PeloriaContainerChannel : public BackendContainerChannel {
 public:
  PeloriaContainerChannel(std::string code, std::string caption, std::string scan_word,
                          std::string market_prefix, bool sync_on_complete,
                          std::string market_text);

  data_module::InstrumentGroupSubscription make_request() const override;
  // Records named "<service>,<info>#<service> <group>:<result>" become the
  // result list "<group>: <result>" in the group's folder, or in this folder
  // when the group is this folder's caption.
  void on_data_updated(record_iterator first, record_iterator last, int kind) override;

  const std::string& scan_word() const noexcept { return scan_word_; }
  const std::string& market_text() const noexcept { return market_text_; }

 private:
  std::string scan_word_;
  std::string market_text_;
};

}  // namespace qv::channels
