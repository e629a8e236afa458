#pragma once

#include "view/cursor_state.h"

#include <QString>

#include <cstdint>
#include <optional>

/// The bytes a Select range dialog names in a file of fileLength bytes whose
/// page on view starts at the 0-based offset pageTopOffset0. From is a go-to
/// text (parseGoToOffset); To is one too, or +N: the N bytes from From on.
/// Nothing when either text is not valid, an offset lies outside the file,
/// To lies before From, or N is 0 or reaches past the end.
[[nodiscard]] std::optional<ByteRange> parseSelectRange(const QString &from, const QString &to,
                                                        int64_t fileLength, int64_t pageTopOffset0);
