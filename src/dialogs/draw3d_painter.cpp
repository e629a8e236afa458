#include "dialogs/draw3d_painter.h"

#include "dialogs/draw3d.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <vector>

namespace {
constexpr const char *AppliedProperty = "draw3dApplied";

QColor toColor(uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

/// Switches off the control's own border and gives it the light grey background.
void applyLook(QWidget *control) {
    if (control->property(AppliedProperty).toBool())
        return;
    control->setProperty(AppliedProperty, true);
    if (auto *frame = qobject_cast<QFrame *>(control))
        frame->setFrameShape(QFrame::NoFrame);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setFrame(false);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        spin->setFrame(false);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setFrame(false);
    QPalette palette = control->palette();
    const QColor grey = toColor(Bevel3D::ControlBack);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, grey);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}
} // namespace

void paintDraw3D(QWidget *window, QPainter &painter, int style, int width) {
    if (!window)
        return;
    Draw3DWindow model;
    model.width = window->width();
    model.height = window->height();
    model.tag = window->property("tag").toString();
    std::vector<QWidget *> widgets;
    for (QObject *child : window->children()) {
        Draw3DControl control;
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            control.kind = Draw3DControl::Kind::NoRect;
        else if (qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget))
            control.kind = Draw3DControl::Kind::Menu;
        if (control.kind == Draw3DControl::Kind::Control) {
            const QRect r = widget->geometry();
            control.left = r.left();
            control.top = r.top();
            control.width = r.width();
            control.height = r.height();
            control.visible = widget->isVisibleTo(window);
        }
        control.tag = child->property("tag").toString();
        model.controls.push_back(control);
        widgets.push_back(widget);
    }

    const Draw3DPlan plan = Draw3D(model, style, width);
    for (const int index : plan.styled)
        applyLook(widgets[static_cast<size_t>(index)]);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    for (const Draw3DLine &line : plan.lines) {
        painter.setPen(
            QPen(toColor(line.colour), line.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }
    painter.restore();
}
