#include "execution/mpi/mpi_job.hpp"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace velmo {

namespace {

constexpr int TAG = 1;

void check(int rc, const char* what) {
  if (rc != MPI_SUCCESS) throw std::runtime_error(std::string("MPI: ") + what + " failed");
}

int byte_count(const std::string& bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    throw std::runtime_error("MPI: a message of " + std::to_string(bytes.size()) +
                             " bytes is too long");
  return static_cast<int>(bytes.size());
}

}  // namespace

MpiSession::MpiSession(int& argc, char**& argv) {
  int provided = 0;
  check(MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided), "MPI_Init_thread");
  if (provided < MPI_THREAD_FUNNELED) {
    MPI_Finalize();
    throw std::runtime_error("MPI: the library does not allow worker threads beside MPI");
  }
  // Failures come back as return codes and end the run as internal errors.
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
}

bool MpiSession::launched() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
    if (std::getenv(name) != nullptr) return true;
  return false;
}

MpiSession::~MpiSession() { MPI_Finalize(); }

void MpiSession::abort(int status) {
  MPI_Abort(MPI_COMM_WORLD, status);
  std::abort();
}

MpiTransport::MpiTransport() {
  check(MPI_Comm_dup(MPI_COMM_WORLD, &comm_), "MPI_Comm_dup");
  MPI_Comm_set_errhandler(comm_, MPI_ERRORS_RETURN);
  check(MPI_Comm_rank(comm_, &rank_), "MPI_Comm_rank");
  check(MPI_Comm_size(comm_, &size_), "MPI_Comm_size");
}

MpiTransport::~MpiTransport() {
  try {
    complete_posts();
  } catch (const std::exception&) {
  }
  MPI_Comm_free(&comm_);
}

void MpiTransport::post(int to, const std::string& bytes) {
  // Messages already received are let go.
  for (auto it = posted_.begin(); it != posted_.end();) {
    int done = 0;
    check(MPI_Test(&it->request, &done, MPI_STATUS_IGNORE), "MPI_Test");
    it = done ? posted_.erase(it) : std::next(it);
  }
  Posted& p = posted_.emplace_back(Posted{bytes, MPI_REQUEST_NULL});
  check(MPI_Isend(p.bytes.data(), byte_count(p.bytes), MPI_BYTE, to, TAG, comm_, &p.request),
        "MPI_Isend");
}

void MpiTransport::complete_posts() {
  for (Posted& p : posted_) check(MPI_Wait(&p.request, MPI_STATUS_IGNORE), "MPI_Wait");
  posted_.clear();
}

namespace {

// Waits for a message or a send without spinning: the blocking MPI calls poll at full speed, and
// the worker threads of the rank need the core.  The pauses between looks grow from 20
// microseconds to a millisecond; a batch takes milliseconds, and a rank works ahead of the
// batch that rank 0 waits for.
template <class Ready>
void wait_until(Ready ready) {
  auto pause = std::chrono::microseconds(20);
  while (!ready()) {
    std::this_thread::sleep_for(pause);
    pause = std::min(2 * pause, std::chrono::microseconds(1000));
  }
}

}  // namespace

void MpiTransport::send_to_root(const std::string& bytes) {
  MPI_Request request;
  check(MPI_Isend(bytes.data(), byte_count(bytes), MPI_BYTE, 0, TAG, comm_, &request), "MPI_Isend");
  wait_until([&] {
    int done = 0;
    check(MPI_Test(&request, &done, MPI_STATUS_IGNORE), "MPI_Test");
    return done != 0;
  });
}

void MpiTransport::receive(int from, std::string& bytes) {
  MPI_Status status;
  wait_until([&] {
    int flag = 0;
    check(MPI_Iprobe(from, TAG, comm_, &flag, &status), "MPI_Iprobe");
    return flag != 0;
  });
  int n = 0;
  check(MPI_Get_count(&status, MPI_BYTE, &n), "MPI_Get_count");
  bytes.resize(static_cast<std::size_t>(n));
  check(MPI_Recv(bytes.data(), n, MPI_BYTE, from, TAG, comm_, MPI_STATUS_IGNORE), "MPI_Recv");
}

bool MpiTransport::waiting(int from) {
  int flag = 0;
  check(MPI_Iprobe(from, TAG, comm_, &flag, MPI_STATUS_IGNORE), "MPI_Iprobe");
  return flag != 0;
}

}  // namespace velmo
