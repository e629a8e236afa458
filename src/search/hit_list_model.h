#pragma once

#include "view/char_codec.h"

#include <QAbstractListModel>
#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class SearchPattern;
class ViewedDocument;

/// The results window's title: "Nibbler Results (1,234 hits)" ("1 hit"), with
/// ", 42%" while the search runs; past the list's cap "Nibbler Results (first
/// 1,000,000 of 5,123,456 hits)".
QString resultsTitle(int64_t listed, int64_t total, std::optional<int> percent = std::nullopt);

/// Find all's list: one row a hit, with its offset, its bytes in hex (at most
/// 16) and as characters in the view's encoding. It holds the hits' offsets
/// alone (8 bytes each) and reads a row's bytes from the file only when the
/// row is asked for (drawn): a row whose bytes no longer match the search's
/// pattern (the file changed) is stale, drawn struck out.
class HitListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    /// What a row shows, read afresh.
    struct Row {
        QString text;
        bool stale = false;
    };
    enum Role {
        /// The Row itself, for the list's painter: one read a row drawn.
        RowRole = Qt::UserRole + 1,
        /// Whether the row is stale (bool).
        StaleRole,
        /// The hit's 0-based offset (qint64).
        OffsetRole,
    };

    explicit HitListModel(QObject *parent = nullptr);
    ~HitListModel() override;

    /// A new list, empty, of pattern's hits in document (none: no file).
    void reset(ViewedDocument *document, std::shared_ptr<const SearchPattern> pattern,
               CharEncoding encoding);
    /// More hits, after those listed.
    void append(std::span<const int64_t> offsets);
    /// The characters' encoding of the rows drawn from now on.
    void setCharacters(CharEncoding encoding);
    /// The font of the rows; stale ones are drawn in it struck out.
    void setFont(const QFont &font) { font_ = font; }

    const std::vector<int64_t> &offsets() const { return offsets_; }
    const std::shared_ptr<const SearchPattern> &pattern() const { return pattern_; }
    ViewedDocument *document() const { return document_; }
    /// Reads row r's bytes and makes its text.
    Row row(int r) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    ViewedDocument *document_ = nullptr;
    std::shared_ptr<const SearchPattern> pattern_;
    CharEncoding encoding_ = CharEncoding::Standard;
    std::vector<int64_t> offsets_;
    QFont font_;
};

Q_DECLARE_METATYPE(HitListModel::Row)
