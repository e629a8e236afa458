#pragma once

#include <QDialog>

class QPushButton;
class QScrollArea;

/// The help window: one fixed page about the main window's menus and scroll
/// controls. Modeless; closing it destroys it. It centres itself on the screen
/// when shown and after every change of size while in its normal state; a
/// screen too small for it shrinks it, and its page then scrolls.
class FormHelp final : public QDialog {
    Q_OBJECT

public:
    explicit FormHelp(QWidget *parent = nullptr);

    /// Shows the help window of parent without waiting for it: the open one
    /// brought to the front, or a new one. Returns it.
    static FormHelp *showHelp(QWidget *parent);

    QPushButton *closeButton() const { return close_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createLabels();
    void centreIfNormal();

    QScrollArea *scroller_ = nullptr;
    QWidget *page_ = nullptr;
    QPushButton *close_ = nullptr;
};
