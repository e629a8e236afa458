#pragma once

#include "dialogs/mbox3d_font_metrics.h"
#include "dialogs/mbox3d_layout.h"

#include <QDialog>
#include <QPoint>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QTimer;

/// The program's own message box: a borderless light grey panel with a raised
/// edge, a sunken title bar in the active title colours that drags the box, an
/// optional icon, the message as plain text and one to three buttons. Pressing
/// a button closes the box with that button's code; closing it any other way
/// keeps the code it was created with.
class MBox3D final : public QDialog {
    Q_OBJECT

public:
    /// previousResult is what the box answers when it is closed without a button.
    MBox3D(const QString &text, int style, const QString &title, int previousResult,
           QWidget *parent = nullptr);

    /// The code of the button pressed, or previousResult.
    int MBox3DResult() const { return result_; }

    /// The computed layout the box shows.
    const MBox3DGeometry &plan() const { return plan_; }
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    QPushButton *button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
    QLabel *titleLabel() const { return title_; }
    QLabel *textLabel() const { return text_; }
    QLabel *iconLabel() const { return picture_; }
    QTimer *focusTimer() const { return timer_; }

    /// The focus timer's handler: the default button takes the focus.
    void focusTimerFired();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void pressButton(int code);
    bool titleMouseEvent(QEvent *event);

    MBox3DFontMetrics metrics_;
    MBox3DGeometry plan_;
    int result_ = 0;

    QLabel *title_ = nullptr;
    QLabel *text_ = nullptr;
    QLabel *picture_ = nullptr;
    std::vector<QPushButton *> buttons_;
    QTimer *timer_ = nullptr;

    bool dragging_ = false;
    QPoint dragOrigin_;
    QPoint lastDragPos_;
};
