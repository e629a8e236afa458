/*
 * Backs the list of hits with their offsets and makes a row's text from the file when a view asks
 * for it. reset sets the document, pattern and encoding that rows depend on, and append adds
 * offsets at the end. row reads the bytes, tries the pattern on them again and formats them, and
 * data answers from row or from the offset alone. No row is cached, so a change in the file shows
 * at the next request.
 */
#include "search/hit_list_model.h"

#include "app/thousands.h"
#include "app/viewed_document.h"
#include "search/search_pattern.h"
#include "view/line_format.h"

#include <algorithm>
#include <system_error>

namespace {
/// The most bytes a row shows.
constexpr int64_t RowBytes = 16;

QString number(int64_t value) {
    return value == 0 ? QStringLiteral("0") : groupThousands(value);
}
} // namespace

QString resultsTitle(int64_t listed, int64_t total, std::optional<int> percent) {
    const QString running = percent ? QStringLiteral(", %1%").arg(*percent) : QString();
    if (total > listed)
        return QStringLiteral("Nibbler Results (first %1 of %2 hits%3)")
            .arg(number(listed), number(total), running);
    return QStringLiteral("Nibbler Results (%1 %2%3)")
        .arg(number(total), total == 1 ? QStringLiteral("hit") : QStringLiteral("hits"), running);
}

HitListModel::HitListModel(QObject *parent)
    : QAbstractListModel(parent) {}

HitListModel::~HitListModel() = default;

void HitListModel::reset(ViewedDocument *document, std::shared_ptr<const SearchPattern> pattern,
                         CharEncoding encoding) {
    beginResetModel();
    document_ = document;
    pattern_ = std::move(pattern);
    encoding_ = encoding;
    offsets_.clear();
    // clear alone keeps the capacity, and a million offsets take 8 MB.
    offsets_.shrink_to_fit();
    endResetModel();
}

void HitListModel::append(std::span<const int64_t> offsets) {
    // An empty batch would announce a last row before the first, which beginInsertRows does not
    // allow.
    if (offsets.empty())
        return;
    const auto first = static_cast<int>(offsets_.size());
    // Both row numbers are inclusive: 3 offsets after 10 listed ones announce rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(offsets.size()) - 1);
    offsets_.insert(offsets_.end(), offsets.begin(), offsets.end());
    endInsertRows();
}

void HitListModel::setCharacters(CharEncoding encoding) {
    if (encoding == encoding_)
        return;
    encoding_ = encoding;
    if (!offsets_.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

HitListModel::Row HitListModel::row(int r) const {
    Row row;
    if (r < 0 || r >= rowCount() || !document_ || !pattern_)
        return row;
    const int64_t at = offsets_[static_cast<size_t>(r)];
    const int64_t n = pattern_->maxLength();
    row.text = QString::fromLatin1(offsetLabel(at, offsetDigits(document_->knownLength()))) +
               QStringLiteral("   ");
    // The hit's bytes, and those around it that its characters may need.
    const int64_t from = std::max<int64_t>(0, at - CharContextBytes);
    // The hit's place within the buffer; near the file's start it is smaller, at most 1 for a hit
    // at offset 1.
    const int64_t before = at - from;
    QByteArray bytes(static_cast<qsizetype>(before + n + CharContextBytes), Qt::Uninitialized);
    try {
        bytes.resize(static_cast<qsizetype>(document_->readAt(from, bytes.data(), bytes.size())));
    } catch (const std::system_error &) {
        // Drawn as a row whose bytes are gone; the failure is told by what reads next.
        row.stale = true;
        return row;
    }
    // A pattern's hits can differ in length, so the length is found again from the bytes; 0 means
    // that the pattern no longer matches here.
    const int64_t length = pattern_->hitAt(bytes, before, from);
    row.stale = length == 0;
    const int64_t shown =
        std::clamp<int64_t>(std::min(row.stale ? n : length, RowBytes), 0, bytes.size() - before);
    QByteArray hex;
    for (int64_t i = 0; i < shown; ++i) {
        if (i > 0)
            hex += ' ';
        appendHexByte(hex, static_cast<unsigned char>(bytes.constData()[before + i]));
    }
    // Padded to the longest hit the pattern can have, so that the characters line up from row to
    // row: two digits and a blank a byte, less the last blank, so 4 bytes take 11 places and 16 or
    // more take 47.
    const int64_t width = std::min(n, RowBytes) * 3 - 1;
    hex = hex.leftJustified(static_cast<qsizetype>(width), ' ');
    const QByteArrayView all(bytes);
    const QByteArray characters = charactersAsUtf8(
        encoding_, at, all.sliced(before, shown), all.first(before),
        all.sliced(before + shown)
            .first(std::min<int64_t>(CharContextBytes, bytes.size() - before - shown)));
    row.text += QString::fromLatin1(hex) + QStringLiteral("   ") + QString::fromUtf8(characters);
    return row;
}

// Only the root has rows; a list's items have no children.
int HitListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(offsets_.size());
}

QVariant HitListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row(index.row()).text;
    case RowRole:
        return QVariant::fromValue(row(index.row()));
    case StaleRole:
        return row(index.row()).stale;
    case OffsetRole:
        // Needs no read of the file; the row check at the top keeps the index in range.
        return QVariant::fromValue<qint64>(offsets_[static_cast<size_t>(index.row())]);
    case Qt::FontRole: {
        QFont font = font_;
        // Asking for the font reads the row's bytes as well, since only they tell whether it is
        // stale.
        font.setStrikeOut(row(index.row()).stale);
        return font;
    }
    default:
        return {};
    }
}
