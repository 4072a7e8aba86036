#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/formula_value.h"
#include "qv_orbisk/formula/series_pool.h"

// Chains of element-wise operations worked out in one pass. A run over
// many bars is bound by memory: each operator or ABS, MAX, MIN, IF, REF
// writing a whole series that the next one reads again costs a trip through
// the caches per operation. Here such an operation only records itself and
// hands out its result series, sized but not yet filled; when something
// reads the values (a call of another built-in, an operator that is not
// deferred, the run's end for an output), the tree of deferred operations
// under it is evaluated block by block of bars, the intermediate values
// staying in a small scratch buffer, and only the series asked for (and
// the outputs met) are written. The element functions are those of
// series_elements.h, so the values are the same bit for bit as the
// operations one at a time give.
//
// EMA, SMA and STD join the pass too, their recursions and window sums
// carried from block to block by the runs of builtin_moving.h and
// builtin_dispersion.h that the whole-series forms use. An EMA or SMA works
// a block behind the operations it reads, so that in each step of the pass
// all of them read finished blocks and step together in one loop, their
// latencies overlapping.
//
// Only operations over series as long as the bars (and numbers) are
// deferred (and streamed): anything else goes the ordinary way. One object serves one run
// of a formula; its records live in the formula's pool.
class FusedElements {
 public:
  // `enabled` false defers nothing.
  FusedElements(SeriesPool& pool, std::size_t bars, bool enabled);
  ~FusedElements();
  FusedElements(const FusedElements&) = delete;
  FusedElements& operator=(const FusedElements&) = delete;

  // The deferred result of an operator on its operands, or nullptr where the
  // operator goes the ordinary way.
  FormulaDataPtr Operator(int opcode, const FormulaValue* operands, std::size_t count);
  // The same for a call of a built-in (arguments in parameter order). MA
  // and SUM of a deferred series are worked out here at once, fed block by
  // block from the chain, whose own values are never written.
  FormulaDataPtr Call(const std::string& name, const std::deque<FormulaValue>& arguments);
  // Works out the values of a deferred series; nothing for any other value.
  void Resolve(const FormulaValue& value);
  // Marks a deferred series as an output of the run: its values are worked
  // out with whatever chain reads it next, or by ResolveOutputs, all
  // outputs still waiting in one pass.
  void KeepOutput(const FormulaValue& value);
  void ResolveOutputs();

 private:
  template <class Operands>
  FormulaDataPtr Defer(int kind, const Operands& operands, std::size_t count, int shift,
                       int weight = 0);
  // The record whose result is `series` and still waits; nullptr otherwise.
  SeriesPool::Deferred* Pending(const FormulaData* series);
  // Works out the root's chain block by block: into the root's values, or
  // (with a sink) handing each block of the root's values to
  // sink(values, first bar, bars).
  template <class Sink>
  void Evaluate(SeriesPool::Deferred& root, Sink* sink);
  // The pass itself, over the records of order_ (roots last): `root` the
  // record whose values are asked for (nullptr for the outputs' pass).
  template <class Sink>
  void Pass(const SeriesPool::Deferred* root, Sink* sink);
  template <class Run>
  FormulaDataPtr Stream(SeriesPool::Deferred& operand, Run run);
  FormulaDataPtr StreamWindow(SeriesPool::Deferred& operand, WindowRun run);
  void Collect(std::size_t node);
  // Lets `node` work out its operand's values itself where that operand is
  // read by it alone and written nowhere (see Deferred::folded).
  void Fold(SeriesPool::Deferred& node);

  SeriesPool& pool_;
  std::vector<SeriesPool::Deferred>& nodes_;
  std::vector<std::size_t>& order_;
  HashChains& chains_;
  std::size_t count_ = 0;
  std::size_t bars_;
  bool enabled_;
  unsigned mark_ = 0;
};
