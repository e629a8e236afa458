#pragma once

/// How a search compares letters.
enum class CompareMode {
    Exact,      ///< every byte as it is
    IgnoreCase, ///< the letters A-Z and a-z match either case
};
