// Spreading many independent, memory-hungry computations over workers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bank {

// Computes `work(i)` for every i below `count` on `workers` workers and gives the results in
// order; nothing when one of them gave nothing. `progress(done)` is called on the calling thread
// as results arrive. Where the platform can, the workers are processes of their own: a password
// hash maps and unmaps tens of MiB, and threads of one process would wait for each other on the
// kernel's lock of their shared memory map. Every worker runs with every signal blocked, and only
// the calling thread reads the input or writes the screen.
std::optional<std::vector<std::string>> spread_work(
    int count, int workers, const std::function<std::optional<std::string>(int)>& work,
    const std::function<void(int done)>& progress);

}  // namespace bank
