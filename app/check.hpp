// The verdict on a deck before its first event, shared by velmo --check and the run (which gives
// it before any output file is opened, so that a refused deck leaves the last run's files as they
// are): the job name, the header and every task group read as the run reads them, and each task
// prepared as the run prepares it (separation energies, zone model, evaporation tables), so that
// every refusal and every limit of the model that shows before an event shows here.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/params.hpp"

namespace velmo {

struct RunContext;
struct Mixture;

struct Verdict {
  bool accepted = true;
  // A refusal as console lines: the deck reader's message, or the lines of the routine that
  // stopped the run.
  std::string message;
  // The reason of such a stop (empty when the deck reader refused a value).
  std::string stop;
  // The title (record 2) and the tasks of an accepted deck.
  std::string title;
  int tasks = 0;
  // What an accepted deck does that its writer most likely did not mean (--check prints them):
  // lines after the last task, a normalisation carried over from an earlier task, a number
  // with a decimal comma.  Each names the line.
  std::vector<std::string> warnings;
  // When one physics model accepts the deck's target and the other refuses it, which does which.
  std::string models;
};

// What the judge has understood, told as it goes: after the header, and after each task is
// prepared (its number from 1).
struct DeckAccount {
  std::function<void(const RunContext&)> header;
  std::function<void(const RunContext&, int)> task;
};

// Judges the text of velmo.dat, with `target` (--target) in place of the deck's target when
// given: every deck task is prepared for each of its isotopes, in the physics `model`.  The
// context it reads into is its own: the run's is not touched.
Verdict judge_deck(std::string_view deck, const DeckAccount& account = {},
                   const Mixture* target = nullptr, const PhysicsModel& model = {});

// Checks dir/velmo.dat in the physics `model`, writing the account (or the refusal) to `out`.
// Returns 0 when the deck is accepted, 1 when it is refused or cannot be read.
int check_deck(const std::filesystem::path& dir, std::ostream& out, const Mixture* target = nullptr,
               const PhysicsModel& model = {});

}  // namespace velmo
