#include "results/residual_out.hpp"

#include <gtest/gtest.h>

#include <string>

#include "results/output_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::OutputFixture;

NonelasticSet barns(float b1, float b2 = 0, float b3 = 0, float b4 = 0) {
  NonelasticSet cs;
  cs(1) = b1;
  cs(2) = b2;
  cs(3) = b3;
  cs(4) = b4;
  return cs;
}

TEST(Libout, GroupsOfEightAndEveryIsotopeCounted) {
  OutputFixture f;
  auto& y = f.ctx->res.YRES;
  // 10 mb over 1e6 events: 1e-5 mb per event.  Iron: nine isotopes 57..49 of 1000 events each.
  // Manganese: one event, 1e-5 mb, counted as an isotope and listed (a block that counts an
  // isotope and lists none would have a reader take the next element's line for its masses).
  // Chromium: nothing, no line at all.
  for (int a = 49; a <= 57; ++a) y(26, a) = 1000;
  y(25, 55) = 1;
  LIBOUT(*f.ctx, barns(0.01f, 2.0f), 1000000);
  EXPECT_EQ(f.text(12),
            "1*******************************************************************************\n"
            " 26  56    14.0 MEV NEUTRON     10.0B   ( 2Z)      VELMO1000000\n"
            " 26      (  9A)\n"
            "     57        56        55        54        53        52        51        50\n"
            " 0.100E-01 0.100E-01 0.100E-01 0.100E-01 0.100E-01 0.100E-01 0.100E-01 0.100E-01\n"
            "     49\n"
            " 0.100E-01\n"
            " 25      (  1A)\n"
            "     55\n"
            " 0.100E-04\n");
}

TEST(Libout, CompoundRangeByProjectile) {
  // The heaviest residual a projectile can leave is the compound nucleus itself.
  struct Case {
    int iproj;
    int z, a;
    bool listed;
  };
  for (const Case c : {Case{1, 26, 57, true}, Case{1, 27, 57, false}, Case{1, 26, 58, false},
                       Case{2, 27, 57, true}, Case{3, 28, 60, true}, Case{3, 28, 61, false},
                       Case{3, 29, 60, false}}) {
    SCOPED_TRACE(::testing::Message() << c.iproj << ": " << c.z << " " << c.a);
    OutputFixture f;
    f.ctx->params.IPROJ = c.iproj;
    f.ctx->res.YRES(c.z, c.a) = 5;
    LIBOUT(*f.ctx, barns(1.0f), 5);
    const std::string lib = f.text(12);
    EXPECT_EQ(lib.find("(  1A)") != std::string::npos, c.listed) << lib;
    EXPECT_EQ(lib.find(c.listed ? "( 1Z)" : "( 0Z)") != std::string::npos, true) << lib;
  }
}

TEST(Selout, BothFormsOnMainThenShortOutput) {
  OutputFixture f;
  RunParams& p = f.ctx->params;
  p.IPROJ = 2;
  p.ICSNON = 2;
  p.ISEL = 2;
  p.NSEL = 2;
  p.NSELN(1) = 1;
  p.ZSEL(1) = 27;
  p.ASEL(1) = 56;
  p.NSELN(2) = 2;
  p.NSELP(2) = 1;
  p.ZSEL(2) = 26;
  p.ASEL(2) = 54;
  f.ctx->res.NSELCT(1) = 3;
  SELOUT(*f.ctx, barns(9.0f, 1.5f), 12);
  const std::string expected =
      "Cross-section for selected reactions (CSnon:GEOMETRY)\n"
      "( P, 1n 0p 0a )  375.00     mb   Residual    27.0   56.0\n"
      "( P, 2n 1p 0a )  0.0000     mb   Residual    26.0   54.0\n";
  EXPECT_EQ(f.text(8), expected);
  EXPECT_EQ(f.text(1), expected);

  p.ISEL = 1;
  p.NSEL = 1;
  p.NSELA(1) = 12;
  OutputFixture g;
  g.ctx->params = p;
  g.ctx->res.NSELCT(1) = 1;
  SELOUT(*g.ctx, barns(9.0f, 1.5f), 0);  // no events: zero, not a division by zero
  EXPECT_EQ(g.text(8),
            "Cross-section for selected reactions (CSnon:GEOMETRY)\n"
            "( P, 1n 0p12a )  0.0000     mb\n");
}

TEST(Mulout, SharesOfPrecompoundParticles) {
  OutputFixture f;
  // Neutrons: 10 events with 3 precompound of 4 in all, 30 events with 1 of 2.
  // S = 40 + 60 = 100, S1 = 30 + 30 = 60, S2 = 2*10 = 20, S3 = 10.  No protons at all.
  f.add_row(3, 0, 4, 0, 10);
  f.add_row(1, 0, 2, 0, 30);
  MULOUT(*f.ctx);
  const std::string expected =
      "Multiplicity of precompound particles of this type to\n"
      "                all partiles of this type in %\n"
      "               TOTAL              >2              >3\n"
      " NEUTRONS         60.             20.             10.    \n"
      "  PROTONS         0.0             0.0             0.0    \n";
  EXPECT_EQ(f.text(1), expected);
  EXPECT_EQ(f.text(8), expected);
}

}  // namespace
}  // namespace velmo
