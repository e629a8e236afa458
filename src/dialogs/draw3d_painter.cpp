/*
 * Applies the computed bevels to real widgets. On each paint the window's direct children are
 * copied into a plain model, Draw3D turns that into lines and a list of controls to restyle, and
 * the lines are drawn with the caller's painter. Restyling is marked by a property on the control,
 * so it happens once however often the window repaints. Engraved captions are separate: they
 * depend on a proxy style that is set on single controls and shared within a window.
 */
#include "dialogs/draw3d_painter.h"

#include "app/form_palette.h"
#include "dialogs/draw3d.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QWidget>

#include <vector>

namespace {
constexpr const char *AppliedProperty = "draw3dApplied";
constexpr const char *EngravingStyleName = "draw3dEngravingStyle";

/// The application's style, except that disabled text is engraved: a copy in
/// Bevel3D::Light one pixel down and to the right, then the text itself in
/// the palette's disabled colour. (Not every style honours Qt's own hint for
/// etched text, so the copy is drawn here, and the hint is off.)
class EngravingStyle final : public QProxyStyle {
public:
    explicit EngravingStyle(const QString &baseKey)
        : QProxyStyle(baseKey) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        // Answering 0 for both hints keeps the base style from adding an etched or dithered effect
        // of its own to the two copies drawn below.
        if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text,
                      QPalette::ColorRole textRole) const override {
        // Without a text role there is no palette entry to recolour, so such text is drawn once,
        // as it comes.
        if (!enabled && textRole != QPalette::NoRole) {
            // Setting the role without naming a colour group changes it in all groups, the
            // disabled one included. This copy must be drawn first, so that the real text lies
            // over it.
            QPalette light = palette;
            light.setColor(textRole, toColour(Bevel3D::Light));
            QProxyStyle::drawItemText(painter, rect.translated(1, 1), flags, light, enabled, text,
                                      textRole);
        }
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }
};

/// Switches off the control's own border and gives it the light grey background.
void applyLook(QWidget *control) {
    // paintDraw3D gets here on every repaint; without the mark, each one would set the palette
    // again and undo a background chosen later.
    if (control->property(AppliedProperty).toBool())
        return;
    control->setProperty(AppliedProperty, true);
    // A control of none of these classes, such as a push button, keeps its border and only gets
    // the background.
    if (auto *frame = qobject_cast<QFrame *>(control))
        frame->setFrameShape(QFrame::NoFrame);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setFrame(false);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        spin->setFrame(false);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setFrame(false);
    QPalette palette = control->palette();
    const QColor grey = toColour(Bevel3D::ControlBack);
    // Widgets differ in the role they fill their background with, so all three are set.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, grey);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}
} // namespace

void useDialogBackground(QWidget *window) {
    useDesignedPalette(window, Colour::LightGrey, Colour::Black);
}

void paintDraw3D(QWidget *window, QPainter &painter, Bevel bevel, int width) {
    const int style = bevel == Bevel::Inset ? Bevel3D::StyleInset : 1;
    if (!window)
        return;
    Draw3DWindow model;
    model.width = window->width();
    model.height = window->height();
    model.tag = window->property("tag").toString();
    // Runs parallel to model.controls, with a null entry for a child that is no widget, so that an
    // index from the plan finds its widget. Null entries are of kind NoRect and so are never in
    // plan.styled.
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
            // Asks whether the child would show if the window did, so the answer does not depend
            // on the window being on screen.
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
    // Without antialiasing the lines fill whole pixels instead of blurring across two.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    for (const Draw3DLine &line : plan.lines) {
        // Square caps extend a line by half the pen width at both ends, which closes the corners
        // where two sides meet.
        painter.setPen(QPen(toColour(line.colour), line.penWidth, Qt::SolidLine, Qt::SquareCap,
                            Qt::MiterJoin));
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }
    painter.restore();
}

void engraveDisabledText(QWidget *control) {
    if (!control)
        return;
    QPalette palette = control->palette();
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, toColour(Bevel3D::Dark));
    control->setPalette(palette);

    // One style for all the engraved controls of a window, gone with it.
    QWidget *owner = control->window() != control ? control->window() : control;
    // The class has no Q_OBJECT macro, so its type alone would match any QProxyStyle; the object
    // name tells this one apart.
    auto *style = owner->findChild<EngravingStyle *>(QLatin1String(EngravingStyleName),
                                                     Qt::FindDirectChildrenOnly);
    if (!style) {
        style = new EngravingStyle(control->style()->name());
        style->setObjectName(QLatin1String(EngravingStyleName));
        // QWidget::setStyle does not take ownership, so the parent is what deletes the style.
        style->setParent(owner);
    }
    control->setStyle(style);
}
