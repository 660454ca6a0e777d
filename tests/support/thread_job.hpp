// A job of several ranks inside one process: each rank is a thread, and messages go through
// queues.  A message to rank 0 waits until rank 0 takes it (as a large MPI message does), so that
// an exchange that could block a job of processes blocks here too.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "execution/cluster.hpp"

namespace velmo::testing {

class ThreadJob {
 public:
  explicit ThreadJob(int ranks) : n_(ranks), queues_(static_cast<std::size_t>(ranks * ranks)) {
    for (int r = 0; r < ranks; ++r) ends_.push_back(std::make_unique<Endpoint>(*this, r));
  }
  Transport& rank(int r) { return *ends_[static_cast<std::size_t>(r)]; }
  // Every message sent has been received.
  bool all_delivered() {
    std::lock_guard lock(m_);
    for (const Queue& q : queues_)
      if (!q.q.empty()) return false;
    return true;
  }

 private:
  struct Queue {
    std::deque<std::string> q;
    std::uint64_t pushed = 0, popped = 0;
  };
  Queue& queue(int from, int to) { return queues_[static_cast<std::size_t>(from * n_ + to)]; }

  class Endpoint : public Transport {
   public:
    Endpoint(ThreadJob& job, int rank) : job_(job), rank_(rank) {}
    int rank() const override { return rank_; }
    int size() const override { return job_.n_; }
    void post(int to, const std::string& bytes) override {
      std::lock_guard lock(job_.m_);
      Queue& q = job_.queue(rank_, to);
      q.q.push_back(bytes);
      ++q.pushed;
      job_.cv_.notify_all();
    }
    void complete_posts() override {}
    void send_to_root(const std::string& bytes) override {
      std::unique_lock lock(job_.m_);
      Queue& q = job_.queue(rank_, 0);
      q.q.push_back(bytes);
      const std::uint64_t mine = ++q.pushed;
      job_.cv_.notify_all();
      job_.cv_.wait(lock, [&] { return q.popped >= mine; });
    }
    void receive(int from, std::string& bytes) override {
      std::unique_lock lock(job_.m_);
      Queue& q = job_.queue(from, rank_);
      job_.cv_.wait(lock, [&] { return !q.q.empty(); });
      bytes = std::move(q.q.front());
      q.q.pop_front();
      ++q.popped;
      job_.cv_.notify_all();
    }
    bool waiting(int from) override {
      std::lock_guard lock(job_.m_);
      return !job_.queue(from, rank_).q.empty();
    }

   private:
    ThreadJob& job_;
    int rank_;
  };

  int n_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Queue> queues_;
  std::vector<std::unique_ptr<Endpoint>> ends_;
};

}  // namespace velmo::testing
