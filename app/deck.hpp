// The input deck velmo.dat: header records 1 to 7, the optional look-ahead records, and the task
// groups (one incident energy each).
#pragma once

#include <string>

#include "base/input.hpp"
#include "base/params.hpp"
#include "base/printer.hpp"

namespace velmo {

// Record 1: the job name, the first eight columns blank-padded.
std::string read_job_name(InputUnit& deck);

// The lines of the header records whose values the target must suit.
struct HeaderLines {
  int rec3 = 0, rec5 = 0, rec7 = 0;
};

// Records 2 to 7 with the look-ahead records.  Stores the fixed settings.  Messages of refused
// values go to iout (and iout2); the console receives the "not stored" notice.
void read_header(InputUnit& deck, RunParams& p, FixedSettings& fixed, Printer& console,
                 Printer& iout, Printer& iout2, HeaderLines* lines = nullptr);

// The target Z, A in place of the deck's ZT and AT (--target, whose text is `given`), under the
// header's rules on the target (refused as the deck's would be, through InputError); the
// selected residuals become numbers of emitted nucleons for it.  The range is that of `model`.
void set_target(const InputUnit& deck, const HeaderLines& lines, RunParams& p, int Z, int A,
                const std::string& given, const PhysicsModel& model);

// One task group: T0 and its optional records; restores RALPHA.  A refused T0 names the range of
// `model`.
void read_task_group(InputUnit& deck, RunParams& p, const PhysicsModel& model = {});

// The per-task rules for ICSNON (persist into later tasks).
void adjust_icsnon(RunParams& p);

}  // namespace velmo
