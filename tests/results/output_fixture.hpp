// A task's data and a worker's tallies as the writers see them, with every output unit captured in
// memory, for the writers of the task summary.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "base/output_files.hpp"
#include "event/task.hpp"
#include "results/report.hpp"
#include "results/results.hpp"
#include "results/summary.hpp"
#include "results/tally_statistics.hpp"

namespace velmo::testing {

struct ReportRun : TaskData, WorkerState {
  explicit ReportRun(std::ostream& console) : TaskData{}, WorkerState{}, out(console) {}
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  CrossSections xs{};
  TallyStatistics stats;
  OutputFiles out;

  Printer& iout() { return out.unit(fixed.IOUT); }
  operator TaskReport() { return task_report(*this, *this, xs, stats, out); }
};

// The summary of a task as the run makes it: its normalisation, its cross-sections, its files.
inline void summarise_task(ReportRun& ctx) {
  settle_normalisation(ctx.params);
  task_cross_sections(ctx, ctx.xs);
  SUMMARY(ctx);
}

struct OutputFixture {
  std::ostringstream console;
  std::unique_ptr<ReportRun> ctx = std::make_unique<ReportRun>(console);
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
