#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

/// Every 0-based start of needle in data, overlapping ones included; with
/// ignoreCase the letters A-Z and a-z match either case. The plain search the
/// matcher and the search engine are checked against.
std::vector<int64_t> referenceHits(const QByteArray &data, const QByteArray &needle,
                                   bool ignoreCase);

/// The same for a masked pattern: byte i of the needle matches a byte b of the
/// data where (b & masks[i]) == (needle[i] & masks[i]).
std::vector<int64_t> referenceMaskedHits(const QByteArray &data, const QByteArray &needle,
                                         const QByteArray &masks);

/// The same for a text whose character i may be any of characters[i] (its
/// case forms in an encoding), the forms of a character tried in turn; only
/// the starts that are multiples of step.
std::vector<int64_t> referenceVariantHits(const QByteArray &data,
                                          const QList<QList<QByteArray>> &characters, int step = 1);
