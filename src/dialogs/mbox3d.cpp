/*
 * Shows a message box from a layout computed once in the constructor; the controls, the painted
 * title frame and the key handling all read that same plan. Each button carries its own code, and
 * a click stores it as the result and ends the dialog. Closing without a click leaves the result
 * that the constructor was given. On showing, the first button takes the focus, and a short timer
 * may then hand it to the default button. Mouse events on the title label pass through an event
 * filter, which moves the borderless window.
 */
#include "dialogs/mbox3d.h"

#include "app/colours.h"
#include "app/form_metrics.h"
#include "app/form_palette.h"
#include "dialogs/draw3d_painter.h"
#include "dialogs/mbox3d_icons.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

constexpr QColor LightGrey = toColour(Colour::LightGrey);
constexpr QColor DarkGrey = toColour(Colour::Grey);
constexpr uint32_t DesignedTitleBack = Colour::Navy;
constexpr uint32_t DesignedTitleText = Colour::White;
/// Below this the title's text cannot be read on its bar.
constexpr double MinimumTitleContrast = 3.0;

/// The message text: a label (so that assistive technology reads it) that
/// draws the lines exactly as the layout counted them.
class MBox3DTextLabel final : public QLabel {
public:
    MBox3DTextLabel(const QString &text, const MBox3DFontMetrics &metrics, QWidget *parent)
        : QLabel(parent)
        , metrics_(metrics) {
        // A message that looks like markup is shown as written; the label's default format would
        // guess and might format it.
        setTextFormat(Qt::PlainText);
        setText(text);
        setFocusPolicy(Qt::NoFocus);
        setTextInteractionFlags(Qt::NoTextInteraction);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setFont(metrics_.font());
        painter.setPen(palette().color(QPalette::WindowText));
        const int lineHeight = metrics_.letterHeight();
        const int ascent = QFontMetrics(metrics_.font()).ascent();
        int y = 0;
        for (const QString &line : metrics_.wrappedLines(text(), width())) {
            // drawText() places the baseline, not the top, hence the ascent. With a line height of
            // 16 and an ascent of 13, the baselines of three lines fall at 13, 29 and 45.
            painter.drawText(0, y + ascent, line);
            y += lineHeight;
        }
    }

private:
    // As a child, the label is deleted by the base class destructor, after the box's own members
    // are gone; this copy stays valid until then.
    const MBox3DFontMetrics metrics_;
};

QString iconName(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Stop:
        return QStringLiteral("Stop");
    case MessageIcon::Question:
        return QStringLiteral("Question");
    case MessageIcon::Exclamation:
        return QStringLiteral("Exclamation");
    case MessageIcon::Information:
        return QStringLiteral("Information");
    case MessageIcon::None:
        break;
    }
    return {};
}

} // namespace

// Members are built in the order the class declares them, so metrics_ must stay declared before
// plan_, whose layout measures with it. The plan in turn must be complete before createControls(),
// which takes the texts, rectangles and buttons from it.
MBox3D::MBox3D(const QString &text, int style, const QString &title, int previousResult,
               QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , metrics_(mbox3DFont())
    , plan_(MBox3DLayout(text, style, title, metrics_, logicalDpi()))
    , result_(previousResult) {
    setObjectName(QStringLiteral("MBox3D"));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(plan_.title);
    setAccessibleName(plan_.title);
    setAccessibleDescription(plan_.text);
    setFont(metrics_.font());
    useDialogBackground(this);
    setFixedSize(plan_.window);
    createControls();
    centreOnScreen(this);
}

void MBox3D::createControls() {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("MBox3DTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setText(plan_.title);
    title_->setAlignment(Qt::AlignCenter);
    title_->setGeometry(plan_.titleLabel);
    title_->setAutoFillBackground(true);
    // The desktop's colours of an active title bar; where its palette leaves one
    // of them out (the two come out alike), the designed navy and white.
    const QPalette desktop = QGuiApplication::palette();
    QColor titleBack = desktop.color(QPalette::Active, QPalette::Highlight);
    QColor titleText = desktop.color(QPalette::Active, QPalette::HighlightedText);
    // Both colours are replaced together, so a desktop colour is never paired with a designed one.
    if (contrastRatio(titleBack, titleText) < MinimumTitleContrast) {
        titleBack = toColour(DesignedTitleBack);
        titleText = toColour(DesignedTitleText);
    }
    QPalette titleColours = title_->palette();
    // Setting all three groups keeps the bar's colours the same when the box is inactive or
    // disabled.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        titleColours.setColor(group, QPalette::Window, titleBack);
        titleColours.setColor(group, QPalette::WindowText, titleText);
    }
    title_->setPalette(titleColours);
    title_->installEventFilter(this);

    // The label is created even for MessageIcon::None, with a null pixmap and hidden, so
    // iconLabel() still returns a label.
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("MBox3DPicture"));
    picture_->setGeometry(plan_.picture);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_->setPixmap(QPixmap::fromImage(MBox3DIconPicture(plan_.icon)));
    picture_->setAccessibleName(iconName(plan_.icon));
    picture_->setVisible(plan_.icon != MessageIcon::None);

    text_ = new MBox3DTextLabel(plan_.text, metrics_, this);
    text_->setObjectName(QStringLiteral("MBox3DText"));
    text_->setGeometry(plan_.textArea);
    text_->setAccessibleName(plan_.text);

    // With no default among the buttons, Enter presses the focused one.
    const bool focusedIsDefault = plan_.defaultButton < 0;
    for (size_t i = 0; i < plan_.buttons.size(); ++i) {
        const MessageButton &planned = plan_.buttons[i];
        auto *button = new QPushButton(planned.caption, this);
        button->setObjectName(QStringLiteral("MBox3DButton%1").arg(i));
        button->setGeometry(plan_.buttonRects[i]);
        button->setProperty("tag", QString::number(planned.code));
        // With a default button planned, autoDefault is off, so a focused button does not take
        // Enter away from it. With none, whichever button has the focus acts as the default.
        button->setAutoDefault(focusedIsDefault);
        button->setDefault(static_cast<int>(i) == plan_.defaultButton);
        const int code = planned.code;
        connect(button, &QPushButton::clicked, this, [this, code] { pressButton(code); });
        buttons_.push_back(button);
    }
    if (!buttons_.empty())
        buttons_.front()->setFocus(Qt::OtherFocusReason);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("MBox3DTimer"));
    timer_->setSingleShot(true);
    timer_->setInterval(MBox3DFocusDelay);
    connect(timer_, &QTimer::timeout, this, &MBox3D::focusTimerFired);
}

// This handler is public and may be called before the timer expires; stopping the timer first
// keeps a later timeout from moving the focus again. Without a default button the focus stays
// where it is.
void MBox3D::focusTimerFired() {
    timer_->stop();
    if (plan_.defaultButton >= 0 && plan_.defaultButton < buttonCount())
        buttons_[static_cast<size_t>(plan_.defaultButton)]->setFocus(Qt::OtherFocusReason);
}

// result_ is set before done(), which ends exec(), after which the caller reads MBox3DResult().
void MBox3D::pressButton(int code) {
    result_ = code;
    done(code);
}

void MBox3D::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Going on would move the focus away from the button the user had reached and start
    // the timer again.
    if (event->spontaneous())
        return;
    if (!buttons_.empty())
        buttons_.front()->setFocus(Qt::OtherFocusReason);
    if (plan_.focusTimer)
        timer_->start();
}

// Later strokes cover earlier ones: the background comes first, then the edge in list order,
// ending with its black outline. The two white lines must follow the title frame, as they partly
// cover its lower and right sides.
void MBox3D::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), LightGrey);
    for (const MBox3DStroke &stroke : MBox3DEdge(size())) {
        painter.setPen(QPen(toColour(stroke.colour), stroke.penWidth, Qt::SolidLine, Qt::FlatCap,
                            Qt::MiterJoin));
        if (stroke.rectangle)
            painter.drawRect(QRect(stroke.line.p1(), stroke.line.p2()));
        else
            painter.drawLine(stroke.line);
    }
    painter.setPen(QPen(DarkGrey, 2));
    // The 2-pixel pen is centred on its line, so the rectangle is drawn 1 pixel further in. For a
    // frame from 9 to 351 across, the lines run at 10 and 350 and the strokes fill 9 to 11 and 349
    // to 351, staying inside the frame.
    painter.drawRect(plan_.shape.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(plan_.line1);
    painter.drawLine(plan_.line2);
}

// Plain Escape is accepted even when there is nothing to press, because QDialog would otherwise
// close the box on it. Clicking the cancel button, rather than rejecting, makes its code the
// result.
void MBox3D::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape presses the cancel button; a box without one ignores it.
        if (plan_.cancelButton >= 0)
            buttons_[static_cast<size_t>(plan_.cancelButton)]->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool MBox3D::eventFilter(QObject *watched, QEvent *event) {
    if (watched == title_ && titleMouseEvent(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Returns true for a press, move or release, which keeps these from the label itself; other events
// go on to it.
bool MBox3D::titleMouseEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || dragging_)
            return true;
        // Cleared again below if the window system takes over the move, as the release may then
        // not reach the label.
        dragging_ = true;
        dragOrigin_ = mouse->position().toPoint();
        // Where the window system does not let a program place its windows, it moves them.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
            windowHandle() && windowHandle()->startSystemMove())
            dragging_ = false;
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (dragging_ && at != lastDragPos_) {
            // Positions are relative to the label, which moves with the box. Pressed at (50, 8)
            // and dragged to (53, 8), the box moves 3 pixels right and the pointer is over (50, 8)
            // again, so dragOrigin_ must stay unchanged during the drag.
            move(pos() + (at - dragOrigin_));
            lastDragPos_ = at;
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return false;
    }
}
