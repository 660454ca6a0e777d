/*
 * Turns a batch's result into bytes and reads it back. Writer appends raw values, length-prefixed
 * strings and tallies to a string. Reader walks a string_view with a cursor and throws on any
 * short or inconsistent read. pack_batch writes the batch number, the captured lines, the stop's
 * kind and message, every tally in for_each_tally order, then the final-state rows. unpack_batch
 * reads them in exactly that order, so the two must stay in step.
 */
#include "execution/batch_codec.hpp"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "base/errors.hpp"
#include "event/worker_tallies.hpp"
#include "execution/batches.hpp"
#include "execution/bytes.hpp"

namespace velmo {

namespace {

// How a batch's stop travels: none, a stop of the run (its message is in the lines), or a failure.
enum StopKind : std::uint8_t { NO_STOP = 0, RUN_STOP = 1, FAILURE = 2 };

struct Writer {
  std::string& out;
  template <class T>
  void put(const T& v) {
    put_bytes(out, v);
  }
  void text(std::string_view s) {
    put(static_cast<std::uint64_t>(s.size()));
    out.append(s);
  }
  template <class T>
  void tally(const T& x) {
    // A table travels as its count of non-zero bins and then index and value pairs: bins {0, 5, 0,
    // 2} go as 2, (1, 5), (3, 2).
    if constexpr (TallyTable<T>) {
      std::uint32_t nonzero = 0;
      for (const auto& v : x.v) nonzero += v != 0;
      put(nonzero);
      for (std::uint32_t k = 0; k < x.v.size(); ++k)
        if (x.v[k] != 0) {
          put(k);
          put(x.v[k]);
        }
    } else {
      put(x);
    }
  }
};

struct Reader {
  std::string_view in;
  std::size_t at = 0;
  [[noreturn]] static void malformed() {
    throw std::runtime_error("a batch message from another rank is malformed");
  }
  void bytes(void* to, std::size_t n) {
    if (!get_bytes(in, at, to, n)) malformed();
  }
  template <class T>
  T get() {
    T v;
    bytes(&v, sizeof v);
    return v;
  }
  void text(std::string& s) {
    const auto n = get<std::uint64_t>();
    // The length is checked against the bytes still unread, so a corrupt length throws instead of
    // reading past the end.
    if (n > in.size() - at) malformed();
    s.assign(in.data() + at, n);
    at += n;
  }
  template <class T>
  void tally(T& x) {
    if constexpr (TallyTable<T>) {
      // Only non-zero bins arrive, so a reused table must be zeroed first or its old bins would
      // survive.
      x.fill(0);
      const auto nonzero = get<std::uint32_t>();
      for (std::uint32_t j = 0; j < nonzero; ++j) {
        const auto k = get<std::uint32_t>();
        if (k >= x.v.size()) malformed();
        bytes(&x.v[k], sizeof x.v[k]);
      }
    } else {
      bytes(&x, sizeof x);
    }
  }
};

static_assert(std::is_trivially_copyable_v<FinalState>);

}  // namespace

void pack_batch(const BatchResult& batch, std::string& out) {
  Writer w{out};
  w.put(static_cast<std::int32_t>(batch.batch));
  for (const std::string& t : batch.text) w.text(t);
  StopKind kind = NO_STOP;
  std::string why;
  if (batch.stop) {
    try {
      // Rethrowing recovers the exception's type; only a kind and its message travel, not the
      // exception itself.
      std::rethrow_exception(batch.stop);
    } catch (const RunStop& e) {
      kind = RUN_STOP;
      why = e.what();
    } catch (const std::exception& e) {
      kind = FAILURE;
      why = e.what();
    } catch (...) {
      kind = FAILURE;
      why = "an unknown failure inside an event";
    }
  }
  w.put(kind);
  w.text(why);
  const WorkerState& s = *batch.tallies;
  for_each_tally([&](TallyScope, const char*, const auto& x) { w.tally(x); }, s);
  w.put(static_cast<std::int32_t>(s.res.KN));
  for (int i = 1; i <= s.res.KN; ++i) w.put(s.res.MASOUT(i));
}

void unpack_batch(std::string_view in, BatchResult& out) {
  Reader r{in};
  out.batch = r.get<std::int32_t>();
  for (std::string& t : out.text) r.text(t);
  const auto kind = r.get<std::uint8_t>();
  std::string why;
  r.text(why);
  switch (kind) {
    case NO_STOP: out.stop = nullptr; break;
    // The receiver rebuilds an exception of the same kind from the message.
    case RUN_STOP: out.stop = std::make_exception_ptr(RunStop(why)); break;
    case FAILURE: out.stop = std::make_exception_ptr(std::runtime_error(why)); break;
    default: Reader::malformed();
  }
  if (!out.tallies) out.tallies = std::make_unique<WorkerState>();
  WorkerState& s = *out.tallies;
  for_each_tally([&](TallyScope, const char*, auto& x) { r.tally(x); }, s);
  const auto kn = r.get<std::int32_t>();
  // A row count larger than the remaining bytes could hold is rejected before the table grows for
  // it.
  if (kn < 0 || static_cast<std::size_t>(kn) > (in.size() - r.at) / sizeof(FinalState))
    Reader::malformed();
  while (s.res.MASOUT.rows() < kn) s.res.MASOUT.grow();
  s.res.KN = kn;
  for (int i = 1; i <= kn; ++i) r.bytes(&s.res.MASOUT(i), sizeof(FinalState));
  // Bytes left over mean the message was not one packed batch.
  if (r.at != in.size()) Reader::malformed();
}

}  // namespace velmo
