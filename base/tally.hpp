// The types of everything that accumulates over the events of a task or a run.
//
// Counts (events, particles, reflections, blocked collisions, histogram bins) are 64-bit integers
// and sums of real values are doubles, so that neither stops growing nor drifts on long runs (a
// single-precision count stops at 2^24 = 16,777,216; a single-precision sum of ~20 MeV per event
// loses its last digits long before that).  The physics works in single precision; a count or a
// sum becomes a single-precision real only where the value is printed or enters a formula.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velmo {

using Count = std::int64_t;  // a number of events, particles or occurrences
using Sum = double;          // a sum of real values

// The value of a count as a single-precision real of the output.
inline float real(Count n) { return static_cast<float>(n); }
// The value of a sum as a single-precision real of the output.
inline float real(Sum s) { return static_cast<float>(s); }

// ---------------------------------------------------------------------------------------------
// Tally blocks: plain structs of counts, sums and count tables that the events of a task add to.
// A block lists its fields once, in a static fields() returning Field entries (name and member);
// every pass over the tallies (reset, merge, the batch codec, the statistics, the results file)
// goes through that list, and complete_field_list<B>() proves at compile time that the list holds
// every byte of the block, so that a field added to a block and left out of its list does not
// build.

template <class Block, class Member>
struct Field {
  const char* name;
  Member Block::*member;
};

template <class Block, class Member>
Field(const char*, Member Block::*) -> Field<Block, Member>;

// A table of counts (Table1, Table2, Table3) rather than a single value.
template <class T>
concept TallyTable = requires(T t) {
  t.v.size();
};

// The block B of an object whose type is B or derived from it, const if the object is.
template <class B, class T>
auto& block_of(T& t) {
  if constexpr (std::is_const_v<T>)
    return static_cast<const B&>(t);
  else
    return static_cast<B&>(t);
}

// Calls f(name, field of o...) for every field of block B, over the objects o (each of type B or
// derived from it).
template <class B, class F, class... O>
void for_each_field(F&& f, O&... o) {
  const auto one = [&](const auto& field) { f(field.name, (block_of<B>(o).*field.member)...); };
  std::apply([&](const auto&... field) { (one(field), ...); }, B::fields());
}

template <class B>
consteval bool complete_field_list() {
  std::size_t bytes = 0;
  std::apply(
      [&](const auto&... field) {
        ((bytes += sizeof(std::remove_reference_t<decltype(std::declval<B&>().*field.member)>)),
         ...);
      },
      B::fields());
  return bytes == sizeof(B);
}

// Adds a tally of a batch to the same tally of its task.
template <class T>
void add_tally(T& into, const T& from) {
  if constexpr (TallyTable<T>) {
    for (std::size_t k = 0; k < into.v.size(); ++k) into.v[k] += from.v[k];
  } else {
    into += from;
  }
}

}  // namespace velmo
