// What a task's preparation fills (run parameters, nuclear data, zone model) for one target and
// projectile, with the console and the main output captured and the compound nucleus' separation
// energies set by hand, ready for the zone model.  The fixtures of the layers above add what their
// routines see to the same pattern: TargetFixture<Run> for any Run made from a console stream.
#pragma once

#include <memory>
#include <ostream>
#include <sstream>

#include "base/output_files.hpp"
#include "base/params.hpp"
#include "nucdata/nucdata.hpp"
#include "nucleus/task_setup.hpp"
#include "nucleus/zone_model.hpp"
#include "nucleus/zonset.hpp"

namespace velmo::testing {

struct TargetSetup {
  int iproj = 1;
  float zt = 26, at = 56, t0 = 14;
  float ralpha = 0, ppick = 0;
  int kzalf = 100;  // no alpha clusters, no pick-up
  int kzonesc = 1;
  float qn = 11.2f, qp = 10.2f, qd = 20.0f, qt = 18.0f, qh = 19.0f, qa = 7.0f;  // QBON(1,1,K)
  PhysicsModel model;
};

// The task's data that a preparation fills, and the output files.
struct NucleusRun {
  explicit NucleusRun(std::ostream& console) : out(console) {}
  NucleusRun(const NucleusRun&) = delete;
  NucleusRun& operator=(const NucleusRun&) = delete;

  RunParams params{};
  FixedSettings fixed{};
  NucData nuc{};
  ZoneModel zone{};
  OutputFiles out;

  Printer& iout() { return out.unit(fixed.IOUT); }
  Printer& console() { return out.console(); }
  operator TaskSetup() { return TaskSetup{params, fixed, nuc, zone, out}; }
};

template <class Run>
struct TargetFixture {
  std::ostringstream console_text, ful_text;
  std::unique_ptr<Run> ctx = std::make_unique<Run>(console_text);

  explicit TargetFixture(const TargetSetup& s = {}) {
    RunParams& p = ctx->params;
    p.IPROJ = s.iproj;
    p.ZT = s.zt;
    p.AT = s.at;
    p.T0 = s.t0;
    p.RALPHA = p.RALPHA0 = s.ralpha;
    p.PPICK = s.ppick;
    p.KZALF = s.kzalf;
    p.KZONESC = s.kzonesc;
    p.IREAC = 1;
    ctx->fixed.model = s.model;
    const float q[6] = {s.qn, s.qp, s.qd, s.qt, s.qh, s.qa};
    for (int k = 1; k <= 6; ++k) ctx->nuc.QBON(1, 1, k) = q[k - 1];
    ctx->out.unit(8).attach(&ful_text);
  }
};

struct NucleusFixture : TargetFixture<NucleusRun> {
  using TargetFixture::TargetFixture;
  void zonset() { ZONSET(*ctx, ctx->params.KZONESC); }
};

}  // namespace velmo::testing
