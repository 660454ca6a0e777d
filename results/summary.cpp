/*
 * Turns a task's final-state tables into nonelastic, displacement and production cross-sections,
 * and writes the task's summary to the listing and the other units. task_cross_sections sums the
 * tables, fills the four CSNON columns and derives CSDNON and the PROD rows from them. Its notices
 * for the .ful file are kept as text in ful_notes rather than printed. SUMMARY reads a
 * CrossSections of that kind through ctx.xs and prints the saved notices. It recomputes the same
 * table sums, so both see identical S and D, then writes header, counters, multiplicities, tables
 * and, by IREAC and ISTORE, the per-reaction and graph sections.
 */
#include "results/summary.hpp"

#include <array>
#include <cmath>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "base/particles.hpp"
#include "nucdata/barash.hpp"
#include "nucdata/sigion.hpp"
#include "results/particle_tables.hpp"
#include "results/recout.hpp"
#include "results/report.hpp"
#include "results/residual_out.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// Sums over the final-state table, each column weighted by the events of its row.  With IREAC = 0
// the one row already holds the sums of the particle numbers over all events, and its columns are
// taken as they are (weighting them by the events would count every particle S times).
struct TableSums {
  // Sum of NEV over every row, in both modes; every per-event ratio below divides by it.
  Count S = 0;  // interacting events
  Sum D = 0;    // displaced atoms
  Count NTN = 0, NTP = 0, NTA = 0, NED = 0, NET = 0, NEH = 0, NCN = 0, NCP = 0, NCA = 0;
};

// Example: rows with NEV 3 and 2 and NTN 1 and 2 give S = 5 and NTN = 3*1 + 2*2 = 7. With
// rows_hold_sums, one row with NEV 5 and NTN 7 gives the same 7.
TableSums table_sums(const ResidualTables& r, bool rows_hold_sums) {
  TableSums s;
  for (int k = 1; k <= r.KN; ++k) {
    const FinalState& row = r.MASOUT(k);
    s.S += row.NEV;
    const Count w = rows_hold_sums ? 1 : row.NEV;
    // DSUM is added unweighted in both modes, so D is a plain total over rows.
    s.D += row.DSUM;
    s.NTN += row.NTN * w;
    s.NTP += row.NTP * w;
    s.NTA += row.NTA * w;
    s.NED += row.NED * w;
    s.NET += row.NET * w;
    s.NEH += row.NEH * w;
    s.NCN += row.NCN * w;
    s.NCP += row.NCP * w;
    s.NCA += row.NCA * w;
  }
  return s;
}

// The weight of one event, barn: the geometric cross-section over the events of the task.
float event_weight(const RunParams& p, const ZoneModel& z) {
  // Example: CSGEOM 1.2 b over KHIST 1000 gives 0.0012 b per event. KHIST of 0 or less yields 0
  // instead of a division.
  return p.KHIST > 0 ? z.CSGEOM / static_cast<float>(p.KHIST) : 0.0f;
}

// a/b, and 0 when there is nothing to divide by.
float ratio(float a, float b) { return b > 0.0f ? a / b : 0.0f; }
// A count per interacting event.
float ratio(Count a, Count b) { return ratio(real(a), real(b)); }

// Shared by the listing (write_counters) and the .mlt file (write_clusters), so both print the
// same three lines.
const Format& alpha_cluster_lines() {
  return "(/,1X,'Relative number of alpha-clusters ',F8.4,/,1X,'Probability of pick-up of t or He-3     ',F8.4,/,1X,'Alpha-parti','cles exist beginning from ',I2,' zone')"_f;
}

void write_header(const TaskReport& ctx, float W) {
  const RunParams& p = ctx.params;
  Printer& iout = ctx.iout();
  std::string title = p.TITLE;
  // Pads with blanks or cuts to exactly 72 characters, so the nine 8-character pieces below always
  // exist.
  title.resize(72, ' ');
  iout.write("(1X,9A8)"_f, title.substr(0, 8), title.substr(8, 8), title.substr(16, 8),
             title.substr(24, 8), title.substr(32, 8), title.substr(40, 8), title.substr(48, 8),
             title.substr(56, 8), title.substr(64, 8));
  iout.write(
      "(1X,5X,'Nucleus',2F6.1,/,1X,'Incident particle:',A8,2X,'with energy =',F6.1,' MeV')"_f, p.ZT,
      p.AT, name_s(p.IPROJ), p.T0);
  // KHIST differs from the requested KHIST0 only when it was cut down; the notice names the
  // requested count.
  if (p.KHIST != p.KHIST0)
    iout.write(
        "(1X,'KHIST',I6,' can not be treated: arrays of C-blocks ','MASOUT are overfilled')"_f,
        p.KHIST0);
  iout.write(
      "(1X,'Events ',I8,/,1X,'Geometry cross-section=',F7.3,' b',1X,'Elastic cross-section=',F7.3,' b')"_f,
      p.KHIST, ctx.zone.CSGEOM, real(ctx.casc.NTRANS) * W);
}

void write_counters(const TaskReport& ctx) {
  const RunParams& p = ctx.params;
  const ZoneModel& z = ctx.zone;
  Printer& iout = ctx.iout();
  // With IREAC = 0 only the level density line is printed and none of the counters.
  if (p.IREAC == 0) {
    // 1/XPARAM prints the divisor of A; EDISP is scaled by 1000 into the eV the line names.
    iout.write("(1X,'Level density parameter = A/',F4.1,3X,'Ed =',F5.1,' eV')"_f, 1.0f / p.XPARAM,
               1000.0f * z.EDISP);
    return;
  }
  // The counts print exactly as reals: a double holds every count of a run.
  const auto times = [](Count n) { return static_cast<double>(n); };
  iout.write("(1X,' LIMITATION RULE WAS APPLIED ',E12.5,' TIMES')"_f, times(ctx.coll.LIMIT));
  iout.write("(1X,' REFLECTION TOOK PLACE ',E12.5,' TIMES')"_f, times(ctx.casc.REFLTOT));
  iout.write("(1X,' PAULI PRINCIPLE WAS APPLIED ',E12.5,' TIMES')"_f, times(ctx.coll.PAULI));
  iout.write("(1X,' REJECTED EVENTS ',I7,',MAXIMAL NUMBER OF',' REFLECTIONS',F7.1)"_f,
             ctx.driver.NREJ, z.REFMAX);
  // A percentage of tested events; ratio gives 0 when NPDTST is 0.
  iout.write("(1X,' PROBABILITY TO OVERLOAD ENERGY ( > 500 )',F6.0,' %')"_f,
             ratio(100.0f * real(ctx.coll.NPDOVL), real(ctx.coll.NPDTST)));
  iout.write(
      "(1X,'NORMALIZATION OF DOSTROVSKY CROSS-SECTIONS (EVAPAR) ','FOR ALPHAS AND PROTONS :',/,1X,' PARALP=',F7.2,' PARPRO=',F7.2)"_f,
      ctx.fixed.PARALP, ctx.fixed.PARPRO);
  if (ctx.fixed.IMOM == 1) iout.write("(1X,20X,'Limitation on orbital momenta is applied')"_f);
  iout.write("(1X,' DIMENSION FOR AT WAS EXCEEDED ',I8,' TIMES')"_f, ctx.counters.NDIMAT);
  iout.write("(1X,' CURRENT CHARGE WAS LOWER THAN ','PERMISSIBLE ',I8,' TIMES')"_f,
             ctx.counters.NCHARG);
  iout.write(
      "(1X,'Divisions of free path ',F5.1,/,1X,'Cut off energy ','(neutrons)=',F7.2,/,1X,'Cut off energy (protons)=',F7.2,/,1X,'Cut off energy (alphas)=',F7.2,/,1X,'Level density parameter','  A /',E12.5,/,1X,'BONNE=',F8.4,/,1X,' Number of reaction types ',I4)"_f,
      z.DIVFP, z.BONCUT(1), z.BONCUT(2), z.BONCUT(3), 1.0f / p.XPARAM, ctx.fixed.BONNE, ctx.res.KN);
  iout.write(alpha_cluster_lines(), p.RALPHA0, p.PPICK, p.KZALF);
}

// The four nonelastic cross-sections, barn; the notices for the .ful file go to `ful`.
void nonelastic(const TaskReport& ctx, CrossSections& x, const TableSums& s, float W,
                Printer& ful) {
  // Column 1 is the systematics (SIGION for alphas, BARASH otherwise), 2 the geometric estimate
  // from the events, 3 the optical value, 4 CHATTERJEE. Values in mb are scaled by 0.001 to barn.
  const RunParams& p = ctx.params;
  x.CSNON.fill(0.0f);
  if (p.IPROJ == 3) {
    // Alphas use SIGION with a projectile of A 4, Z 2; a result of 0 or less leaves column 1 at 0.
    const float sigma = SIGION(4.0f, 2.0f, p.AT, p.ZT, p.T0, ctx.console());
    x.CSNON(1) = sigma > 0.0f ? sigma * 0.001f : 0.0f;
  } else {
    x.CSNON(1) = BARASH(p.IPROJ, p.AT, p.T0, ctx.console(), ctx.out.unit(1), ful) * 0.001f;
  }
  // Example: W = 0.0012 b and S = 600 interacting events give 0.72 b.
  x.CSNON(2) = W * real(s.S);
  x.CSNON(3) = p.IOPTIC == 1 ? p.CSOPTIC : 0.0f;
  // Above 50 MeV column 4 keeps the 0 from fill.
  if (p.T0 <= 50.0f) {
    const float c = chatterjee(p.IPROJ, p.ZT, p.AT, p.T0) * 0.001f;
    if (c >= 0.0f) {
      x.CSNON(4) = c;
    } else {
      // The proton formula's Coulomb term outweighs the rest below the barrier: no reaction.
      const Format& f =
          "(1X,'T0 =',F6.1,' MeV is below the Coulomb barrier: the CHATTERJEE ','cross-section (',F7.4,' b) is taken as 0')"_f;
      ctx.console().write(f, p.T0, c);
      ful.write(f, p.T0, c);
    }
  }
  // Below 14 MeV the nucleon systematics give way to the CHATTERJEE value; the alpha-nucleus
  // value has no such limit (and CHATTERJEE is 0 for alphas).
  if (p.T0 < 14.0f && p.IPROJ != 3) x.CSNON(1) = x.CSNON(4);
}

struct Multiplicities {
  float n = 0, p = 0, alpha = 0, d = 0, t = 0, h = 0;  // all emitted, per interacting event
  float n_pre = 0, p_pre = 0, alpha_pre = 0;           // pre-equilibrium
  float n_eq = 0, p_eq = 0;                            // equilibrium
};

// Each value is a count per interacting event; with S = 0 all of them are 0.
Multiplicities multiplicities(const TableSums& s) {
  Multiplicities m;
  m.n = ratio(s.NTN, s.S);
  m.p = ratio(s.NTP, s.S);
  m.alpha = ratio(s.NTA, s.S);
  m.d = ratio(s.NED, s.S);
  m.t = ratio(s.NET, s.S);
  m.h = ratio(s.NEH, s.S);
  m.n_pre = ratio(s.NCN, s.S);
  m.p_pre = ratio(s.NCP, s.S);
  m.alpha_pre = ratio(s.NCA, s.S);
  // The equilibrium part is the total count minus the pre-equilibrium count, taken before
  // dividing.
  m.n_eq = ratio(s.NTN - s.NCN, s.S);
  m.p_eq = ratio(s.NTP - s.NCP, s.S);
  return m;
}

// The non-equilibrium cluster model's terms for the task: the pre-equilibrium nucleons per
// interacting event (RR0) and, for alphas, tritons and helium-3, N0, CLD and EPSD with the
// Coulomb terms.
struct ClusterTerms {
  float rr0, u, M0, VT, VH, VAL;
  float n0t, cldt, epsdt, n0h, cldh, epsdh, n0a, clda, epsda;
};

// Example: 0.3 pre-equilibrium neutrons and 0.2 protons per event on AT = 56 give rr0 = 0.5 and u
// = 0.5/56 ≈ 0.0089. Each EPSD is a QBON term plus a Coulomb term linear in ZT.
ClusterTerms cluster_terms(const RunParams& p, const NucData& nd, const Multiplicities& m) {
  ClusterTerms c{};
  c.rr0 = m.n_pre + m.p_pre;
  c.u = c.rr0 / p.AT;
  c.M0 = 0.06f;
  c.VT = 0.1f * p.ZT + 0.8f, c.VH = 0.21f * p.ZT, c.VAL = 0.21f * p.ZT + 2.5f;
  c.n0t = 0.050064f, c.cldt = c.n0t * p.AT / 3.0f, c.epsdt = nd.QBON(1, 1, 4) + c.VT;
  c.n0h = 0.106281f, c.cldh = c.n0h * p.AT / 3.0f, c.epsdh = nd.QBON(1, 1, 5) + c.VH;
  c.n0a = 0.2718f, c.clda = 0.06795f * p.AT, c.epsda = nd.QBON(1, 1, 6) + c.VAL;
  return c;
}

// The non-equilibrium triton and helium-3 production (INFDM = 1), added to their rows.  The term
// of column k follows that column's nonelastic cross-section (0 where it is 0).  Without
// pre-equilibrium nucleons there is no non-equilibrium cluster.
void add_clusters(const ClusterTerms& c, CrossSections& x) {
  // CSD = CSNON(k) * CLD * u^(M0*EPSD). u = 0 gives 0 without calling pow.
  auto csd = [&](int k, float cld, float epsd) {
    return c.u > 0.0f ? x.CSNON(k) * cld * std::pow(c.u, c.M0 * epsd) : 0.0f;
  };
  // The equilibrium values are saved before the loop adds to the rows; write_clusters prints them
  // and their sums with CSD separately.
  x.PRODT_EQ = x.PROD(PROD_T, 1);
  x.PRODH_EQ = x.PROD(PROD_HE3, 1);
  for (int k = 1; k <= 4; ++k) {
    x.NEQT(k) = csd(k, c.cldt, c.epsdt);
    x.NEQH(k) = csd(k, c.cldh, c.epsdh);
    x.PROD(PROD_T, k) += x.NEQT(k);
    x.PROD(PROD_HE3, k) += x.NEQH(k);
  }
}

// The non-equilibrium cluster production on the .mlt and .alp files; the .mlt file shows the
// BARASH column.
void write_clusters(const TaskReport& ctx, const Multiplicities& m) {
  const RunParams& p = ctx.params;
  const CrossSections& x = ctx.xs;
  const NucData& nd = ctx.nuc;
  // Recomputed from the same parameters and multiplicities add_clusters used, so the printed terms
  // match the added ones.
  const ClusterTerms c = cluster_terms(p, nd, m);
  // Pre-equilibrium alphas in the BARASH column: column 1 times the pre-equilibrium alpha
  // multiplicity.
  const float alpha_neq = x.CSNON(1) * m.alpha_pre;
  // add_clusters changes only the triton and helium-3 rows, so this is the alpha row as
  // task_cross_sections set it. It fills each alpha sum slot, and the alpha CSD slot is 0.
  const float alpha_tot = x.PROD(PROD_ALPHA, 1);
  const float csdt = x.NEQT(1), csdh = x.NEQH(1);
  const float cst = x.PRODT_EQ, csh = x.PRODH_EQ;

  Printer& mlt = ctx.out.unit(10);
  mlt.write(alpha_cluster_lines(), p.RALPHA0, p.PPICK, p.KZALF);
  // Order follows the F descriptors of the format below, eleven values each for alphas, tritons
  // and helium-3.
  const std::array<float, 33> v = {c.rr0,
                                   c.M0,
                                   c.n0a,
                                   c.clda,
                                   0.0f,
                                   alpha_tot,
                                   alpha_tot,
                                   c.epsda,
                                   nd.QBON(1, 1, 6),
                                   c.VAL,
                                   alpha_neq,
                                   alpha_tot,
                                   alpha_tot,
                                   c.rr0,
                                   c.M0,
                                   c.n0t,
                                   c.cldt,
                                   csdt,
                                   cst,
                                   cst + csdt,
                                   c.epsdt,
                                   nd.QBON(1, 1, 4),
                                   c.VT,
                                   c.rr0,
                                   c.M0,
                                   c.n0h,
                                   c.cldh,
                                   csdh,
                                   csh,
                                   csh + csdh,
                                   c.epsdh,
                                   nd.QBON(1, 1, 5),
                                   c.VH};
  mlt.write(
      "(/,1X,' Alpha-particles :',/,1X,'RR0=',F6.1,' M0=',F5.3,' N0=',F5.3,' CLD=',F5.1,' CSD=',F5.3,' CSA=',F5.3,' SUM=',F5.3,/,1X,' EPSD =',F7.1,' QBON(1,1,6)=',F7.1,' VAL=',F7.1,/,1X,F9.5,' Production cross-sect for non-eq alphas [b] ','(CSnon-Barashenkov)',/,1X,F9.5,' Total product cross-secti','on for alphas without Denisov-Mekhedov correction (CSnon-B)',/,1X,F9.5,' Total product cross-section for a-particles ',' + D-M correction (CSnon-B)',/,/,1X,'   Tritons    :',/,1X,'RR0=',F6.1,' M0=',F5.3,' N0=',F5.3,' CLD=',F5.1,' CSD=',F5.3,' CST=',F5.3,' SUM=',F5.3,/,1X,' EPSD =',F7.1,' QBON(1,1,4)=',F7.1,' VT =',F7.1,/,/,1X,'   He-3       :',/,1X,'RR0=',F6.1,' M0=',F5.3,' N0=',F5.3,' CLD=',F5.1,' CSD=',F5.3,' CSH=',F5.3,' SUM=',F5.3,/,1X,' EPSD =',F7.1,' QBON(1,1,5)=',F7.1,' VH =',F7.1)"_f,
      std::span<const float>(v));
  // One line per task on unit 14, in mbarn (times 1000), with ZT and AT last.
  ctx.out.unit(14).write(
      "(1X,F8.2,3G12.5,2F6.1,'   T0, Alpha(mbarn):Pre, Pre+','Eq, Pre+Eq+Denisov')"_f, p.T0,
      1000.0f * alpha_neq, 1000.0f * alpha_tot, 1000.0f * alpha_tot, p.ZT, p.AT);
}

void write_multiplicities(const TaskReport& ctx, const Multiplicities& m) {
  const RunParams& p = ctx.params;
  Printer& mlt = ctx.out.unit(10);
  const EvapCounters& ev = ctx.evapc;
  // Mean excitation over evaporated events; 0 when there were none.
  const float exc = ev.NEVAP > 0 ? real(ev.EXCSUM / static_cast<Sum>(ev.NEVAP)) : 0.0f;
  mlt.write(
      "(1X,65('-'),/,' Task',/,1X,'Z= ',F6.1,' A= ',F6.1,' T0= ',F6.1,/,/,' Average energy of excitation after cascade stage =',F9.3,' MeV',/)"_f,
      p.ZT, p.AT, p.T0, exc);
  // Eleven values in the order of the column heads: totals, pre-equilibrium, equilibrium, then the
  // alphas.
  const std::array<float, 11> v = {
      m.n,    m.p,    m.n + m.p,       m.n_pre,     m.p_pre, m.n_pre + m.p_pre,
      m.n_eq, m.p_eq, m.n_eq + m.p_eq, m.alpha_pre, m.alpha};
  mlt.write(
      "(1X,'Particle multiplicity:',/,1X,' N(SUM) P(SUM) T(SUM) N(PRE) P(PRE) T(PRE) ','N(EQU) P(EQU) T(EQU) A(PRE) A(SUM without D-M)',/,1X,11F7.3)"_f,
      std::span<const float>(v));
  mlt.write("(/,34('='),'end',34('='))"_f);
}

// dps is the displaced atoms per interacting event. PROD is copied row by row, four columns each,
// into the flat order the six production lines consume.
void write_tables(const TaskReport& ctx, float dps) {
  const RunParams& p = ctx.params;
  const CrossSections& x = ctx.xs;
  std::array<float, 24> prod{};
  for (int row = 1; row <= 6; ++row)
    for (int k = 1; k <= 4; ++k)
      prod[static_cast<std::size_t>(4 * (row - 1) + k - 1)] = x.PROD(row, k);
  const std::span<const float> csnon(x.CSNON.data(), 4), csdnon(x.CSDNON.data(), 4), rows(prod);
  auto settings = [&](Printer& out) {
    if (p.ICOUL == 1)
      out.write("(' Coulomb potential for inverse reactions:  VP=0.1*Z+0.8, VA=2.*VP')"_f);
    out.write("(1X,'INFDEN=',I3,' IMOM=',I3,' IBOND=',I3,' XPARDE =',F5.1,' INFDM=',I3)"_f,
              p.INFDEN, ctx.fixed.IMOM, ctx.fixed.IBOND, 1.0f / p.XPARAM, p.INFDM);
  };
  // The short table goes to the second unit only when IOUT2 is set; the listing always gets the
  // full one.
  if (ctx.fixed.IOUT2 != 0) {
    Printer& sho = ctx.iout2();
    settings(sho);
    sho.write(
        "(1X,F8.2,1X,A8,2X,4(2X,E10.4),/,1X,2F4.0,1X,E10.4,4(2X,E10.4),/,1X,' NEUTRON PRODUCTION',4(2X,E10.4),/,1X,'  PROTON PRODUCTION',4(2X,E10.4),/,1X,'   ALPHA PRODUCTION',4(2X,E10.4),/,1X,'     H-2 PRODUCTION',4(2X,E10.4),/,1X,'     H-3 PRODUCTION',4(2X,E10.4),/,1X,'    HE-3 PRODUCTION',4(2X,E10.4),/,' ',70('-'))"_f,
        p.T0, short_name_s(p.IPROJ), csnon, p.ZT, p.AT, dps, csdnon, rows);
  }
  Printer& iout = ctx.iout();
  settings(iout);
  // The constant 1.0 fills the F3.1 slot of the CSNON line.
  iout.write(
      "(' ',70('-'),/,1X,'CR.SECT.',3X,'[BARNS]',5X,'BARASH   ','  GEOMETRY  ',' OPTIC(SCR) ',' CHATTERJEE',/,1X,' CSNON  ',5X,F3.1,3X,4(2X,E10.4),/,1X,' CSDNON ',1X,E10.4,4(2X,E10.4),/,1X,' NEUTRON PRODUCTION',4(2X,E10.4),/,1X,'  PROTON PRODUCTION',4(2X,E10.4),/,1X,'   ALPHA PRODUCTION',4(2X,E10.4),/,1X,'     H-2 PRODUCTION',4(2X,E10.4),/,1X,'     H-3 PRODUCTION',4(2X,E10.4),/,1X,'    HE-3 PRODUCTION',4(2X,E10.4),/,' ',70('-'))"_f,
      1.0f, csnon, dps, csdnon, rows);
}

// Each row's cross-section is NEV * WS and its displacement cross-section DSUM * WS, both in the
// normalisation column chosen by ICSNON.
void excitation_functions(const TaskReport& ctx, float WS) {
  const ResidualTables& r = ctx.res;
  Printer& iout = ctx.iout();
  iout.write(
      "(1X,' Excitation functions for all reactions  ( CSnon - ',A8,' ) :',/,1X,' N(PRE) P(PRE) N(TOT) P(TOT)  ALFA   DEUT   TRIT   HE3 ','  CEEHE   CE.CM.',/,1X,78('-'))"_f,
      csnon_name(ctx.params.ICSNON));
  for (int k = 1; k <= r.KN; ++k) {
    const FinalState& row = r.MASOUT(k);
    iout.write("(1X,8(I4,3X),E10.4,1X,E10.4)"_f, row.NCN, row.NCP, row.NTN, row.NTP, row.NTA,
               row.NED, row.NET, row.NEH, real(row.NEV) * WS, real(row.DSUM) * WS);
  }
}

// Rows with the same totals joined, each combination once, in the order of first appearance.
void lumped(const TaskReport& ctx, float WS) {
  // Rows that differ only in pre-equilibrium counts (NCN, NCP) fall into one group, since only the
  // six totals are compared. The search is linear over the groups found so far.
  const ResidualTables& r = ctx.res;
  struct Group {
    Count NTN, NTP, NTA, NED, NET, NEH;
    Count nev;
    Sum dsum;
  };
  std::vector<Group> groups;
  for (int k = 1; k <= r.KN; ++k) {
    const FinalState& row = r.MASOUT(k);
    Group* g = nullptr;
    for (Group& e : groups)
      if (e.NTN == row.NTN && e.NTP == row.NTP && e.NTA == row.NTA && e.NED == row.NED &&
          e.NET == row.NET && e.NEH == row.NEH)
        g = &e;
    if (g == nullptr) {
      groups.push_back({row.NTN, row.NTP, row.NTA, row.NED, row.NET, row.NEH, 0, 0.0});
      // The pointer is used only before the next push_back, so growth of the vector cannot leave
      // it dangling.
      g = &groups.back();
    }
    g->nev += row.NEV;
    g->dsum += row.DSUM;
  }
  Printer& iout = ctx.iout();
  iout.write(
      "(/,1X,'Lumped cross-sections ( CSnon - ',A8,' ) :',/,1X,70('-'),/,1X,' N(TOT) P(TOT)  ALFA   DEUT   ','TRIT   HE3   CR.SECT   DISPL.CR.S.',/,1X,70('-'))"_f,
      csnon_name(ctx.params.ICSNON));
  for (const Group& g : groups)
    iout.write("(1X,6(I4,3X),E10.4,1X,E10.4)"_f, g.NTN, g.NTP, g.NTA, g.NED, g.NET, g.NEH,
               real(g.nev) * WS, real(g.dsum) * WS);
}

}  // namespace

// Below 14 MeV BARASH normalisation for nucleons moves to CHATTERJEE. Above 50 MeV CHATTERJEE
// moves back to BARASH, since nonelastic leaves column 4 at 0 there.
void settle_normalisation(RunParams& p) {
  if (p.T0 < 14.0f && p.ICSNON == 1 && p.IPROJ != 3) p.ICSNON = 4;
  if (p.T0 > 50.0f && p.ICSNON == 4) p.ICSNON = 1;
}

// Result in mb, as callers scale it by 0.001 to barn. IPROJ 2 takes the proton formula with its
// Coulomb term ec; other projectiles but alphas take the neutron formula.
float chatterjee(int IPROJ, float ZT, float AT, float T0) {
  const float x = std::cbrt(AT);
  const float x2 = x * x;
  if (IPROJ == 3) return 0.0f;
  if (IPROJ == 2) {
    const float ec = 1.44f * ZT / (1.5f * x);
    const float pw = std::pow(AT, 0.503f);
    return (0.00437f * AT - 16.58f) * T0 + 244.7f * pw +
           pw * (273.1f - 182.4f * ec - 1.872f * ec * ec) / T0;
  }
  return (31.05f / x - 25.91f) * T0 + 342.4f * x + 21.89f * x2 +
         (0.223f * x2 * x2 + 0.673f * x2 + 617.4f) / T0;
}

void task_cross_sections(const TaskReport& ctx, CrossSections& x) {
  const RunParams& p = ctx.params;
  // With IREAC = 0 the single row already holds the summed particle numbers.
  const TableSums s = table_sums(ctx.res, p.IREAC == 0);
  std::ostringstream notes;
  // The .ful notices are captured in a string so that SUMMARY can print them later, in place.
  Printer ful(&notes);
  nonelastic(ctx, x, s, event_weight(p, ctx.zone), ful);
  x.ful_notes = notes.str();
  x.CSDNON.fill(0.0f);
  for (int k = 1; k <= 4; ++k) {
    // Only columns actually computed are kept: 3 with IOPTIC = 1, 4 up to 50 MeV. Example: CSNON
    // 0.7 b, D 1200, S 600 give CSDNON 1.4 b.
    const bool kept = k <= 2 || (k == 3 && p.IOPTIC == 1) || (k == 4 && p.T0 <= 50.0f);
    if (kept) x.CSDNON(k) = ratio(x.CSNON(k) * real(s.D), real(s.S));
  }
  const Multiplicities m = multiplicities(s);
  const float per_row[6] = {m.n, m.p, m.alpha, m.d, m.t, m.h};
  for (int row = 1; row <= 6; ++row)
    for (int k = 1; k <= 4; ++k) x.PROD(row, k) = per_row[row - 1] * x.CSNON(k);
  // Only with INFDM = 1 are non-equilibrium tritons and helium-3 added to their rows.
  if (p.INFDM == 1) add_clusters(cluster_terms(p, ctx.nuc, m), x);
}

void SUMMARY(const TaskReport& ctx) {
  const RunParams& p = ctx.params;
  const CrossSections& x = ctx.xs;

  // Header and counters.
  const float W = event_weight(p, ctx.zone);
  write_header(ctx, W);
  write_counters(ctx);

  // The notices of the cross-sections, where they were computed before they were computed apart.
  ctx.iout().raw(x.ful_notes);
  // Same sums as task_cross_sections, so S and D agree with the cross-sections in ctx.xs.
  const TableSums s = table_sums(ctx.res, p.IREAC == 0);
  const Multiplicities m = multiplicities(s);
  if (p.INFDM == 1) write_clusters(ctx, m);
  write_multiplicities(ctx, m);

  if (p.IREAC != 0) MULOUT(ctx);
  if (p.ISEL != 0) SELOUT(ctx, x.CSNON, s.S);
  if (p.ILIB == 1) LIBOUT(ctx, x.CSNON, s.S);
  write_tables(ctx, ratio(real(s.D), real(s.S)));

  // Without IREAC of 2 or more and without graphs (ISTORE(0) = 1) nothing further is written.
  if (p.IREAC < 2 && p.ISTORE(0) != 1) return;

  // Cross-section per interacting event in the ICSNON column. Example: 0.72 b over 600 events
  // gives 0.0012 b; S = 0 gives 0.
  const float WS = ratio(x.CSNON(p.ICSNON), real(s.S));
  if (p.IREAC == 3) excitation_functions(ctx, WS);
  if (p.IREAC == 2 || p.IREAC == 3) lumped(ctx, WS);

  if (p.ISTORE(0) == 1) {
    ctx.iout().write(
        "(/,/,' GRAPHS ',/,/,/,' Energy distributions :  Energy(i-1) ','to E(i) -- Function(i)',/,' Angular distributions:  Angle(i) ','to Angle(i+1) -- Function(i)')"_f);
    // ISTORE(1) to ISTORE(3) each switch on one distribution of SPECOUT.
    for (int t = 1; t <= 3; ++t)
      if (p.ISTORE(t) == 1) SPECOUT(ctx, WS, t);
    RECOUT(ctx, WS);
  }
}

}  // namespace velmo
