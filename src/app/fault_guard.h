#pragma once

#include <cstdint>

/// Runs scan(context) on this thread with the bus errors of the bytes
/// [begin, begin + size) caught: a touch of a page there that the file behind
/// a mapping no longer holds (or cannot read) ends the scan at once, and the
/// result is false; true when the scan ran to its end. A bus error anywhere
/// else, on another thread or outside a guarded scan goes to the handler that
/// was there before (the system's, which ends the program, by default).
///
/// The first call installs the process's SIGBUS handler, once. Guarded scans
/// do not nest.
///
/// The scan is left by a jump out of the signal handler: no object with a
/// destructor may live in it at the place it touches the bytes (nothing would
/// destroy it), it must not allocate or take a lock, and it must not throw.
/// Plain loops over the bytes and calls of functions that work the same way
/// are what it is for.
[[nodiscard]] bool runGuarded(const char *begin, int64_t size, void (*scan)(void *context),
                              void *context) noexcept;
