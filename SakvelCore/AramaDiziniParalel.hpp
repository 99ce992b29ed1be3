#pragma once
// The parallel loop of the search index (ranked search, loading, groups), for its own
// source files only.

#include <cstddef>
#include <functional>

namespace sakvel::arama {

// Runs f(0), ..., f(sayi - 1) on the caller and the pool's helpers; returns when all
// are done. f must not throw.
void paralel(std::size_t sayi, const std::function<void(std::size_t)>& f);

}  // namespace sakvel::arama
