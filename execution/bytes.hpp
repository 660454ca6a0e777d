// Values as the bytes of a message between the ranks of a job (the ranks run the same program on
// machines of the same kind, so values travel as they are in memory).
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmo {

// Appends the bytes of v.
template <class T>
void put_bytes(std::string& out, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Copies n bytes at `at` to `to` and moves past them; false (nothing read) when fewer remain.
inline bool get_bytes(std::string_view in, std::size_t& at, void* to, std::size_t n) {
  if (n > in.size() - at) return false;
  std::memcpy(to, in.data() + at, n);
  at += n;
  return true;
}

}  // namespace velmo
