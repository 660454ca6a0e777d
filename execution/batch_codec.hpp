// A batch's result as bytes, to go from one rank of a job to another.  The ranks run the same
// program on machines of the same kind: values travel as they are in memory.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

struct BatchResult;

// Appends the batch (number, lines, stop, tallies and final-state rows) to `out`.  Histograms
// travel as their non-zero bins.
void pack_batch(const BatchResult& batch, std::string& out);
// Reads a batch packed by pack_batch from `in` into `out` (whose buffers are reused); throws
// std::runtime_error when the bytes do not hold one.
void unpack_batch(std::string_view in, BatchResult& out);

}  // namespace velmo
