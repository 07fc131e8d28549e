// The list read whole walked in pieces side by side: the threads a run
// takes, the pieces of a list, and work on numbered parts handed on in
// their order.
#ifndef NODELOOKUP_PIECES_H_
#define NODELOOKUP_PIECES_H_

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "formats/nodelist_file.h"

namespace nodelookup {

// The processors this process may run on (taskset, a container's share);
// NODELOOKUP_THREADS, when set to a number from 1 up, instead.
int WorkThreads();

// A list is cut into pieces only from this size on, none smaller.
inline constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

// The pieces of the list for threads threads (one piece for one thread or a
// small list), each with its walk and line count at its start.
std::vector<formats::NodelistPiece> ListPieces(std::string_view bytes, int threads);

// Runs work(i) for every i below count on up to threads threads, and
// done(i) on the calling thread for i = 0, 1, ... in turn as each is ready.
void RunInOrder(std::size_t count, int threads, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& done);

}  // namespace nodelookup

#endif  // NODELOOKUP_PIECES_H_
