#include "results/graph.hpp"

#include <cmath>
#include <string>

#include "base/errors.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// 10.0 to an integer power: the float nearest to it, so that the decade of a value written as a
// power of ten (1e-13f) is that power.  Repeated multiplication in single precision lands above
// 1e-13f for 10^-13 and would put such a value in the decade below.
float power_of_ten(int n) { return static_cast<float>(std::pow(10.0, n)); }

}  // namespace

void GRAPH(Printer& iout, std::span<const float> X, std::span<const float> Y, int N, int LOGF) {
  if (N > MAXGRAPH) {
    iout.write("(1X,' SUBR GRAPH: NUMBER OF POINTS ',I6,' > ',I3)"_f, N, MAXGRAPH);
    throw RunStop("GRAPH: more than 150 points");
  }
  if (N < 1) return;

  // The value of largest magnitude, sign kept; a later value of equal magnitude replaces it.
  float ymax = Y[0];
  for (int i = 1; i < N; ++i)
    if (std::fabs(Y[i]) >= std::fabs(ymax)) ymax = Y[i];
  if (ymax == 0.0f) {
    iout.write("(1X,' SUBR GRAPH: MAXIMAL FUNCTION VALUE IS EQUAL TO ZERO')"_f);
    return;
  }

  std::vector<float> plotted(static_cast<std::size_t>(N));
  float scale;
  if (LOGF == 0) {
    iout.write("(/,3X,'Agrument    Function   ',4X,4('.........!'))"_f);
    scale = 40.0f / std::fabs(ymax);
    for (int i = 0; i < N; ++i) plotted[static_cast<std::size_t>(i)] = Y[i];
  } else {
    // Magnitudes: a spectrum is never negative, and a negative value plots as its absolute value.
    const float top_value = std::fabs(ymax);
    float ymin = 1.0e10f;
    for (int i = 0; i < N; ++i)
      if (Y[i] != 0.0f && std::fabs(Y[i]) < ymin) ymin = std::fabs(Y[i]);
    int b = -8;
    while (power_of_ten(b) < top_value) ++b;
    int a = b;
    while (power_of_ten(a) > ymin) --a;
    // Every value equal to the same power of ten: plot over the decade below it.
    if (a == b) a = b - 1;
    const float bot = power_of_ten(a), top = power_of_ten(b);
    iout.write("(1X,5X,'LOGARITHMICAL SCALE FOR FUNCTION',/,3X,23X,1P,E8.2,32X,E8.2)"_f, bot, top);
    for (int i = 0; i < N; ++i) {
      const float v = Y[i] == 0.0f ? bot : std::fabs(Y[i]);
      plotted[static_cast<std::size_t>(i)] = std::log10(v) - static_cast<float>(a);
    }
    iout.write("(/,3X,'Agrument    Function   ',4X,4('..........'))"_f);
    scale = 40.0f / static_cast<float>(b - a);
  }

  int m = 1;
  std::string bar(40, ' ');
  for (int i = 1; i <= N; ++i) {
    char tick = ' ';
    if (i == N) {
      tick = '.';
    } else if (i == 10 * m) {
      tick = '-';
      ++m;
    }
    const float p = plotted[static_cast<std::size_t>(i - 1)] * scale;
    // Positions far outside the bar area leave the line without "*".
    const int L = std::fabs(p) < 1000.0f ? static_cast<int>(p) : 0;
    for (int j = 1; j <= 40; ++j) {
      char c = tick;
      if (j == L)
        c = '*';
      else if (j == 1 || j == 40)
        c = 'I';
      else if (j == 20)
        c = '!';
      bar[static_cast<std::size_t>(j - 1)] = c;
    }
    iout.write("(G12.5,1X,1P,E12.5,5X,A40)"_f, X[static_cast<std::size_t>(i - 1)],
               Y[static_cast<std::size_t>(i - 1)], bar);
  }
}

bool STEP93(Printer& console, Printer& iout, std::span<const float> x, std::span<const float> y,
            int n, int mode, std::vector<float>& X, std::vector<float>& Y, int& m) {
  // Two spare places: the last pair of points is placed before the length is checked.
  X.assign(MAXGRAPH + 2, 0.0f);
  Y.assign(MAXGRAPH + 2, 0.0f);
  auto put = [&](int k, float xv, float yv) {
    X[static_cast<std::size_t>(k - 1)] = xv;
    Y[static_cast<std::size_t>(k - 1)] = yv;
  };
  auto xi = [&](int i) { return x[static_cast<std::size_t>(i - 1)]; };
  auto yi = [&](int i) { return y[static_cast<std::size_t>(i - 1)]; };
  put(1, xi(1), yi(1));
  int k = 2;
  for (int i = 1; i <= n - 1; ++i) {
    if (mode == 2) {
      put(k, xi(i + 1), yi(i));
      put(k + 1, xi(i + 1), yi(i + 1));
    } else {
      put(k, xi(i), yi(i + 1));
      put(k + 1, xi(i + 1), yi(i + 1));
    }
    k += 2;
    if (k > MAXGRAPH) {
      const Format& f = "(' STEP93:  Dimension of arrays exceeded.  ','    No histograms ')"_f;
      console.write(f);
      iout.write(f);
      X.resize(MAXGRAPH);
      Y.resize(MAXGRAPH);
      return false;
    }
  }
  if (mode == 2) {
    m = k - 2;
  } else {
    put(k, xi(n), 1.0e-13f);
    m = k;
  }
  X.resize(MAXGRAPH);
  Y.resize(MAXGRAPH);
  return true;
}

}  // namespace velmo
