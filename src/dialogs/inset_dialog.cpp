/*
 * Fixes the frame's flags, size, font and background in the constructor, paints the bevel beneath
 * the child controls and centres the dialog when it is shown.
 */
#include "dialogs/inset_dialog.h"

#include "app/form_metrics.h"
#include "dialogs/draw3d_painter.h"

#include <QPainter>

InsetDialog::InsetDialog(const QString &objectName, const QString &title, int widthTwips,
                         int heightTwips, QWidget *parent, TitleBar titleBar)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(title);
    // CustomizeWindowHint drops the default title bar buttons, so a close button appears only
    // where its flag is added.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (titleBar == TitleBar::CloseButton)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setModal(true);
    setFixedSize(tw(widthTwips), tw(heightTwips));
    useDesignedFont(this);
    useDialogBackground(this);
}

void InsetDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintDraw3D(this, painter, Bevel::Inset, 1);
}

void InsetDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void InsetDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // A resize before the first show needs no centring, because showEvent() does it.
    if (isVisible())
        centreOnScreen(this);
}
