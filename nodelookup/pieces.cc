#include "nodelookup/pieces.h"
#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace nodelookup {

namespace {

// Pieces for each thread, so that one slow piece holds up little, and
// pieces of about a megabyte on a large list, so that the output held at
// once stays small; the parts a thread may be ahead of those handed on.
constexpr std::size_t kPiecesPerThread = 4;
constexpr std::size_t kPieceTarget = std::size_t{1} << 20;
constexpr std::size_t kPartsAhead = 2;

}  // namespace

int WorkThreads() { return platform::WorkThreadsFrom("NODELOOKUP_THREADS", 256); }

std::vector<formats::NodelistPiece> ListPieces(std::string_view bytes, int threads) {
  const std::size_t wanted =
      std::min(std::max(static_cast<std::size_t>(threads) * kPiecesPerThread, bytes.size() / kPieceTarget),
               std::max<std::size_t>(1, bytes.size() / kPieceBytes));
  std::vector<formats::NodelistPiece> pieces = formats::CutNodelist(bytes, threads > 1 ? wanted : 1);
  if (pieces.size() == 1) return pieces;
  std::vector<formats::PieceSummary> summaries(pieces.size());
  RunInOrder(
      pieces.size(), threads, [&](std::size_t i) { summaries[i] = formats::SummarizePiece(bytes, pieces[i]); },
      [](std::size_t) {});
  formats::ChainPieces(pieces, summaries);
  return pieces;
}

void RunInOrder(std::size_t count, int threads, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& done) {
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      done(i);
    }
    return;
  }
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable ready_changed;
  std::vector<char> ready(count, 0);
  std::size_t handed = 0;  // parts done() has had (under mutex)
  const std::size_t window = static_cast<std::size_t>(threads) * kPartsAhead;
  auto take = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      {
        // No further ahead of the parts handed on than the window, so that
        // the parts made and not yet handed on stay few.
        std::unique_lock<std::mutex> lock(mutex);
        ready_changed.wait(lock, [&] { return i < handed + window; });
      }
      work(i);
      std::lock_guard<std::mutex> lock(mutex);
      ready[i] = 1;
      ready_changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const std::size_t n = std::min(count, static_cast<std::size_t>(threads));
  for (std::size_t t = 0; t < n; ++t) workers.emplace_back(take);
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    ready_changed.wait(lock, [&] { return ready[i] != 0; });
    lock.unlock();
    done(i);
    lock.lock();
    handed = i + 1;
    ready_changed.notify_all();
  }
  for (std::thread& w : workers) w.join();
}

}  // namespace nodelookup
