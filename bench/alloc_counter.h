// Heap accounting for benchmarks: every operator new of the benchmark program is counted, so a
// benchmark can report the peak of live heap bytes while its measured code ran. The program's
// heap keeps freed memory (no trimming, no mmap for large blocks) so repeated runs are alike.
#pragma once

#include <cstddef>

namespace korvane::bench {

// Live heap bytes now.
std::size_t heap_in_use();
// Restarts the peak at the current live bytes.
void reset_heap_peak();
// Highest live heap bytes since the last reset_heap_peak().
std::size_t heap_peak();

}  // namespace korvane::bench
