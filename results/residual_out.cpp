/*
 * Writes three summaries of a task's residual tables, reading them only. LIBOUT lists production
 * cross-sections on unit 12, by falling Z and A, in groups of eight. SELOUT scales the
 * selected-reaction counts by the chosen nonelastic cross-section per event. MULOUT gives
 * event-weighted shares of precompound neutrons and protons among all emitted ones.
 */
#include "results/residual_out.hpp"

#include <algorithm>
#include <vector>

#include "base/particles.hpp"
#include "results/report.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {}  // namespace

void LIBOUT(const TaskReport& ctx, const NonelasticSet& CS, Count N) {
  const RunParams& p = ctx.params;
  const ResidualTables& r = ctx.res;
  Printer& lib = ctx.out.unit(12);
  const float s = 1000.0f * CS(p.ICSNON);
  // Millibarn per interacting event; with N = 0 every yield prints as 0.
  const float f = N > 0 ? s / real(N) : 0.0f;
  // The +0.01 keeps a charge or mass stored just below a whole number, such as 25.9999, from
  // truncating to 25.
  const int zt = static_cast<int>(p.ZT + 0.01f), at = static_cast<int>(p.AT + 0.01f);
  // Compound nucleus, limited to the extent of the yield table.
  const int zc = std::min(zt + charge_s(p.IPROJ), 100);
  const int ac = std::min(at + mass_number_s(p.IPROJ), 250);

  auto isotopes = [&](int z) {
    int n = 0;
    for (int a = 1; a <= ac; ++a)
      if (r.YRES(z, a) > 0) ++n;
    return n;
  };
  // ne, the number of elements with at least one positive yield, equals the count of element
  // blocks written below.
  int ne = 0;
  for (int z = 1; z <= zc; ++z)
    if (isotopes(z) > 0) ++ne;

  lib.line("1" + std::string(79, '*'));
  lib.write("(I3,I4,F8.1,' MEV',A8,F9.1,A1,'   (',I2,'Z)',3X,'   VELMO',I7)"_f, zt, at, p.T0,
            name_s(p.IPROJ), s, csnon_code(p.ICSNON), ne, N);

  std::vector<int> masses;
  std::vector<float> values;
  // Each group is one line of mass numbers and one line of up to eight values; an element with 10
  // isotopes gives groups of 8 and 2.
  auto flush_group = [&]() {
    if (masses.empty()) return;
    // The mass numbers in the columns of (4X,I3,7(7X,I3)); a short group ends after its last field.
    std::string line(4, ' ');
    for (std::size_t i = 0; i < masses.size(); ++i) {
      if (i > 0) line.append(7, ' ');
      std::string field = format_records("(I3)"_f, masses[i]);
      field.pop_back();
      line += field;
    }
    lib.line(line);
    lib.write("(8E10.3)"_f, std::span<const float>(values));
    masses.clear();
    values.clear();
  };
  for (int z = zc; z >= 1; --z) {
    const int n = isotopes(z);
    if (n == 0) continue;
    lib.write("(I3,'      (',I3,'A)')"_f, z, n);
    for (int a = ac; a >= 1; --a) {
      // Every isotope the line above counts is listed, however small its cross-section (a reader
      // takes that many entries; a run of many events has yields far below 0.0001 mb).
      if (r.YRES(z, a) <= 0) continue;
      masses.push_back(a);
      values.push_back(real(r.YRES(z, a)) * f);
      if (masses.size() == 8) flush_group();
    }
    flush_group();
  }
}

void SELOUT(const TaskReport& ctx, const NonelasticSet& CS, Count N) {
  const RunParams& p = ctx.params;
  const float cs = CS(p.ICSNON);
  // Any projectile code other than 2 or 3 is labelled as a neutron.
  const char letter = p.IPROJ == 2 ? 'P' : p.IPROJ == 3 ? 'A' : 'N';
  const std::string let(1, letter);
  auto write_on = [&](Printer& out) {
    out.write("('Cross-section for selected reactions (CSnon:',A8,')')"_f, csnon_name(p.ICSNON));
    // For example, 50 selected events out of N = 10000 with a nonelastic cross-section of 1.2 b
    // give 50 × 1000 × 1.2 / 10000 = 6 mb.
    for (int r = 1; r <= p.NSEL; ++r) {
      // Without events every count is 0, and so is the cross-section.
      const float sigma = N > 0 ? real(ctx.res.NSELCT(r)) * 1000.0f * cs / real(N) : 0.0f;
      if (p.ISEL == 2)
        out.write("('( ',A1,',',I2,'n',I2,'p',I2,'a )',G12.5,' mb','   Residual  ',F6.1,F7.1)"_f,
                  let, p.NSELN(r), p.NSELP(r), p.NSELA(r), sigma, p.ZSEL(r), p.ASEL(r));
      else
        out.write("('( ',A1,',',I2,'n',I2,'p',I2,'a )',G12.5,' mb')"_f, let, p.NSELN(r), p.NSELP(r),
                  p.NSELA(r), sigma);
    }
  };
  write_on(ctx.iout());
  if (ctx.fixed.IOUT2 != 0) write_on(ctx.iout2());
}

void MULOUT(const TaskReport& ctx) {
  const ResidualTables& r = ctx.res;
  // Shares of neutrons (kind 1) and protons (kind 2).
  float share[2][3] = {};
  for (int kind = 1; kind <= 2; ++kind) {
    Count s = 0, s1 = 0, s2 = 0, s3 = 0;
    // Each final-state row counts NEV times: s sums every emitted particle of the kind, s1 the
    // precompound ones, s2 and s3 those beyond the first and the second in an event.
    for (int k = 1; k <= r.KN; ++k) {
      const FinalState& row = r.MASOUT(k);
      const Count w = row.NEV;
      const Count q = kind == 1 ? row.NCN : row.NCP;
      s += (kind == 1 ? row.NTN : row.NTP) * w;
      s1 += q * w;
      if (q >= 2) s2 += (q - 1) * w;
      if (q >= 3) s3 += (q - 2) * w;
    }
    if (s > 0) {
      // One row with NEV = 4, three precompound and five total neutrons gives s = 20, s1 = 12, s2
      // = 8, s3 = 4, so 60, 40 and 20 %.
      share[kind - 1][0] = 100.0f * real(s1) / real(s);
      share[kind - 1][1] = 100.0f * real(s2) / real(s);
      share[kind - 1][2] = 100.0f * real(s3) / real(s);
    }
  }
  auto write_on = [&](Printer& out) {
    out.write(
        "('Multiplicity of precompound particles of this type ','to',/,16X,'all partiles of this type in %',/,15X,'TOTAL',14X,'>2',14X,'>3')"_f);
    for (int kind = 1; kind <= 2; ++kind)
      out.write("(1X,A8,3G16.2)"_f, multiplicity_label(kind), share[kind - 1][0],
                share[kind - 1][1], share[kind - 1][2]);
  };
  if (ctx.fixed.IOUT2 != 0) write_on(ctx.iout2());
  write_on(ctx.iout());
}

}  // namespace velmo
