#include "cascade/residual.hpp"

#include <algorithm>

namespace velmo {

void set_recoil_grid(const RunParams& p, ResidualTables& r) {
  const float top = 9.0f * p.T0 / p.AT;
  r.DER = p.IPROJ == 3 ? 0.3f * p.T0 / 20.0f : (top + 0.2f) / 20.0f;
  for (int i = 1; i <= 20; ++i) r.ERBIN(i) = static_cast<float>(i - 1) * r.DER;
  // The last bin reaches at least one step beyond the 20th bound: the alpha grid's step does not
  // scale with 1/AT, and on heavier targets 9 T0/AT + 3 would fall below ERBIN(20).
  r.ERBIN(21) = std::max(top + 3.0f, 20.0f * r.DER);
}

}  // namespace velmo
