#pragma once

#include <QByteArray>

#include <cstdint>

/// How a search compares letters.
enum class CompareMode {
    Exact,      ///< every byte as it is
    IgnoreCase, ///< the letters A-Z and a-z match either case
};

/// The search: what is looked for and where the last hit is. A value, saved
/// and given back whole when a search is cancelled.
struct SearchState {
    QByteArray SearchText;
    CompareMode SearchCompareMode = CompareMode::Exact;
    int64_t SearchPos = 0; ///< 1-based start of the block of the last hit; 0: no search to continue
    int SearchIndex = 0;   ///< 1-based place of the hit in that block
    bool SearchFound = false;
};
