// A run context whose output units are captured in memory, for the writers of the task summary.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "execution/context.hpp"

namespace velmo::testing {

struct OutputFixture {
  std::ostringstream console;
  std::unique_ptr<RunContext> ctx = std::make_unique<RunContext>(console);
  std::map<int, std::ostringstream> units;

  OutputFixture() {
    for (int u : OutputFiles::UNITS) ctx->out.unit(u).attach(&units[u]);
    RunParams& p = ctx->params;
    p.TITLE = "Output test";
    p.IPROJ = 1;
    p.ZT = 26;
    p.AT = 56;
    p.T0 = 14;
    p.IREAC = 1;
    p.ICSNON = 1;
    p.XPARAM = 0.125f;
    p.KHIST = p.KHIST0 = 10;
  }

  std::string text(int unit) { return units[unit].str(); }

  // Adds a final-state row: cascade and total neutrons and protons, events.
  FinalState& add_row(int ncn, int ncp, int ntn, int ntp, int nev) {
    ResidualTables& r = ctx->res;
    FinalState& row = r.MASOUT(++r.KN);
    row = FinalState{};
    row.NCN = ncn;
    row.NCP = ncp;
    row.NTN = ntn;
    row.NTP = ntp;
    row.NEV = nev;
    return row;
  }
};

}  // namespace velmo::testing
