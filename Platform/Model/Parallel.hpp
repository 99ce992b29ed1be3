#pragma once
// Parallel loops for one prediction spread over several cores. The calling thread always works
// on the loop itself and helpers claim chunks one at a time from a shared counter, so a helper
// that the system has not scheduled yet delays nothing: on a busy machine the loop simply runs
// on fewer threads instead of waiting at a barrier. One loop runs on the shared helpers at a
// time; a second caller meanwhile runs its loop alone, as does a loop of more than 65535
// indices.

#include <functional>

namespace platform::parallel {

// Calls body(i) for every i in [0, count), on the caller and up to threads - 1 helpers;
// returns when all calls have returned. threads <= 1 runs the loop on the caller only.
// body must not throw.
void forEach(int threads, int count, const std::function<void(int)>& body);

}  // namespace platform::parallel
