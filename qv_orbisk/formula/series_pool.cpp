#include "qv_orbisk/formula/series_pool.h"

#include <algorithm>

#include "qv_orbisk/formula/data_provider.h"

namespace {

thread_local SeriesPool* current_pool = nullptr;

bool free_slot(const FormulaDataPtr& data) { return data.use_count() == 1; }

}  // namespace

bool same_but_values(const FormulaData& a, const FormulaData& b) {
  return a.name == b.name && a.drawKind == b.drawKind && a.isSeries == b.isSeries &&
         a.attributeSeries.empty() && b.attributeSeries.empty() && a.attributeObjects.empty() &&
         b.attributeObjects.empty() && a.sourceProvider == b.sourceProvider &&
         a.visualAttribute == b.visualAttribute;
}

SeriesPool::Scope::Scope(SeriesPool& pool) : previous_(current_pool), pool_(pool) {
  current_pool = &pool;
  pool.BeginRun();
}

SeriesPool::Scope::~Scope() {
  current_pool = previous_;
  pool_.EndRun();
}

SeriesPool* SeriesPool::Current() { return current_pool; }

void SeriesPool::Recycle() {
  for (Slot& slot : slots_) {
    if (free_slot(slot.data)) {
      Release(*slot.data);
    }
  }
  // The next recycling in this run waits for as many shares as half the
  // slots, so that a run holding most of its series spends constant time a
  // buffer on looking for dropped ones.
  recycleAt_ = shares_ + slots_.size() / 2;
}

void SeriesPool::Release(FormulaData& data) {
  Give(data.values.TakeBuffer());
  static const FormulaData plain;
  if (!same_but_values(data, plain)) {
    shells_.push_back(Shell{std::move(data), run_});  // its storage serves a later copy
    data = FormulaData();
  }
}

void SeriesPool::BeginRun() {
  ++run_;
  // Shells released before the last run went a whole run without a copy
  // taking them: they are not wanted.
  shells_.erase(std::remove_if(shells_.begin(), shells_.end(),
                               [this](const Shell& shell) { return shell.run + 1 < run_; }),
                shells_.end());
  Recycle();
  recycleAt_ = 0;
  nextSlot_ = 0;
  lookAgainAt_ = 0;
  if (spare_.size() > lastTakes_) {
    // The largest buffers serve whatever the next run asks for.
    std::sort(spare_.begin(), spare_.end(),
              [](const auto& a, const auto& b) { return a.capacity() > b.capacity(); });
    spare_.resize(lastTakes_);
  }
  // A run over many more bars (a longer history, another data cycle) would
  // otherwise lend its buffers to every later run for good: the pool would
  // keep its largest run's room until the formula goes. Room for more than
  // twice the longest series the last run asked for is given back.
  std::erase_if(spare_, [this](const std::vector<double>& buffer) {
    return buffer.capacity() > 2 * lastLargest_;
  });
  takes_ = 0;
  shares_ = 0;
  largest_ = 0;
}

void SeriesPool::EndRun() {
  lastTakes_ = takes_;
  lastLargest_ = largest_;
  // Room for every slot's buffer to come back at the next run's start, and
  // for the attributes released in two runs (each run releases its free
  // slots and one slot a share at most), so that the lists themselves never
  // grow on a rerun.
  spare_.reserve(spare_.size() + slots_.size() + tagged_.size());
  shells_.reserve(2 * (slots_.size() + tagged_.size() + shares_));
}

std::size_t SeriesPool::BestSpare(std::size_t n) const {
  std::size_t best = spare_.size();
  for (std::size_t i = 0; i < spare_.size(); ++i) {
    if (spare_[i].capacity() < n) continue;
    // None can be better than a buffer of just the room, holding n values.
    if (spare_[i].capacity() == n && spare_[i].size() >= n) return i;
    // Of two alike, the one holding n values already is resized without
    // writing a value.
    if (best == spare_.size() || spare_[i].capacity() < spare_[best].capacity() ||
        (spare_[i].capacity() == spare_[best].capacity() && spare_[best].size() < n &&
         spare_[i].size() >= n)) {
      best = i;
    }
  }
  return best;
}

std::vector<double> SeriesPool::Room(std::size_t n) {
  ++takes_;
  largest_ = std::max(largest_, n);
  std::size_t best = BestSpare(n);
  if (best == spare_.size() && shares_ >= recycleAt_) {
    Recycle();  // series dropped during this run give their buffers back
    best = BestSpare(n);
  }
  if (best == spare_.size()) {
    std::vector<double> values;
    values.reserve(n);
    return values;
  }
  std::vector<double> values = std::move(spare_[best]);
  if (best + 1 != spare_.size()) {
    spare_[best] = std::move(spare_.back());
  }
  spare_.pop_back();
  return values;
}

std::vector<double> SeriesPool::Take(std::size_t n, const double* fill) {
  std::vector<double> values = Room(n);
  if (fill != nullptr) {
    values.assign(n, *fill);
  } else {
    values.resize(n);  // what stays of the old contents is overwritten by the caller
  }
  return values;
}

void SeriesPool::Give(std::vector<double>&& values) {
  if (values.capacity() == 0) {
    return;
  }
  spare_.push_back(std::move(values));
}

std::size_t SeriesPool::HeldValues() const {
  std::size_t room = 0;
  for (const std::vector<double>& buffer : spare_) room += buffer.capacity();
  for (const std::vector<Slot>* slots : {&slots_, &tagged_}) {
    for (const Slot& slot : *slots) {
      if (!slot.data->values.IsView()) room += slot.data->values.capacity();
    }
  }
  return room;
}

FormulaDataPtr SeriesPool::FreeSlot(int tag) {
  if (tag >= 0) {
    for (Slot& slot : tagged_) {
      if (slot.tag == tag && free_slot(slot.data)) return slot.data;
    }
    return nullptr;
  }
  // From where the last look stopped, one round at most. A round that
  // finds none is not tried again until the slots have grown by half: a run
  // that holds its series (a long formula whose repeats keep every answer)
  // spends constant time a share, not a look at every slot.
  if (slots_.size() < lookAgainAt_) return nullptr;
  for (std::size_t looked = 0; looked < slots_.size(); ++looked) {
    if (nextSlot_ >= slots_.size()) nextSlot_ = 0;
    const Slot& slot = slots_[nextSlot_++];
    if (free_slot(slot.data)) return slot.data;
  }
  lookAgainAt_ = slots_.size() + slots_.size() / 2 + 1;
  return nullptr;
}

FormulaDataPtr SeriesPool::Share(FormulaData&& result) {
  ++shares_;
  FormulaDataPtr data = FreeSlot(-1);
  if (!data) {
    data = std::make_shared<FormulaData>(std::move(result));
    slots_.push_back(Slot{data, -1});
    return data;
  }
  Release(*data);
  *data = std::move(result);
  return data;
}

FormulaData SeriesPool::TakeShell(const FormulaData& model) {
  FormulaData shell = TakeBareShell(model);
  // Only the room is wanted: the copy into the shell writes every value.
  std::vector<double> room = Room(model.values.size());
  room.clear();
  shell.values = std::move(room);
  return shell;
}

FormulaData SeriesPool::TakeBareShell(const FormulaData& model) {
  FormulaData shell;
  // One made like the model takes its copy without allocating.
  const auto it = std::find_if(shells_.rbegin(), shells_.rend(),
                               [&](const Shell& s) { return same_but_values(s.data, model); });
  if (it != shells_.rend()) {
    shell = std::move(it->data);
    shells_.erase(std::next(it).base());
  }
  Give(shell.values.TakeBuffer());
  return shell;
}

FormulaDataPtr SeriesPool::Acquire(const FormulaData& model, int tag) {
  FormulaDataPtr data = FreeSlot(tag);
  if (!data) {
    data = std::make_shared<FormulaData>(model);
    data->values.clear();
    tagged_.push_back(Slot{data, tag});
    return data;
  }
  data->values.clear();
  if (!same_but_values(*data, model)) {
    // Changed in place by the script (a name, an attribute): start again.
    std::vector<double> values = data->values.TakeBuffer();
    *data = model;
    data->values = std::move(values);
    data->values.clear();
  }
  return data;
}

std::vector<double> pooled_values(std::size_t n, double fill) {
  if (SeriesPool* pool = SeriesPool::Current()) {
    return pool->Take(n, &fill);
  }
  return std::vector<double>(n, fill);
}

std::vector<double> pooled_buffer(std::size_t n) {
  if (SeriesPool* pool = SeriesPool::Current()) {
    return pool->Take(n, nullptr);
  }
  return std::vector<double>(n);
}

FormulaDataPtr share_series(FormulaData&& result) {
  if (SeriesPool* pool = SeriesPool::Current()) {
    return pool->Share(std::move(result));
  }
  return std::make_shared<FormulaData>(std::move(result));
}

void give_back(std::vector<double>&& values) {
  if (SeriesPool* pool = SeriesPool::Current()) {
    pool->Give(std::move(values));
  } else {
    values = std::vector<double>();
  }
}

void read_bar_values(SeriesValues& values, DataProvider& provider, int field) {
  if (SeriesPool::Current() != nullptr) {
    if (const std::vector<double>* lent = provider.FindSeries(field)) {
      values.View(*lent);
      return;
    }
  }
  values = provider.GetSeries(field);
}
