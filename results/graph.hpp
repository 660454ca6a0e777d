// Line-printer graphs of a function given at up to 150 points (GRAPH), and the step curve of a
// histogram (STEP93) that the spectra tables and their plots use.
#pragma once

#include <span>
#include <vector>

#include "base/printer.hpp"

namespace velmo {

inline constexpr int MAXGRAPH = 150;  // points of a graph or of a step curve

// Plots Y(1..N) against X(1..N) on `iout`: linear scale when LOGF = 0, else logarithmic.  N above
// 150 writes its message on `iout` and stops the run; an all-zero Y gives one notice line.  In the
// logarithmic scale the values are plotted by magnitude, and a range inside one power of ten is
// widened to the decade below it.
void GRAPH(Printer& iout, std::span<const float> X, std::span<const float> Y, int N, int LOGF);

// The step curve (X, Y) of the n values (x, y).  Mode 2: y(i) is the value of the interval from
// x(i) to x(i+1) (angular distributions); any other mode: y(i+1) is (energy spectra), and the
// curve ends at x(n) with the value 1e-13.  m receives the length of the curve.  A curve longer
// than 150 points writes its message on `console` and `iout`, leaves m unchanged and returns
// false.
bool STEP93(Printer& console, Printer& iout, std::span<const float> x, std::span<const float> y,
            int n, int mode, std::vector<float>& X, std::vector<float>& Y, int& m);

}  // namespace velmo
