/*
 * Reads the secondary's times and values in the main provider's cycle and merges them onto the
 * main bar times in one forward pass, with NaN for a bar that finds no match. The factory
 * constructs first and attaches afterwards. The destructor undoes both ties, handing the secondary
 * to its data source, if it has one, before detaching.
 */
#include "qv_orbisk/chart/data/sync_data_provider.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "qv_orbisk/chart/data/data_source.h"

SyncDataProvider::SyncDataProvider(std::shared_ptr<DataProvider> secondary,
                                   std::shared_ptr<DataProvider> main)
    : secondary_(std::move(secondary)), main_(std::move(main)) {
  if (!secondary_ || !main_) throw std::invalid_argument("a synchronised provider needs both providers");
}

SyncDataProvider::~SyncDataProvider() {
  if (std::shared_ptr<DataSource> source = secondary_->GetDataSource()) {
    source->ReleaseDataProvider(secondary_, true);
  }
  secondary_->detach(this);
}

std::shared_ptr<SyncDataProvider> make_sync_data_provider(std::shared_ptr<DataProvider> secondary,
                                                          std::shared_ptr<DataProvider> main) {
  // Copied, not moved, because the attach below still needs the pointer.
  auto sync = std::make_shared<SyncDataProvider>(secondary, std::move(main));
  secondary->attach(sync.get());
  return sync;
}

std::vector<double> SyncDataProvider::GetSeries(int fieldId) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> mainTimes = main_->GetSeries(kBarTime);
  // The secondary is read in the main provider's cycle without being switched
  // to it: the data source shares one provider per code, and the other charts
  // of that code keep their own cycles.
  const DataCycle cycle = main_->GetDataCycle();
  const std::vector<double> times = secondary_->GetSeriesForCycle(cycle, kBarTime);
  const std::vector<double> values = secondary_->GetSeriesForCycle(cycle, fieldId);
  std::vector<double> out;
  out.reserve(mainTimes.size());
  // The index never steps back, so both time axes must ascend. A match leaves it in place, and the
  // next main bar steps past it.
  std::size_t i = 0;
  for (const double b : mainTimes) {
    double v = kNaN;
    while (i < times.size()) {
      if (std::fabs(b - times[i]) < 1e-7) {
        // The values may be shorter than the times, even empty.
        v = i < values.size() ? values[i] : kNaN;
        break;
      }
      if (times[i] > b) break;
      ++i;
    }
    out.push_back(v);
  }
  return out;
}
