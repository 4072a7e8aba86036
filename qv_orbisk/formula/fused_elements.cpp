#include "qv_orbisk/formula/fused_elements.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/fml_instructions.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/series_elements.h"

namespace {

namespace e = series_elements;

// Bars a block: the intermediate blocks of a chain stay in the first-level
// cache.
constexpr std::size_t kBlock = 128;
// Bars a block of a pass in which nothing lags behind (see Pass): twice the
// work a step for the same bookkeeping.
constexpr std::size_t kWideBlock = 256;
// Longer chains have their operands worked out first, so that the
// evaluation's recursion stays shallow.
constexpr int kMostHeight = 48;

// The built-ins deferred, beside the operator opcodes.
enum Kind : int { kAbs = 100, kMax, kMin, kIf, kShift, kSmoothed, kTotal, kAverage, kExponential,
                  kDeviation };

bool same_name(const std::string& name, const char* upper) {
  std::size_t i = 0;
  for (; i < name.size() && upper[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != upper[i]) return false;
  }
  return i == name.size() && upper[i] == '\0';
}

int call_kind(const std::string& name, std::size_t count) {
  if (count == 1 && same_name(name, "ABS")) return kAbs;
  if (count == 2 && same_name(name, "MAX")) return kMax;
  if (count == 2 && same_name(name, "MIN")) return kMin;
  if (count == 3 && same_name(name, "IF")) return kIf;
  if (count == 2 && same_name(name, "REF")) return kShift;
  if (count == 3 && same_name(name, "SMA")) return kSmoothed;
  if ((count == 1 || count == 2) && same_name(name, "SUM")) return kTotal;
  if (count == 2 && same_name(name, "MA")) return kAverage;
  if (count == 2 && same_name(name, "EMA")) return kExponential;
  if (count == 2 && same_name(name, "STD")) return kDeviation;
  return -1;
}

bool is_number(const FormulaValue& value) {
  return value.index() == kIntKind || value.index() == kDoubleKind;
}

// The recursions carried from block to block, a block behind what they
// read (see Pass).
bool recursion_kind(int kind) { return kind == kExponential || kind == kSmoothed; }

bool unary_kind(int kind) {
  return kind == op_inc || kind == op_dec || kind == op_neg || kind == kAbs || kind == kShift ||
         recursion_kind(kind) || kind == kDeviation;
}

bool deferred_operator(int opcode, std::size_t count) {
  if (count == 1) return opcode == op_inc || opcode == op_dec || opcode == op_neg;
  return count == 2 && ((opcode >= op_mul && opcode <= op_neq) || opcode == op_log_and ||
                        opcode == op_log_or);
}

// A block never overlaps the blocks or series it is made from.
template <class Op>
void each(const double* const* in, double* __restrict out, std::size_t m, Op op) {
  const double* __restrict a = in[0];
  for (std::size_t j = 0; j < m; ++j) out[j] = op(a[j]);
}

template <class Op>
void each2(const double* const* in, double* __restrict out, std::size_t m, Op op) {
  const double* __restrict a = in[0];
  const double* __restrict b = in[1];
  for (std::size_t j = 0; j < m; ++j) out[j] = op(a[j], b[j]);
}

// One block of one operation (not a reference, which reads its own bars).
// Built for the wider vectors where the processor has them: the same
// operations on more lanes give the same values.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void apply(int kind, const double* const* in, double* __restrict out, std::size_t m) {
  switch (kind) {
    case op_inc:
      return each(in, out, m, e::op<e::increment>);
    case op_dec:
      return each(in, out, m, e::op<e::decrement>);
    case op_neg:
      return each(in, out, m, e::op<e::negation>);
    case kAbs:
      return each(in, out, m, e::op<e::absolute>);
    case op_mul:
      return each2(in, out, m, e::op<e::product>);
    case op_div:
      return each2(in, out, m, e::op<e::quotient>);
    case op_mod:
      return each2(in, out, m, e::op<e::remainder>);
    case op_add:
      return each2(in, out, m, e::op<e::sum>);
    case op_sub:
      return each2(in, out, m, e::op<e::difference>);
    case op_cmp_less_eq:
      return each2(in, out, m, e::op<e::less_equal>);
    case op_cmp_less:
      return each2(in, out, m, e::op<e::less>);
    case op_cmp_grtr_eq:
      return each2(in, out, m, e::op<e::greater_equal>);
    case op_cmp_grtr:
      return each2(in, out, m, e::op<e::greater>);
    case op_eq:
      return each2(in, out, m, e::op<e::equal>);
    case op_neq:
      return each2(in, out, m, e::op<e::not_equal>);
    case op_log_and:
      return each2(in, out, m, e::op<e::logical_and>);
    case op_log_or:
      return each2(in, out, m, e::op<e::logical_or>);
    case kMax:
      return each2(in, out, m, e::op<e::maximum>);
    case kMin:
      return each2(in, out, m, e::op<e::minimum>);
    case kIf: {
      const double* __restrict c = in[0];
      const double* __restrict a = in[1];
      const double* __restrict b = in[2];
      for (std::size_t j = 0; j < m; ++j) out[j] = e::choice(c[j], a[j], b[j]);
      return;
    }
    default:
      return;
  }
}

bool comparison_kind(int kind) {
  return (kind >= op_cmp_less_eq && kind <= op_cmp_grtr) || kind == op_eq || kind == op_neq;
}

template <bool (*Test)(double, double)>
void choose(const double* const* in, double* __restrict out, std::size_t m) {
  const double* __restrict a = in[0];
  const double* __restrict b = in[1];
  const double* __restrict then = in[2];
  const double* __restrict otherwise = in[3];
  for (std::size_t j = 0; j < m; ++j) {
    out[j] = e::choice_of<Test>(a[j], b[j], then[j], otherwise[j]);
  }
}

// MAX or MIN of x and ABS(a - b), in[0] a, in[1] b, in[2] x, the distance
// on the side it stands in the script (the two differ where both are
// zeros of either sign).
template <double (*Bound)(double, double), bool DistanceFirst>
void bound_distance(const double* const* in, double* __restrict out, std::size_t m) {
  const double* __restrict a = in[0];
  const double* __restrict b = in[1];
  const double* __restrict x = in[2];
  for (std::size_t j = 0; j < m; ++j) {
    const double distance = e::absolute(e::difference(a[j], b[j]));
    out[j] = DistanceFirst ? Bound(distance, x[j]) : Bound(x[j], distance);
  }
}

// One block of an operation with one operand's operation folded in (see
// FusedElements::Fold): in[0] and in[1] the operands read through the
// folded record, then the reader's others in their order. The values are
// those of the records one after the other (series_elements.h).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void apply_folded(int kind, int inner, std::size_t at, const double* const* in,
                  double* __restrict out, std::size_t m) {
  if (kind == kAbs) {
    const double* __restrict a = in[0];
    const double* __restrict b = in[1];
    for (std::size_t j = 0; j < m; ++j) out[j] = e::absolute(e::difference(a[j], b[j]));
    return;
  }
  if (kind == kMax) {
    return at == 0 ? bound_distance<e::maximum, true>(in, out, m)
                   : bound_distance<e::maximum, false>(in, out, m);
  }
  if (kind == kMin) {
    return at == 0 ? bound_distance<e::minimum, true>(in, out, m)
                   : bound_distance<e::minimum, false>(in, out, m);
  }
  switch (inner) {
    case op_cmp_less_eq:
      return choose<e::is_less_equal>(in, out, m);
    case op_cmp_less:
      return choose<e::is_less>(in, out, m);
    case op_cmp_grtr_eq:
      return choose<e::is_greater_equal>(in, out, m);
    case op_cmp_grtr:
      return choose<e::is_greater>(in, out, m);
    case op_eq:
      return choose<e::is_equal>(in, out, m);
    case op_neq:
      return choose<e::is_not_equal>(in, out, m);
    default:
      return;
  }
}

// Bars [b, b + m) of x moved k bars later (NaN before bar k), as REF gives.
void shifted(const double* x, std::size_t k, std::size_t b, std::size_t m, double* out) {
  std::size_t j = 0;
  for (; j < m && b + j < k; ++j) out[j] = e::kNaN;
  if (j < m) std::memcpy(out + j, x + (b + j - k), (m - j) * sizeof(double));
}

// The recursions of one step of a pass, fed together four at a time.
template <class Run>
class Together {
 public:
  void Add(Run& run, const double* in, double* out, std::size_t bars) {
    runs_[ready_] = &run;
    in_[ready_] = in;
    out_[ready_] = out;
    bars_[ready_] = bars;
    if (++ready_ == kMost) Feed();
  }
  void Feed() {
    if (ready_ > 0) Run::FeedTogether(runs_, in_, out_, bars_, ready_);
    ready_ = 0;
  }

 private:
  static constexpr std::size_t kMost = 4;
  Run* runs_[kMost];
  const double* in_[kMost];
  double* out_[kMost];
  std::size_t bars_[kMost];
  std::size_t ready_ = 0;
};

// The sink of an evaluation that writes the root's own values.
struct NoSink {
  void operator()(const double*, std::size_t, std::size_t) const {}
};

}  // namespace

FusedElements::FusedElements(SeriesPool& pool, std::size_t bars, bool enabled)
    : pool_(pool),
      nodes_(pool.DeferredOperations()),
      order_(pool.DeferredOrder()),
      chains_(pool.DeferredChains()),
      bars_(bars),
      enabled_(enabled && bars >= 2) {
  chains_.Clear();
}

FusedElements::~FusedElements() {
  // A run cut short by an error still leaves its outputs whole.
  try {
    ResolveOutputs();
  } catch (...) {
  }
  // Nothing of this run stays referenced from the pool's records.
  for (std::size_t i = 0; i < count_; ++i) {
    SeriesPool::Deferred& node = nodes_[i];
    node.result.reset();
    for (FormulaValue& operand : node.operands) operand = 0;
    node.pending = false;
  }
}

namespace {

std::uint64_t address_hash(const FormulaData* series) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(series));
}

}  // namespace

// Each record holds its result until the run ends, so no two records of a
// run have the same result series.
SeriesPool::Deferred* FusedElements::Pending(const FormulaData* series) {
  if (series == nullptr) return nullptr;
  for (std::size_t i = chains_.First(address_hash(series)); i != HashChains::kEnd;
       i = nodes_[i].next) {
    if (nodes_[i].result.get() == series) return nodes_[i].pending ? &nodes_[i] : nullptr;
  }
  return nullptr;
}

FormulaDataPtr FusedElements::Operator(int opcode, const FormulaValue* operands,
                                       std::size_t count) {
  if (!enabled_ || !deferred_operator(opcode, count)) return nullptr;
  return Defer(opcode, operands, count, 0);
}

FormulaDataPtr FusedElements::Call(const std::string& name,
                                   const std::deque<FormulaValue>& arguments) {
  if (!enabled_) return nullptr;
  const int kind = call_kind(name, arguments.size());
  if (kind < 0) return nullptr;
  for (std::size_t k = 1; k < arguments.size(); ++k) {
    // The arguments after X read as the built-in's adaptor reads them.
    if (kind != kIf && kind != kMax && kind != kMin && !is_number(arguments[k])) return nullptr;
  }
  if (kind == kSmoothed) {
    // SMA(X, n, m): a recursion carried from block to block like an EMA's.
    const int n = to_int(arguments[1]);
    const int m = to_int(arguments[2]);
    if (!SmoothedAverageRun::Runs(bars_, n, m)) return nullptr;
    return Defer(kind, arguments, 1, n, m);
  }
  if (kind == kTotal || kind == kAverage) {
    // Streamed when X is deferred.
    const auto* x = std::get_if<FormulaDataPtr>(&arguments[0]);
    SeriesPool::Deferred* operand = x != nullptr ? Pending(x->get()) : nullptr;
    if (operand == nullptr) return nullptr;
    const int n = arguments.size() > 1 ? to_int(arguments[1]) : 0;
    if (kind == kTotal && n == 0) return Stream(*operand, RunningTotal());
    // Windows that fit the bars (others give no sums) and a block.
    if (n < 1 || static_cast<std::size_t>(n) > std::min(bars_, kBlock)) return nullptr;
    const auto window = static_cast<std::size_t>(n);
    return StreamWindow(*operand, WindowRun(window, kind == kAverage ? static_cast<double>(n) : 1.0,
                                            kind == kAverage, bars_));
  }
  if (kind == kExponential) {
    // EMA(X, n): a recursion carried from block to block, so that EMAs of
    // one chain step together and a chain under X is never written.
    const int n = to_int(arguments[1]);
    if (!ExponentialRun::Runs(bars_, n)) return nullptr;
    return Defer(kind, arguments, 1, n);
  }
  if (kind == kDeviation) {
    // STD(X, n): its window sums carried from block to block, X read in
    // place (worked out first, as a reference's).
    const int n = to_int(arguments[1]);
    if (!VarianceRun::Runs(bars_, n)) return nullptr;
    Resolve(arguments[0]);
    return Defer(kind, arguments, 1, n);
  }
  if (kind != kShift) return Defer(kind, arguments, arguments.size(), 0);
  // REF(X, k): k a number of bars, not negative (later bars go the
  // ordinary way).
  const int k = is_number(arguments[1]) ? to_int(arguments[1]) : -1;
  if (k < 0) return nullptr;
  // The reference reads bars of X across blocks: X is worked out first.
  Resolve(arguments[0]);
  return Defer(kind, arguments, 1, k);
}

template <class Operands>
FormulaDataPtr FusedElements::Defer(int kind, const Operands& operands, std::size_t count,
                                    int shift, int weight) {
  // Numbers, one-value constants and series as long as the bars; at least
  // one series, and a series wherever the operation keeps its operand's
  // length.
  bool anySeries = false;
  bool flag = false;  // the result's series flag as the operation sets it
  int height = 1;
  for (std::size_t k = 0; k < count; ++k) {
    const FormulaValue& value = operands[k];
    if (value.index() == kIntKind || value.index() == kDoubleKind) continue;
    const FormulaDataPtr* series = std::get_if<FormulaDataPtr>(&value);
    if (series == nullptr || !*series) return nullptr;
    const FormulaData& s = **series;
    const std::size_t size = std::as_const(s).values.size();
    if (!s.isSeries && size == 1) continue;
    if (size != bars_) return nullptr;
    anySeries = true;
    flag |= s.isSeries;
    if (const SeriesPool::Deferred* child = Pending(&s)) height = std::max(height, child->height + 1);
  }
  if (!anySeries) return nullptr;
  if (unary_kind(kind)) {
    const FormulaDataPtr* series = std::get_if<FormulaDataPtr>(&operands[0]);
    if (series == nullptr || std::as_const(**series).values.size() != bars_) return nullptr;
  }
  FormulaData result;
  if (kind == kShift) {
    // REF's result is a copy of X moved: its name and attributes too.
    const FormulaData& x = *std::get<FormulaDataPtr>(operands[0]);
    if (!x.attributeSeries.empty() || !x.visualAttribute.barColors1.empty() ||
        !x.visualAttribute.barColors2.empty()) {
      return nullptr;
    }
    FormulaData plain;
    plain.isSeries = x.isSeries;
    if (x.values.IsView()) {
      // A data name: its attributes copied into a shell kept from the runs
      // before, the values (a view) replaced.
      result = pool_.TakeBareShell(x);
      result = x;
    } else if (!same_but_values(x, plain)) {
      return nullptr;
    }
    result.isSeries = x.isSeries;
  } else {
    result.isSeries = kind == kIf || recursion_kind(kind) || kind == kDeviation || flag;
  }
  if (height > kMostHeight) {
    for (std::size_t k = 0; k < count; ++k) Resolve(operands[k]);
    height = 1;
  }
  result.values = pooled_buffer(bars_);
  if (count_ == nodes_.size()) nodes_.emplace_back();
  SeriesPool::Deferred& node = nodes_[count_++];
  node.kind = kind;
  node.count = count;
  for (std::size_t k = 0; k < count; ++k) node.operands[k] = operands[k];
  node.shift = shift;
  node.weight = weight;
  node.height = height;
  node.pending = true;
  node.mark = 0;  // evaluations of this run count from 1
  node.result = share_series(std::move(result));
  if (chains_.Grow(count_)) {
    for (std::size_t i = 0; i < count_; ++i) {
      chains_.Link(address_hash(nodes_[i].result.get()), i, nodes_[i].next);
    }
  } else {
    chains_.Link(address_hash(node.result.get()), count_ - 1, node.next);
  }
  return node.result;
}

void FusedElements::Resolve(const FormulaValue& value) {
  const FormulaDataPtr* series = std::get_if<FormulaDataPtr>(&value);
  if (series == nullptr) return;
  if (SeriesPool::Deferred* node = Pending(series->get())) {
    Evaluate(*node, static_cast<NoSink*>(nullptr));
  }
}

void FusedElements::KeepOutput(const FormulaValue& value) {
  const FormulaDataPtr* series = std::get_if<FormulaDataPtr>(&value);
  if (series == nullptr) return;
  if (SeriesPool::Deferred* node = Pending(series->get())) node->output = true;
}

void FusedElements::ResolveOutputs() {
  ++mark_;
  order_.clear();
  for (std::size_t i = 0; i < count_; ++i) {
    if (nodes_[i].pending && nodes_[i].output && nodes_[i].mark != mark_) Collect(i);
  }
  if (!order_.empty()) Pass(nullptr, static_cast<NoSink*>(nullptr));
}

template <class Run>
FormulaDataPtr FusedElements::Stream(SeriesPool::Deferred& operand, Run run) {
  FormulaData result(pooled_buffer(bars_));
  double* out = result.values.data();
  auto sink = [&](const double* values, std::size_t first, std::size_t count) {
    run.Feed(values, count, out + first);
  };
  Evaluate(operand, &sink);
  return share_series(std::move(result));
}

FormulaDataPtr FusedElements::StreamWindow(SeriesPool::Deferred& operand, WindowRun run) {
  FormulaData result(pooled_buffer(bars_));
  double* out = result.values.data();
  // The window's bars before each block, then the block: the run reads a
  // leaving bar up to a window back.
  const std::size_t window = run.Window();
  std::vector<double> staging = pooled_buffer(window + kWideBlock);
  auto sink = [&](const double* values, std::size_t first, std::size_t count) {
    std::copy(values, values + count, staging.begin() + static_cast<std::ptrdiff_t>(window));
    run.Feed(staging.data(), static_cast<std::ptrdiff_t>(first) - static_cast<std::ptrdiff_t>(window),
             count, out + first);
    std::copy(staging.begin() + static_cast<std::ptrdiff_t>(count),
              staging.begin() + static_cast<std::ptrdiff_t>(count + window), staging.begin());
  };
  Evaluate(operand, &sink);
  give_back(std::move(staging));
  return share_series(std::move(result));
}

void FusedElements::Fold(SeriesPool::Deferred& node) {
  // An IF's condition, an ABS's operand or a MAX's or MIN's ABS of a
  // difference (itself folded) that nothing else of the pass reads and
  // nothing keeps: its block would be written only to be read once, right
  // after.
  const auto only_read_here = [&](std::size_t k) -> SeriesPool::Deferred* {
    if (k >= node.count || node.from[k] == nullptr) return nullptr;
    SeriesPool::Deferred* operand = &nodes_[static_cast<std::size_t>(node.from[k] - nodes_.data())];
    return operand->readers == 1 && !operand->written ? operand : nullptr;
  };
  const auto distance = [](const SeriesPool::Deferred* operand) {
    return operand != nullptr && operand->kind == kAbs && operand->inner == op_sub;
  };
  SeriesPool::Deferred* operand = nullptr;
  std::size_t at = 0;
  if (node.kind == kMax || node.kind == kMin) {
    // TR's MAX(x, ABS(a - b)): the distance on either side.
    for (const std::size_t k : {std::size_t{1}, std::size_t{0}}) {
      if (distance(only_read_here(k))) {
        operand = only_read_here(k);
        at = k;
        break;
      }
    }
    if (operand == nullptr) return;
    operand->folded = true;
    node.inner = kAbs;
    node.innerAt = at;
    node.innerIn[0] = operand->innerIn[0];
    node.innerIn[1] = operand->innerIn[1];
    return;
  }
  operand = only_read_here(0);
  if (operand == nullptr || operand->count != 2) return;
  const bool folds = (node.kind == kIf && comparison_kind(operand->kind)) ||
                     (node.kind == kAbs && operand->kind == op_sub);
  if (!folds) return;
  // The operand's operands are read at the reader's block, which may lag
  // behind the operand's: their blocks stay in their rings for the
  // evaluation's deepest lag.
  operand->folded = true;
  node.inner = operand->kind;
  node.innerAt = 0;
  node.innerIn[0] = operand->in[0];
  node.innerIn[1] = operand->in[1];
}

void FusedElements::Collect(std::size_t index) {
  SeriesPool::Deferred& node = nodes_[index];
  node.mark = mark_;
  for (std::size_t k = 0; k < node.count; ++k) {
    const FormulaDataPtr* series = std::get_if<FormulaDataPtr>(&node.operands[k]);
    if (series == nullptr) continue;
    SeriesPool::Deferred* child = Pending(series->get());
    if (child != nullptr && child->mark != mark_) {
      Collect(static_cast<std::size_t>(child - nodes_.data()));
    }
  }
  order_.push_back(index);
}

template <class Sink>
void FusedElements::Evaluate(SeriesPool::Deferred& root, Sink* sink) {
  ++mark_;
  order_.clear();
  Collect(static_cast<std::size_t>(&root - nodes_.data()));
  Pass(&root, sink);
}

template <class Sink>
void FusedElements::Pass(const SeriesPool::Deferred* root, Sink* sink) {
  // Written into their own series: the root without a sink, the outputs
  // and, in a pass before the run's end, the EMAs, SMAs and STDs, which
  // later readers would otherwise work out again.
  const auto writes = [&](const SeriesPool::Deferred& node) {
    return node.output || (&node == root && sink == nullptr) ||
           ((recursion_kind(node.kind) || node.kind == kDeviation) && root != nullptr);
  };
  // The lags: an EMA or SMA works on a block one step after the latest
  // block of the operations it reads, so that in each step every one reads
  // blocks of earlier steps and all of them step together in one loop. A
  // record not written keeps its last `depth` blocks for readers that lag
  // behind it.
  std::size_t most = 0;
  bool recursions = false;
  for (const std::size_t index : order_) {
    SeriesPool::Deferred& node = nodes_[index];
    recursions |= recursion_kind(node.kind);
    node.lag = 0;
    node.readers = 0;
    node.folded = false;
    node.inner = 0;
    node.innerAt = 0;
    for (std::size_t k = 0; k < node.count; ++k) {
      const auto* series = std::get_if<FormulaDataPtr>(&node.operands[k]);
      node.from[k] = series != nullptr ? Pending(series->get()) : nullptr;
      if (node.from[k] != nullptr) {
        ++nodes_[static_cast<std::size_t>(node.from[k] - nodes_.data())].readers;
        node.lag = std::max(node.lag, node.from[k]->lag + (recursion_kind(node.kind) ? 1 : 0));
      }
    }
    most = std::max(most, node.lag);
  }
  // A power of two, so that finding a block in the ring is a mask.
  const std::size_t depth = std::bit_ceil(most + 1);
  // The blocks of each operation under the root and one for each number
  // operand (filled once with the number).
  std::size_t blocks = 0;
  std::size_t numbers = 0;
  for (const std::size_t index : order_) {
    SeriesPool::Deferred& node = nodes_[index];
    if (!writes(node)) {
      node.slot = blocks;
      blocks += depth;
    }
    for (std::size_t k = 0; k < node.count; ++k) {
      const FormulaValue& operand = node.operands[k];
      const auto* series = std::get_if<FormulaDataPtr>(&operand);
      if (series == nullptr || std::as_const(**series).values.size() == 1) ++numbers;
    }
  }
  // The numbers' blocks follow those of the operations.
  std::size_t constants = blocks;
  blocks += numbers;
  // Where nothing lags behind, every operation works on the step's block
  // and each keeps one: longer blocks spread the bookkeeping of each step
  // over more bars, and all of them still stay in the first-level cache.
  const std::size_t block = most == 0 ? kWideBlock : kBlock;
  std::vector<double> scratch = pooled_buffer(blocks * block);
  // Where each operation leaves its blocks and its readers find them (the
  // records come after those they read).
  for (const std::size_t index : order_) {
    SeriesPool::Deferred& node = nodes_[index];
    node.written = writes(node);
    node.out = node.written ? node.result->values.data() : scratch.data() + node.slot * block;
    node.outMask = node.written ? ~std::size_t{0} : depth - 1;
    node.read = {node.out, node.outMask};
    if (node.kind == kExponential) node.exponential = ExponentialRun(node.shift);
    if (node.kind == kSmoothed) node.smoothed = SmoothedAverageRun(node.shift, node.weight);
    for (std::size_t k = 0; k < node.count; ++k) {
      const FormulaValue& operand = node.operands[k];
      const auto* series = std::get_if<FormulaDataPtr>(&operand);
      const FormulaData* s = series != nullptr ? series->get() : nullptr;
      node.moves[k] = false;
      if (node.from[k] != nullptr) {
        node.in[k] = node.from[k]->read;
        continue;
      }
      if (s != nullptr && std::as_const(*s).values.size() != 1) {
        node.input[k] = std::as_const(*s).values.data();
        node.moves[k] = true;
        node.in[k] = {node.input[k], ~std::size_t{0}};
        continue;
      }
      const double number = s != nullptr ? std::as_const(*s).values.front() : to_double(operand);
      double* fixed = scratch.data() + (constants++) * block;
      std::fill(fixed, fixed + block, number);
      node.input[k] = fixed;
      node.in[k] = {fixed, 0};
    }
    Fold(node);
    if (node.kind == kDeviation) node.deviation.Start(node.input[0], bars_, node.shift, true);
    if (node.kind == kShift && !node.written) {
      // A reference not written is read in place from its k-th bar on.
      const auto k = static_cast<std::size_t>(node.shift);
      node.read.direct = node.input[0] - k;
      node.read.directFrom = k;
    }
  }
  const auto bars_of = [this, block](std::size_t q) { return std::min(block, bars_ - q * block); };
  // With a sink the root's values stay unwritten, the root still waiting
  // for a reader of its own.
  const std::size_t count = (bars_ + block - 1) / block;
  for (std::size_t t = 0; t < count + most; ++t) {
    // The block an operation works on in this step, if any.
    const auto block_of = [&](const SeriesPool::Deferred& node, std::size_t& q) {
      if (t < node.lag || t - node.lag >= count) return false;
      q = t - node.lag;
      return true;
    };
    // The recursions first, all EMAs in one loop and all SMAs in another.
    if (recursions) {
      Together<ExponentialRun> exponentials;
      Together<SmoothedAverageRun> smoothed;
      for (const std::size_t index : order_) {
        SeriesPool::Deferred& node = nodes_[index];
        std::size_t q = 0;
        if (!recursion_kind(node.kind) || !block_of(node, q)) continue;
        const double* in = node.in[0].At(q, block);
        double* out = node.out + (q & node.outMask) * block;
        if (node.kind == kExponential) {
          exponentials.Add(node.exponential, in, out, bars_of(q));
        } else {
          smoothed.Add(node.smoothed, in, out, bars_of(q));
        }
      }
      exponentials.Feed();
      smoothed.Feed();
    }
    for (const std::size_t index : order_) {
      SeriesPool::Deferred& node = nodes_[index];
      std::size_t q = 0;
      if (recursion_kind(node.kind) || node.folded || !block_of(node, q)) continue;
      const std::size_t b = q * block;
      const std::size_t m = bars_of(q);
      double* out = node.out + (q & node.outMask) * block;
      if (node.kind == kDeviation) {
        node.deviation.Advance(b + m, out);
        continue;
      }
      if (node.kind == kShift) {
        const auto k = static_cast<std::size_t>(node.shift);
        if (b < k || node.written) shifted(node.input[0], k, b, m, out);
        continue;
      }
      if (node.inner != 0) {
        const double* from[SeriesPool::Deferred::kMostOperands + 1] = {};
        from[0] = node.innerIn[0].At(q, block);
        from[1] = node.innerIn[1].At(q, block);
        std::size_t next = 2;
        for (std::size_t k = 0; k < node.count; ++k) {
          if (k != node.innerAt) from[next++] = node.in[k].At(q, block);
        }
        apply_folded(node.kind, node.inner, node.innerAt, from, out, m);
        continue;
      }
      const double* from[SeriesPool::Deferred::kMostOperands] = {};
      for (std::size_t k = 0; k < node.count; ++k) from[k] = node.in[k].At(q, block);
      apply(node.kind, from, out, m);
    }
    std::size_t q = 0;
    if (sink != nullptr && block_of(*root, q))
      (*sink)(root->read.At(q, block), q * block, bars_of(q));
  }
  give_back(std::move(scratch));
  for (const std::size_t index : order_) {
    SeriesPool::Deferred& node = nodes_[index];
    if (node.written) node.pending = false;
  }
}
