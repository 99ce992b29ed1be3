#pragma once
// The process-wide compute pool: one helper thread per core but one, shared by every loop of
// arithmetic in the process (image and text predictions, search stripes, tokenizer loading).
//
//   platform::parallel::forEach(threads, count, body)
//
// calls body(i) once for every i in [0, count) and returns when all calls have returned. The
// calling thread always works on its own loop; idle helpers only claim indices one at a time
// from it, so a loop never waits for a helper that the system has not scheduled: on a busy
// machine it simply runs on fewer threads. Several callers may run loops at once; the helpers
// spread over them, and a helper joins only while fewer threads than cores are running loop
// bodies, so callers plus helpers never oversubscribe the machine.
//
// Which thread runs an index is not fixed. A caller that needs results independent of the
// number of threads (as a prediction does) splits its work into pieces that do not depend on
// `threads` and combines their results in index order.
//
// Rules for bodies: they must not throw, and they should not block on locks or I/O (they hold a
// core that other loops could use). A body may itself call forEach; that inner loop runs on
// its caller and idle helpers like any other. Helpers run the GEMM engines single-threaded.

#include <functional>

namespace platform::parallel {

// The pool's threads: its helpers plus one caller, which is the logical cores the process may
// run on (at least 2).
int threads();

// Calls body(i) for every i in [0, count) on the caller and at most threads - 1 helpers at a
// time; threads <= 1 (or count <= 1) runs the loop on the caller alone, in index order.
void forEach(int threads, int count, const std::function<void(int)>& body);

// The same with every helper allowed to join.
inline void forEach(int count, const std::function<void(int)>& body) {
    forEach(threads(), count, body);
}

}  // namespace platform::parallel
