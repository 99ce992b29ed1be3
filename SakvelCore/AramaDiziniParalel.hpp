#pragma once
// The parallel loop of the search index (ranked search, loading, groups) on the
// process-wide compute pool (platform::parallel), for the index's own source files.

#include <cstddef>
#include <functional>

namespace sakvel::arama {

// Runs f(0), ..., f(sayi - 1) on the caller and the pool's idle helpers; returns when
// all are done. f must not throw.
void paralel(std::size_t sayi, const std::function<void(std::size_t)>& f);

}  // namespace sakvel::arama
