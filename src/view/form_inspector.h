#pragma once

#include "view/cursor_bytes.h"
#include "view/inspector_rows.h"

#include <QDialog>

#include <vector>

class MessageService;
class ViewedDocument;
class QLabel;
class QPushButton;
class QRadioButton;

/// The data inspector: a modeless tool window on top of the main window that
/// shows the bytes at the cursor read as numbers, a character and a time, in
/// the byte order its two option buttons choose. Its owner calls follow()
/// whenever the cursor moves or the open file changes. "&Copy" reads the bytes
/// again and puts every row on the clipboard as "name: value" lines (nothing,
/// when that read fails). Closing the window (its close button or Escape) only
/// hides it and emits closedByUser().
class FormInspector final : public QDialog {
    Q_OBJECT

public:
    explicit FormInspector(MessageService &messages, QWidget *parent = nullptr);
    /// Its size, without the frame.
    static QSize designedSize();

    /// Reads the bytes at the 0-based cursor in document and shows their
    /// rows: empty values with no file open, an em dash in every row after a
    /// failed read (reported as CursorBytes does). Nothing is read while the
    /// window is hidden; showing it reads the bytes at the cursor last given.
    void follow(ViewedDocument *document, int64_t cursor);

    /// The rows on show, as the Copy button puts them on the clipboard.
    QString copyText() const { return inspectorText(rows_); }
    const std::vector<InspectorRow> &rows() const { return rows_; }

signals:
    /// The user closed the window.
    void closedByUser();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void createControls();
    /// The rows of the bytes last read, in the byte order chosen, into the labels.
    void showRows();

    /// Reads the bytes at the cursor last given, if the window shows.
    void readShown();
    /// The Copy button.
    void copyRows();

    MessageService &messages_;
    ViewedDocument *document_ = nullptr;
    int64_t cursor_ = 0;
    CursorBytes reader_;
    BytesAtCursor read_;
    ByteOrder order_ = ByteOrder::LittleEndian;
    std::vector<InspectorRow> rows_;
    bool placed_ = false;

    QRadioButton *Opt_Little = nullptr;
    QRadioButton *Opt_Big = nullptr;
    QPushButton *Button_Copy = nullptr;
    std::vector<QLabel *> values_;
};
