#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/formula/builtin_dispersion.h"
#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_value.h"

// Buckets of entry numbers for finding entries of a table by a hash in
// constant time: each bucket holds the newest entry of its hash, and each
// entry keeps (in a field of its own, `next`) the number of the one after it
// in its bucket. The buckets keep their storage from run to run.
class HashChains {
 public:
  static constexpr std::size_t kEnd = SIZE_MAX;
  // Empties the buckets.
  void Clear() { std::fill(heads_.begin(), heads_.end(), kEnd); }
  // Whether the buckets are too few for `entries` entries; then they are
  // made more and empty, and the caller links its entries again.
  bool Grow(std::size_t entries) {
    if (2 * entries <= heads_.size()) return false;
    heads_.assign(std::max<std::size_t>(16, std::bit_ceil(4 * entries)), kEnd);
    return true;
  }
  // The newest entry of the bucket of `hash`, or kEnd.
  std::size_t First(std::uint64_t hash) const {
    return heads_.empty() ? kEnd : heads_[Bucket(hash)];
  }
  void Link(std::uint64_t hash, std::size_t entry, std::size_t& next) {
    std::size_t& head = heads_[Bucket(hash)];
    next = head;
    head = entry;
  }

 private:
  std::size_t Bucket(std::uint64_t hash) const {
    // The high bits of a multiplicative mix: hashes of addresses and small
    // numbers differ in their low bits only.
    const std::uint64_t mixed = (hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> 32) & (heads_.size() - 1);
  }
  std::vector<std::size_t> heads_;
};

// The series buffers one formula keeps from run to run. A run over the same
// bar count as before takes every series, value buffer and machine stack
// from here, so repeated runs allocate nothing and touch no fresh memory.
// A series is reused only once nobody but the pool holds it: outputs the
// caller still keeps stay untouched.
//
// The built-ins reach the pool of the running formula through
// `SeriesPool::Current()`; without a running formula (a built-in called
// directly) every request is an ordinary allocation.
class SeriesPool {
 public:
  SeriesPool() = default;
  SeriesPool(const SeriesPool&) = delete;
  SeriesPool& operator=(const SeriesPool&) = delete;

  // Makes this the pool of the calling thread for its lifetime (runs nest:
  // the previous pool comes back when the scope ends), recycles every
  // series no one else holds any more and keeps no more spare buffers than
  // the last run took, so that what a built-in allocated by itself (and
  // handed back through Share) does not pile up from run to run.
  class Scope {
   public:
    explicit Scope(SeriesPool& pool);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SeriesPool* previous_;
    SeriesPool& pool_;
  };

  // The pool of the formula running on this thread; nullptr outside a run.
  static SeriesPool* Current();

  // n values in the smallest spare buffer large enough, else in a new one:
  // copies of `*fill`, or any values when `fill` is nullptr.
  std::vector<double> Take(std::size_t n, const double* fill);
  // Keeps a buffer for a later Take.
  void Give(std::vector<double>&& values);
  // The value buffers the pool keeps: the spare ones and those of its
  // series. Repeated runs of one formula over the same bars keep it level.
  std::size_t BufferCount() const { return spare_.size() + slots_.size() + tagged_.size(); }
  // The room, in values, of the buffers the pool keeps (the spare ones and
  // its series' own). Runs over fewer bars than an earlier one bring it down
  // to what they take.
  std::size_t HeldValues() const;
  // A shared series holding `result`, in a recycled slot where one is free.
  FormulaDataPtr Share(FormulaData&& result);
  // An empty series whose name, maps and lists keep the storage of one that
  // left a slot (one made like `model` where there is one), with room for
  // the model's values: copying the model into it (copy assignment)
  // allocates nothing when the two look alike.
  FormulaData TakeShell(const FormulaData& model);
  // The same without room for the values, for a caller that gives the
  // series a buffer of its own.
  FormulaData TakeBareShell(const FormulaData& model);
  // A recycled (or new) series equal to `model` but for its values, which
  // are empty and keep their capacity for the caller to fill. Slots keep
  // what they were made from, so the series of a data name comes back with
  // its attributes and costs no allocation.
  FormulaDataPtr Acquire(const FormulaData& model, int tag);

  // A script variable; names stay in the table from run to run (so that a
  // run defines them without allocating), `defined` says whether this run
  // has given it a value.
  struct Variable {
    FormulaValue value;
    bool defined = false;
  };
  using Variables = std::map<std::string, Variable, std::less<>>;

  // A call or operation answered in the running run: the same call with
  // the same operands (a series by its identity) is answered with the same
  // result. The entries keep their storage from run to run.
  struct Repeat {
    static constexpr std::size_t kMostOperands = 4;
    int opcode = 0;    // of the operation, or of a call
    std::string name;  // of a call
    std::size_t count = 0;
    FormulaValue operands[kMostOperands];
    FormulaValue result;
    int answered = 0;  // times the result was given again
    bool live = false;
    std::uint64_t hash = 0;  // of the opcode, name and operands
    std::size_t next = HashChains::kEnd;        // in RepeatChains()
    std::size_t nextOfResult = HashChains::kEnd;  // in ResultChains()
  };
  std::vector<Repeat>& Repeats() { return repeats_; }
  // The entries by their hash, and those with a series for a result by
  // that series' address.
  HashChains& RepeatChains() { return repeatChains_; }
  HashChains& ResultChains() { return resultChains_; }

  // An element-wise operation left for later (fused_elements.h): its
  // result's values are worked out with the chain it belongs to, in one
  // pass, when something reads them. The entries keep their storage from
  // run to run.
  struct Deferred {
    static constexpr std::size_t kMostOperands = 3;
    int kind = 0;
    FormulaDataPtr result;
    std::size_t count = 0;
    FormulaValue operands[kMostOperands];
    int shift = 0;   // bars, of a reference to earlier bars; n of an EMA, SMA or STD
    int weight = 0;  // m of an SMA
    int height = 1;  // of the chain of deferred operations it ends
    bool pending = false;
    bool output = false;   // an output's series: its values are written
    unsigned mark = 0;     // of the last evaluation that visited it
    std::size_t slot = 0;  // its block in that evaluation's scratch buffer
    // Where that evaluation reads each operand: a series from the block's
    // first bar on (`moves`), a fixed block, or (`from` not null) the
    // blocks of the operation under it.
    const double* input[kMostOperands] = {};
    const Deferred* from[kMostOperands] = {};
    bool moves[kMostOperands] = {};
    // Where block q of bars lies, worked out once an evaluation and cheap
    // for every block: base + (q & mask) * block bars (mask 0 a fixed
    // block, all ones a whole series, else a ring of scratch blocks), or,
    // from bar `directFrom` on where `direct` is set, direct + q * block
    // (a reference read in place from its series).
    struct Place {
      const double* base = nullptr;
      std::size_t mask = 0;
      const double* direct = nullptr;
      std::size_t directFrom = 0;
      const double* At(std::size_t q, std::size_t block) const {
        const std::size_t b = q * block;
        if (direct != nullptr && b >= directFrom) return direct + b;
        return base + (q & mask) * block;
      }
    };
    // Where it leaves block q: out + (q & outMask) * block bars.
    double* out = nullptr;
    std::size_t outMask = 0;
    Place read;                   // where its readers find its blocks
    Place in[kMostOperands];      // where it finds each operand's
    bool written = false;         // into its own series
    // Folded into its only reader, which works out its values where it
    // reads them: an IF its comparison, an ABS its difference, a MAX or MIN
    // an ABS of a difference. The reader keeps the folded record's kind in
    // `inner`, the operands' places it reads through that record in
    // `innerIn` and which of its own operands it is in `innerAt`.
    bool folded = false;
    int inner = 0;
    std::size_t innerAt = 0;
    Place innerIn[2];
    std::size_t readers = 0;      // records of this evaluation reading it
    std::size_t lag = 0;          // blocks it works behind the evaluation's steps
    ExponentialRun exponential;   // an EMA's recursion through the blocks
    SmoothedAverageRun smoothed;  // an SMA's
    VarianceRun deviation;        // a STD's window sums through the blocks
    std::size_t next = HashChains::kEnd;  // in DeferredChains()
  };
  std::vector<Deferred>& DeferredOperations() { return deferred_; }
  // The records of a run by the address of their result series.
  HashChains& DeferredChains() { return deferredChains_; }
  std::vector<std::size_t>& DeferredOrder() { return deferredOrder_; }
  // Whether runs on this pool fuse chains of element-wise operations
  // (the values are the same either way; tests compare the two).
  bool fuseElementwise = true;

  // The machine's operand stack, call arguments and variables, kept with
  // their capacity; the machine of a run empties them first.
  std::vector<FormulaValue>& Stack() { return stack_; }
  std::deque<FormulaValue>& Arguments() { return arguments_; }
  Variables& VariableTable() { return variables_; }
  // Set while a machine runs on the pool; a nested run of the same formula
  // takes a pool of its own.
  bool running = false;

 private:
  struct Slot {
    FormulaDataPtr data;
    int tag = -1;  // -1 for a built-in's result, else the model's tag
  };
  void Recycle();
  // Gives a free slot's buffer and, where it has any, its attributes back.
  void Release(FormulaData& data);
  void BeginRun();
  void EndRun();
  std::size_t BestSpare(std::size_t n) const;
  // A buffer with room for n values (a spare one where one fits), its
  // contents and size left as they are.
  std::vector<double> Room(std::size_t n);
  FormulaDataPtr FreeSlot(int tag);

  std::vector<Slot> slots_;   // built-ins' results (tag -1)
  std::vector<Slot> tagged_;  // series made from a model (Acquire)
  std::size_t nextSlot_ = 0;     // where FreeSlot looks on among slots_
  std::size_t lookAgainAt_ = 0;  // slots_ size from which it looks again
  std::size_t recycleAt_ = 0;    // shares_ from which Room recycles again
  std::vector<std::vector<double>> spare_;
  // The attributes of series that left their slots, with the run in which
  // they did; kept for this run and the next.
  struct Shell {
    FormulaData data;
    unsigned run;
  };
  std::vector<Shell> shells_;
  unsigned run_ = 0;
  std::size_t shares_ = 0;  // in the running run
  // Buffers asked for by the running and by the last finished run.
  std::size_t takes_ = 0;
  std::size_t lastTakes_ = 0;
  // The most values one buffer was asked for in the running and in the last
  // finished run.
  std::size_t largest_ = 0;
  std::size_t lastLargest_ = 0;
  std::vector<FormulaValue> stack_;
  std::vector<Repeat> repeats_;
  HashChains repeatChains_;
  HashChains resultChains_;
  std::vector<Deferred> deferred_;
  HashChains deferredChains_;
  std::vector<std::size_t> deferredOrder_;
  std::deque<FormulaValue> arguments_;
  Variables variables_;
};

// Everything but the values alike (no attribute series or objects on
// either): a copy of one into a series made like the other allocates
// nothing.
bool same_but_values(const FormulaData& a, const FormulaData& b);

// `n` values equal to `fill`, from the running formula's pool when there is
// one.
std::vector<double> pooled_values(std::size_t n, double fill);
// `n` values for the caller to overwrite, each of them.
std::vector<double> pooled_buffer(std::size_t n);
// A shared series of a result, from the running formula's pool when there
// is one.
FormulaDataPtr share_series(FormulaData&& result);
// Hands a scratch buffer back to the running formula's pool (without one it
// is freed).
void give_back(std::vector<double>&& values);

class DataProvider;
// The provider's bar series of `field` into `values`: in a formula's run a
// view of the provider's own vector where it lends one (it keeps it
// unchanged for the run), so that nothing is copied unless the series is
// changed or kept; otherwise a copy.
void read_bar_values(SeriesValues& values, DataProvider& provider, int field);
