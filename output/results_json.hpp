// JOBNAM.json: the results of a run as one JSON document with a one-standard-deviation
// uncertainty for every tallied value (docs/results.md describes it field by field).  The file is
// rewritten after every task, through a temporary file renamed over it, so that a run stopped
// between tasks leaves a valid document of the tasks it finished.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace velmo {

struct RunContext;

// How the run was made, for the document's "run" object.
struct RunDescription {
  std::string mode = "stream";  // "stream": one random stream; "parallel"
  std::int64_t seed = 1;        // --seed: the window of the stream, or the per-event streams
  int threads = 1;
  int ranks = 1;
};

class ResultsDocument {
 public:
  ResultsDocument();
  ~ResultsDocument();
  ResultsDocument(const ResultsDocument&) = delete;
  ResultsDocument& operator=(const ResultsDocument&) = delete;

  // Starts the document of a run in `dir`, named after the eight-column job name, with the text
  // of the deck dir/velmo.dat; nothing is written before the first task.
  void start(const std::filesystem::path& dir, const std::string& jobnam,
             const RunDescription& run);
  bool started() const { return started_; }
  // Adds the task that SUMMARY has just written and rewrites the file.  Does nothing when the
  // document was not started.  A file that cannot be written ends the run (OutputError).
  void add_task(RunContext& ctx);
  // The text of the document as it stands.
  std::string text() const;

  static std::string file_name(const std::string& jobnam) { return jobnam + ".json"; }

 private:
  struct Doc;
  std::unique_ptr<Doc> doc_;
  std::filesystem::path path_;
  std::chrono::steady_clock::time_point started_at_;
  bool started_ = false;
};

// Writes `text` to `path` through a temporary file in the same folder renamed over it; neither
// the temporary nor the final name is followed when it is a symbolic link.  Returns 0, or the
// errno of the failure.
int replace_file_atomically(const std::filesystem::path& path, const std::string& text);

}  // namespace velmo
