// JOBNAM.json: the results of a run as one JSON document with a one-standard-deviation
// uncertainty for every tallied value (docs/results.md describes it field by field).  The file is
// only ever replaced whole, through a temporary file renamed over it, so that it is always a
// complete document; it names the run's start and how the run ended ("running" until then).  It
// is written when the run empties its text files, after every task once the task is in the text
// files, and at the end of the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velmo {

struct RunContext;

// How the run was made, for the document's "run" object.
struct RunDescription {
  std::string mode = "stream";  // "stream": one random stream; "parallel"
  std::int64_t seed = 1;        // --seed: the window of the stream, or the per-event streams
  int threads = 1;
  int ranks = 1;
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
  // From now on the document is kept in the file `path`: it is written at once (no task yet,
  // status "running") in place of any earlier file of that name.  Throws OutputError.
  void write_to(const std::filesystem::path& path);
  // Adds the task that SUMMARY has just written (and the text files hold) and, with a file,
  // rewrites it.  Does nothing when the document was not started.  Throws OutputError.
  void add_task(RunContext& ctx);
  // The end of the run: with a file, it is rewritten with every task and the ending.  Throws
  // OutputError.
  void finish(const RunEnding& ending);
  // The text of the document as it stands in memory (every task added).
  std::string text() const;

  static std::string file_name(const std::string& jobnam) { return jobnam + ".json"; }

 private:
  void rewrite();
  struct Doc;
  std::unique_ptr<Doc> doc_;
  std::filesystem::path path_;  // empty: the document lives in memory only
  std::chrono::steady_clock::time_point started_at_;
  bool started_ = false;
};

// Writes `text` to `path` through a temporary file in the same folder renamed over it; neither
// the temporary nor the final name is followed when it is a symbolic link.  Returns 0, or the
// errno of the failure.
int replace_file_atomically(const std::filesystem::path& path, const std::string& text);

}  // namespace velmo
