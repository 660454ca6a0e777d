/*
 * Records each event's final state. event_state_row folds the event's cascade and evaporation
 * counts into one FinalState. MASSIV either adds that row into a single summing row (IREAC 0) or
 * searches MASOUT for an equal row, counting the event there or appending a new row. It also
 * counts the event for each selected reaction whose total neutron and proton numbers match.
 */
#include "cascade/massiv.hpp"

#include "cascade/context.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

FinalState event_state_row(const EventState& ev) {
  FinalState f;
  f.NCN = ev.NCASN;
  f.NCP = ev.NCASP;
  // Cluster rows merge evaporated and cascade particles, while NCD, NCT and NCH keep the cascade
  // part alone.
  f.NED = ev.NEVD + ev.NCASD;
  f.NET = ev.NEVT + ev.NCAST;
  f.NEH = ev.NEVH + ev.NCASH;
  f.NTA = ev.NCASA + ev.NEVA;
  f.NTN = ev.NCASN + ev.NEVN;
  f.NTP = ev.NCASP + ev.NEVP;
  f.NCA = ev.NCASA;
  f.NCD = ev.NCASD;
  f.NCT = ev.NCAST;
  f.NCH = ev.NCASH;
  return f;
}

}  // namespace

FinalStateKey final_state_key(const FinalState& r) {
  return {r.NCN, r.NTN, r.NCP, r.NCA, r.NTP, r.NTA, r.NED, r.NET, r.NEH, r.NCD, r.NCT, r.NCH};
}

// The fields of final_state_key, compared one by one: MASSIV compares every event with the rows
// of the table, and most rows differ in the first field.
bool same_final_state(const FinalState& a, const FinalState& b) {
  return a.NCN == b.NCN && a.NTN == b.NTN && a.NCP == b.NCP && a.NCA == b.NCA && a.NTP == b.NTP &&
         a.NTA == b.NTA && a.NED == b.NED && a.NET == b.NET && a.NEH == b.NEH && a.NCD == b.NCD &&
         a.NCT == b.NCT && a.NCH == b.NCH;
}

bool MASSIV(const CascadeContext& ctx) {
  const EventState& ev = ctx.ev;
  const RunParams& par = ctx.params;
  ResidualTables& r = ctx.res;
  FinalState e = event_state_row(ev);
  // NEV of 1 and the event's DISPL let the IREAC 0 branch add the row field by field, so NEV there
  // counts events.
  e.NEV = 1;
  e.DSUM = ev.DISPL;

  if (par.IREAC == 0) {
    // One row holds the sums over all events.
    for_each_field<FinalState>([](const char*, auto& sum, const auto& x) { sum += x; }, r.MASOUT(1),
                               e);
    r.KN = 1;
  } else {
    int found = 0;
    // The linear search stops at the first equal row, because found becomes nonzero.
    for (int i = 1; i <= r.KN && found == 0; ++i)
      if (same_final_state(r.MASOUT(i), e)) found = i;
    if (found != 0) {
      r.MASOUT(found).NEV += 1;
      r.MASOUT(found).DSUM += ev.DISPL;
    } else if (r.KN + 1 > MAXKN && !r.unlimited) {
      ctx.console().write("(1X,' SUBROUTINE MASSIV. KN =',I5,'  EXCEEDS LIMIT')"_f, r.KN + 1);
      return true;
    } else {
      if (r.KN + 1 > r.MASOUT.rows()) r.MASOUT.grow();
      ++r.KN;
      r.MASOUT(r.KN) = e;
    }
  }

  if (par.ISEL != 0 && par.NSEL > 0) {
    // Total nucleons taken out: the cascade's plus the evaporated ones (deuteron 1n 1p, helium-3
    // 1n 2p, triton 2n 1p, alpha 2n 2p).
    const int nn = ev.cascade_neutrons() + ev.NEVN + ev.NEVD + ev.NEVH + 2 * ev.NEVT + 2 * ev.NEVA;
    const int np = ev.cascade_protons() + ev.NEVP + ev.NEVD + ev.NEVT + 2 * ev.NEVH + 2 * ev.NEVA;
    for (int i = 1; i <= par.NSEL; ++i)
      if (par.NSELN(i) == nn && par.NSELP(i) == np) r.NSELCT(i) += 1;
  }
  return false;
}

}  // namespace velmo
