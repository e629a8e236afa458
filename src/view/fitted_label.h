#pragma once

#include <QFont>
#include <QObject>
#include <QString>

class QLabel;

/// Keeps a label's text whole at every size of the label: the text is drawn
/// in the label's own font where it fits, else in the largest smaller size of
/// that font in which it does (down to 5 points), and fitted again whenever
/// the label is resized. For a label whose text holds a length or a range of
/// offsets, which must never be cut.
class FittedLabel final : public QObject {
    Q_OBJECT
public:
    enum class Lines { One, Wrapped };
    /// label's font as it is now is the largest the text is drawn in.
    explicit FittedLabel(QLabel &label, Lines lines = Lines::One);

    void setText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();
    bool fitsIn(const QFont &font) const;

    QLabel &label_;
    Lines lines_;
    QFont designed_;
};
