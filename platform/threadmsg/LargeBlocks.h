#pragma once
// Storage for the long columns of a run (path points, plot rows, chart
// points), which grow by large blocks for as long as the run lasts.

#include <cstddef>

namespace tvmem {

// A block of the given size, or null. One whose size is a multiple of 2 MB is
// aligned to 2 MB and asks for huge pages: a long run then takes its pages
// 512 times less often (each first touch of a page costs a fault). A block of
// exactly 2 MB comes with its memory in place (taken ahead by a thread of
// its own); the pages of others are taken as the block is written. Freed
// with std::free.
void* AllocateLargeBlock(size_t bytes);

inline constexpr size_t kHugePageBytes = size_t(2) << 20;

} // namespace tvmem
