// Writing and parsing wire frames: a live quote update (one partial record)
// and a 500-record instrument snapshot, each beside a yardstick that does
// the least the same frame asks for by the plainest means:
// - parsing: a scan of the frame that splits it at its marks, noting where
//   each field's mark, id and value are ("x_split" is the parse's time over
//   it; the budget is 3);
// - writing: the same marks, ids and numbers into the same layout, each
//   number the integer the wire carries written by std::to_chars and each
//   text masked byte by byte as the wire has it ("x_to_chars"; the budget
//   is 1.5).
// Both are timed in the thread's processor time. The quote update's parse
// makes no heap allocation once its blocks are warm ("allocs_per_msg", 0);
// in the snapshot each name, too long for a string to hold in itself,
// takes one, and the record list's three largest blocks one each.
#include <benchmark/benchmark.h>
#include <time.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "counting_allocator.h"

#include "lib_qv_protocol/wire/msg_parser.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace {

void add_quote_fields(qv::QVMsg::Record& record, int i) {
  std::string code = std::to_string(1000 + i);
  code += ".SI";
  record.add(30, std::move(code))
      .add(41, 12.34 + i * 0.01)
      .add(42, static_cast<long long>(1000 + i))
      .add(74, 12.33)
      .add(75, 25000LL)
      .add(76, 12.35)
      .add(77, 18000LL)
      .add(81, 1234567LL + i)
      .add(80, 15234567.5)
      .add(70, -0.05)
      .add(71, -0.4)
      .add(18, std::string("20240601093005"));
}

qv::QVDataMsg quote_update() {
  qv::QVDataMsg msg(false, false);
  msg.set_query_id(1234);
  add_quote_fields(msg.add_record(1), 0);
  return msg;
}

qv::QVDataMsg snapshot(int records) {
  qv::QVDataMsg msg(true, true);
  msg.set_query_id(1234);
  for (int i = 0; i < records; ++i) {
    qv::QVMsg::Record& record = msg.add_record(0);
    add_quote_fields(record, i);
    record.add(31, std::string("Quorvex Sample Holdings Ltd")).add(36, std::string("EQ"));
  }
  return msg;
}

// Where a field starts and ends in a frame: its mark, id and value bytes.
struct FieldSpan {
  unsigned char mark;
  unsigned char id;
  std::uint32_t begin;
  std::uint32_t end;
};

// Where the linker puts a yardstick's loop changes its speed (by up to
// half on some processors, as its jumps fall across code lines): each
// starts a code line of its own, so that builds of other code compare.
#define QV_YARDSTICK __attribute__((noinline, aligned(64)))

// The parse's yardstick: every byte looked at once, the fields' spans noted.
QV_YARDSTICK std::size_t split_at_marks(std::string_view frame, std::vector<FieldSpan>& spans) {
  spans.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(frame.data());
  const std::size_t size = frame.size();
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = bytes[i];
    if (qv::is_value_byte(byte)) continue;
    if (byte != qv::record_field_mark && byte != qv::header_field_mark) {
      if (byte == qv::record_mark) ++i;  // the record's kind byte
      continue;
    }
    if (!spans.empty()) spans.back().end = static_cast<std::uint32_t>(i);
    if (i + 1 >= size) break;
    spans.push_back({byte, bytes[i + 1], static_cast<std::uint32_t>(i + 2), 0});
    ++i;
  }
  if (!spans.empty()) spans.back().end = static_cast<std::uint32_t>(size - 1);
  return spans.size();
}

// A field as the write yardstick holds it: its wire number already chosen
// from the value and precision, or its text.
struct PlainField {
  char mark;
  char id;
  bool is_text;
  double real;        // the value of a field of precision 1..6
  long long integer;  // the value of a field of precision 0
  int precision;
  std::string text;
};

struct PlainRecord {
  char kind;
  std::vector<PlainField> fields;
};

struct PlainMsg {
  char type;
  std::vector<PlainField> header;
  std::vector<PlainRecord> records;
};

PlainField plain_field(char mark, const qv::RecordField& field) {
  PlainField plain{mark, static_cast<char>(field.id() & 0xFF), false, 0, 0, 0, {}};
  switch (field.wire().wire) {
    case qv::FieldWire::numeric:
      plain.precision = field.wire().precision;
      if (plain.precision == 0) {
        plain.integer = std::get<long long>(field.value());
      } else {
        plain.real = std::get<double>(field.value());
      }
      break;
    case qv::FieldWire::time_stamp:
      plain.integer = std::stoll(std::get<std::string>(field.value()));  // its 14 digits
      break;
    default:
      plain.is_text = true;
      plain.text = std::get<std::string>(field.value());
      break;
  }
  return plain;
}

PlainMsg plain_msg(const qv::QVMsg& msg) {
  PlainMsg plain{static_cast<char>(msg.type() & 0xFF), {}, {}};
  for (const qv::RecordField& field : msg.header()) {
    plain.header.push_back(plain_field(static_cast<char>(qv::header_field_mark), field));
  }
  for (const qv::QVMsg::Record& record : msg.records()) {
    PlainRecord& r = plain.records.emplace_back();
    r.kind = static_cast<char>('0' + record.kind());
    for (const qv::RecordField& field : record) {
      r.fields.push_back(plain_field(static_cast<char>(qv::record_field_mark), field));
    }
  }
  return plain;
}

QV_YARDSTICK char* write_plain_field(char* to, const PlainField& field) {
  *to++ = field.mark;
  *to++ = field.id;
  if (field.is_text) {
    // Masked as the wire carries texts, a masked byte that could read as a
    // mark escaped.
    for (const char c : field.text) {
      const auto masked = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ 0x10);
      if (masked <= 12) {
        *to++ = 0x0B;
        *to++ = static_cast<char>(masked | 0xC0);
      } else {
        *to++ = static_cast<char>(masked);
      }
    }
    return to;
  }
  const long long number =
      field.precision == 0 ? field.integer
                           : std::llround(field.real * qv::powers_of_ten[field.precision]);
  return std::to_chars(to, to + 24, number).ptr;
}

// The write's yardstick: the frame's layout with decimal numbers, made in a
// block on the stack and appended a block at a time.
QV_YARDSTICK void write_plain(const PlainMsg& msg, std::string& out) {
  char block[1024];
  char* at = block;
  const auto room = [&](std::size_t bytes) {
    if (static_cast<std::size_t>(block + sizeof block - at) < bytes) {
      out.append(block, static_cast<std::size_t>(at - block));
      at = block;
    }
  };
  *at++ = static_cast<char>(qv::frame_start);
  *at++ = msg.type;
  for (const PlainField& field : msg.header) {
    room(26 + 2 * field.text.size());
    at = write_plain_field(at, field);
  }
  for (const PlainRecord& record : msg.records) {
    room(2);
    *at++ = static_cast<char>(qv::record_mark);
    *at++ = record.kind;
    for (const PlainField& field : record.fields) {
      room(26 + 2 * field.text.size());
      at = write_plain_field(at, field);
    }
  }
  room(1);
  *at++ = static_cast<char>(qv::frame_end);
  out.append(block, static_cast<std::size_t>(at - block));
}

// The processor time this thread has used, in seconds: a loaded machine
// that takes the core away between two readings does not count.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int kBatch = 256;  // calls between two clock readings

// Runs `path` and `yardstick` alternately, a batch of calls each, and puts
// the ratio of their processor times in `counter`.
template <class Path, class Yardstick>
void time_against(benchmark::State& state, const char* counter, Path path, Yardstick yardstick) {
  double pathTime = 0;
  double yardstickTime = 0;
  for (auto _ : state) {
    const double t0 = thread_seconds();
    for (int i = 0; i < kBatch; ++i) path();
    const double t1 = thread_seconds();
    for (int i = 0; i < kBatch; ++i) yardstick();
    const double t2 = thread_seconds();
    pathTime += t1 - t0;
    yardstickTime += t2 - t1;
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  state.counters[counter] = pathTime / yardstickTime;
  state.counters["path_ns"] = pathTime * 1e9 / calls;
  state.counters["yardstick_ns"] = yardstickTime * 1e9 / calls;
}

void run_write(benchmark::State& state, const qv::QVMsg& msg) {
  const PlainMsg plain = plain_msg(msg);
  std::string frame;
  std::string plainFrame;
  time_against(
      state, "x_to_chars",
      [&] {
        frame.clear();
        qv::QVMsg::write(msg, frame);
        benchmark::DoNotOptimize(frame.data());
      },
      [&] {
        plainFrame.clear();
        write_plain(plain, plainFrame);
        benchmark::DoNotOptimize(plainFrame.data());
      });
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
  state.counters["decimal_bytes"] = static_cast<double>(plainFrame.size());
}

void run_parse(benchmark::State& state, const qv::QVMsg& msg) {
  std::string frame;
  qv::QVMsg::write(msg, frame);
  std::vector<FieldSpan> spans;
  spans.reserve(frame.size());
  // Warm: the first parse takes the blocks that later ones reuse.
  benchmark::DoNotOptimize(qv::QVMsg::parse(frame).get());
  const long long before = bench_alloc::allocations;
  time_against(
      state, "x_split",
      [&] {
        qv::QVMsgPtr parsed = qv::QVMsg::parse(frame);
        benchmark::DoNotOptimize(parsed.get());
      },
      [&] { benchmark::DoNotOptimize(split_at_marks(frame, spans)); });
  state.counters["allocs_per_msg"] = static_cast<double>(bench_alloc::allocations - before) /
                                     (static_cast<double>(state.iterations()) * kBatch);
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
}

void BM_WriteQuoteUpdate(benchmark::State& state) { run_write(state, quote_update()); }
void BM_ParseQuoteUpdate(benchmark::State& state) { run_parse(state, quote_update()); }
void BM_WriteSnapshot500(benchmark::State& state) { run_write(state, snapshot(500)); }
void BM_ParseSnapshot500(benchmark::State& state) { run_parse(state, snapshot(500)); }

BENCHMARK(BM_WriteQuoteUpdate);
BENCHMARK(BM_ParseQuoteUpdate);
BENCHMARK(BM_WriteSnapshot500);
BENCHMARK(BM_ParseSnapshot500);

}  // namespace

BENCHMARK_MAIN();
