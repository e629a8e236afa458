#pragma once

#include <QDialog>

/// The frame of the viewer's small modal dialogs (Go To, Find, Print): a title
/// bar with a close button only (Print's with none), a fixed size, the
/// 8.25 pt font, the dialog background and an inset bevel, centred on the
/// screen whenever it is shown or resized. The designed outer size is given to
/// the inner area: the window manager adds its frame outside. The dialog adds
/// its controls.
class InsetDialog : public QDialog {
    Q_OBJECT

public:
    enum class TitleBar { CloseButton, NoButton };
    InsetDialog(const QString &objectName, const QString &title, int widthTwips, int heightTwips,
                QWidget *parent, TitleBar titleBar = TitleBar::CloseButton);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
