// JOBNAM.json: the results of a run as one JSON document with a one-standard-deviation
// uncertainty for every tallied value (docs/results.md describes it field by field).  The file is
// only ever replaced whole, through a temporary file renamed over it, so that it is always a
// complete document; it names the run's start and how the run ended ("running" until then).  It
// is written when the run empties its text files and at the end of the run.  Every task, once the
// text files hold it, is appended to the journal JOBNAM.jsonl (one task per line) and put on disk
// before the next task starts; the document is rewritten then only when the tasks it lacks are at
// least half the size of what it holds.  A run of many tasks thus writes a number of bytes that
// grows linearly with its results (at most about four times their size), and a run killed
// outright leaves every finished task in the journal.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/params.hpp"

namespace velmo {

struct TaskReport;
struct Mixture;

// How the run was made, for the document's "run" object.
struct RunDescription {
  std::string mode = "stream";  // "stream": one random stream; "parallel"
  std::int64_t seed = 1;        // --seed: the window of the stream, or the per-event streams
  int threads = 1;
  int ranks = 1;
  PhysicsModel model;  // --model
};

// How a run ended, for the document's "run.ending".
struct RunEnding {
  enum class Status { Running, Complete, Stopped, Interrupted, Failed };
  Status status = Status::Running;
  int exit_status = 0;
  std::string message;  // stopped, interrupted, failed: what the console says
  std::string signal;   // interrupted: the signal's name
};

class ResultsDocument {
 public:
  ResultsDocument();
  ~ResultsDocument();
  ResultsDocument(const ResultsDocument&) = delete;
  ResultsDocument& operator=(const ResultsDocument&) = delete;

  // Starts the document of a run in memory, with the eight-column job name, the bytes of the deck
  // as read and how the run is made.  Text of the deck reaches the document losslessly, whatever
  // its bytes (docs/results.md).
  void start(std::string_view jobnam, std::string_view deck, const RunDescription& run);
  bool started() const { return started_; }
  // The title of the deck (record 2), once it is read.
  void set_title(std::string_view title);
  // From now on the document is kept in the file `path`: an empty journal is started beside it
  // and the document written at once (no task yet, status "running"), both in place of any
  // earlier file of their names.  Throws OutputError.
  void write_to(const std::filesystem::path& path);
  // Adds the task that SUMMARY has just written (and the text files hold): in memory, and with a
  // file, appended to the journal, which is put on disk, and the file rewritten when the tasks it
  // lacks are at least half the size of what it holds.  Does nothing when the document was not
  // started.  Throws OutputError.
  void add_task(const TaskReport& ctx);
  // A target of several isotopes: the document describes it ("target"), marks each task with its
  // isotope and holds, in "combined", the abundance-weighted combination of each deck task.
  void set_mixture(const Mixture& m);
  // The isotopes' tasks of a deck task are all added: their combination joins the document, which
  // is rewritten.  Does nothing without a mixture.
  void combine_isotopes();
  // The end of the run: with a file, it is rewritten with every task and the ending, and the
  // journal removed.  Throws OutputError (the journal is then kept).
  void finish(const RunEnding& ending);
  // The text of the document as it stands in memory (every task added).
  std::string text() const;

  static std::string file_name(const std::string& jobnam) { return jobnam + ".json"; }
  // The journal beside the file `path`: JOBNAM.jsonl.
  static std::filesystem::path journal_path(const std::filesystem::path& path) {
    return path.string() + "l";
  }

 private:
  void rewrite();
  void close_journal() noexcept;
  struct Doc;
  std::unique_ptr<Doc> doc_;
  std::filesystem::path path_;  // empty: the document lives in memory only
  int journal_ = -1;            // descriptor of the journal while the run goes on
  std::chrono::steady_clock::time_point started_at_;
  bool started_ = false;
};

// Writes `text` to `path` through a temporary file in the same folder renamed over it; neither
// the temporary nor the final name is followed when it is a symbolic link.  Returns 0, or the
// errno of the failure.
int replace_file_atomically(const std::filesystem::path& path, const std::string& text);

}  // namespace velmo
