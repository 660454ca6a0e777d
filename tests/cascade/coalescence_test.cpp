// Clusters formed at the surface by a nucleon leaving the cascade with nucleons near it.
#include "cascade/coalescence.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/cascade_fixture.hpp"

namespace velmo {
namespace {

using testing::CascadeFixture;
using testing::TargetSetup;

TEST(Coalescence, PartnersWithinReachArePoissonTails) {
  struct Case {
    double nu;
    int k;
    double p;  // 1 - sum_{j<k} nu^j e^-nu / j!, by hand
  };
  const Case cases[] = {{0.5, 0, 1.0},
                        {0.5, 1, 0.39346934},   // 1 - e^-0.5
                        {0.5, 2, 0.09020401},   // 1 - 1.5 e^-0.5
                        {2.0, 3, 0.32332358}};  // 1 - 5 e^-2
  for (const Case& c : cases)
    EXPECT_NEAR(partners_within_reach(c.nu, c.k), c.p, 1e-7) << c.nu << " " << c.k;
}

// A nucleon of the given type and kinetic energy t (inside the outer zone) at the surface, moving
// outwards, tries to form a cluster many times over.  Each cluster that leaves is charged its own
// separation energy, carries at most the energy the nucleon would have carried outside less the
// cluster's extra separation energy (the holes of its partners stay in the nucleus), and leaves
// with the momentum of its kinetic energy and mass.
TEST(Coalescence, ClustersLeaveWithTheNucleonsEnergyLessSeparationAndHoles) {
  const TargetSetup s{
      .iproj = 2,
      .t0 = 60,
      .model = PhysicsModel::improved_model(static_cast<unsigned>(ModelPart::coalescence))};
  CascadeFixture f(s);
  f.zonset();
  const ZoneModel& z = f.ctx->zone;
  const int n = z.NZONE;
  EventState& ev = f.ctx->ev;
  // QBON(1, 1, k) of the fixture: n, p, d, t, helium-3, alpha.
  const float q[7] = {0, s.qn, s.qp, s.qd, s.qt, s.qh, s.qa};
  const float cluster_mass[7] = {0, 0, 0, 1863.0f, 2794.5f, 2794.5f, 3726.0f};
  struct Case {
    int type;
    float t;
    bool forms;  // whether any cluster forms in the trials
  };
  // A nucleon far faster than the Fermi sea (1.2 GeV/c) has no partner within the coalescence
  // momenta; a slow one forms deuterons.
  const Case cases[] = {{2, 40.0f, true}, {1, 40.0f, true}, {2, 600.0f, false}};
  for (const Case& c : cases) {
    const float mass = rest_mass_c(c.type);
    const float p = std::sqrt((2.0f * mass + c.t) * c.t);
    const double t_out = c.t + z.TF(c.type, n + 1) - z.TF(c.type, n);
    int formed = 0;
    for (int i = 0; i < 20000; ++i) {
      ev = EventState{};
      ev.INTER = 1;
      Particle& lead = ev.cur;
      lead.type = c.type;
      lead.mass = mass;
      lead.z = lead.r = z.RZ(n);
      lead.pz = lead.p = p;
      lead.t = c.t;
      lead.e = mass + c.t;
      lead.zone = n;
      if (!coalesce_at_surface(*f.ctx)) {
        ASSERT_EQ(ev.TOUT, 0.0f);
        continue;
      }
      ++formed;
      ASSERT_EQ(ev.NCASD + ev.NCAST + ev.NCASH + ev.NCASA, 1);
      ASSERT_EQ(ev.NCASN + ev.NCASP, 0);
      const int k = ev.NCASD ? 3 : ev.NCAST ? 4 : ev.NCASH ? 5 : 6;
      EXPECT_FLOAT_EQ(ev.BOUT, q[k]);
      EXPECT_GT(ev.TOUT, 0.0f);
      EXPECT_LE(ev.TOUT, t_out - (q[k] - q[c.type]) + 1e-3) << k;
      const double P = std::sqrt(double(ev.PXOUT) * ev.PXOUT + double(ev.PYOUT) * ev.PYOUT +
                                 double(ev.PZOUT) * ev.PZOUT);
      EXPECT_NEAR(P, std::sqrt(ev.TOUT * (ev.TOUT + 2.0 * cluster_mass[k])), 1e-3 * P);
    }
    EXPECT_EQ(formed > 0, c.forms) << c.type << " " << c.t << ": " << formed;
  }
}

}  // namespace
}  // namespace velmo
