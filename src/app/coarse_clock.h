#pragma once

#include <chrono>
#include <ctime>

/// The monotonic clock at the kernel's tick (a few milliseconds), which costs
/// no system call: what paces event processing in the long jobs.
inline std::chrono::nanoseconds coarseMonotonicNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}
