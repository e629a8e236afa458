/*
 * Shows a frameless splash window with a drawn logo, a banner and two text rows, then gives way to
 * the main window. The constructor builds the child widgets and leaves version and year blank;
 * start() fills them, places everything, shows the window and starts the timer. The timer's tick
 * ends the splash by emitting handOver and scheduling the window's deletion. The two pictures draw
 * themselves through paint functions given to them, while their bevels are drawn by the window
 * around them.
 */
#include "app/form_logo.h"

#include "app/app_identity.h"
#include "app/form_metrics.h"
#include "dialogs/draw3d_painter.h"

#include <QCoreApplication>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr QColor LogoBlue(0x1E, 0x3A, 0x5F);

/// A picture of the splash: a control of its own, so that it gets its bevel.
class Picture final : public QWidget {
public:
    // paint is called on every repaint without a check, so it must not be empty.
    Picture(QWidget *parent, std::function<void(QPainter &, const QRect &)> paint)
        : QWidget(parent)
        , paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        paint_(painter, rect());
    }

private:
    std::function<void(QPainter &, const QRect &)> paint_;
};

// Leaves its pen and font set on the painter: harmless here, as Picture makes a new painter for
// each paint event.
void paintBanner(QPainter &painter, const QRect &box) {
    painter.fillRect(box, LogoBlue);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(std::max(6, box.height() / 2));
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("hex viewer"));
}
} // namespace

// Every measure is a share of box, so the logo scales with it. In a box of 1000 by 400 at the
// origin the cell spans x 60 to 480 and y 56 to 344, and the name starts at x 520.
void paintNibblerLogo(QPainter &painter, const QRect &box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(box, LogoBlue);
    // A byte cell with a bite taken out of its corner.
    const QRectF cell = QRectF(box).adjusted(box.width() * 0.06, box.height() * 0.14,
                                             -box.width() * 0.52, -box.height() * 0.14);
    QPainterPath path;
    path.addRoundedRect(cell, cell.height() * 0.12, cell.height() * 0.12);
    QPainterPath bite;
    const double r = cell.height() * 0.28;
    bite.addEllipse(QPointF(cell.right(), cell.top()), r, r);
    bite.addEllipse(QPointF(cell.right() - r * 1.1, cell.top() - r * 0.35), r * 0.7, r * 0.7);
    painter.fillPath(path.subtracted(bite), QColor(0xF2, 0xB1, 0x34));
    QFont digits(QStringLiteral("DejaVu Sans Mono"));
    digits.setStyleHint(QFont::TypeWriter);
    digits.setBold(true);
    // The floor of 6 keeps the pixel size above zero in a tiny box, which QFont requires.
    digits.setPixelSize(std::max(6, static_cast<int>(cell.height() * 0.5)));
    painter.setFont(digits);
    // The digits take the background's colour, so they look cut out of the cell.
    painter.setPen(LogoBlue);
    painter.drawText(cell, Qt::AlignCenter, QStringLiteral("4E"));
    // The name beside it.
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setBold(true);
    name.setPixelSize(std::max(6, static_cast<int>(box.height() * 0.3)));
    painter.setFont(name);
    painter.setPen(Qt::white);
    const QRectF text(cell.right() + box.width() * 0.04, box.top(),
                      box.right() - cell.right() - box.width() * 0.04, box.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Nibbler"));
    painter.restore();
}

FormLogo::FormLogo(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormLogo"));
    setWindowTitle(QStringLiteral("Nibbler"));
    // Qt holds back the resize event of a hidden widget until it is shown, so LayoutSplash() does
    // not run here, before the children it moves exist.
    resize(tw(7512), tw(5148));
    useDialogBackground(this);

    frame1_ = new QFrame(this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setProperty("tag", QStringLiteral("NO3D"));
    frame1_->setFrameShape(QFrame::NoFrame);
    frame1_->resize(tw(4500), tw(600));
    auto *layout = new QVBoxLayout(frame1_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adds one right-aligned line, caption then value, and returns only the value label, which
    // start() fills later.
    const auto row = [this, layout](const QString &caption) {
        auto *line = new QWidget(frame1_);
        auto *rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *text = new QLabel(caption, line);
        text->setProperty("tag", QStringLiteral("NO3D"));
        auto *value = new QLabel(line);
        value->setProperty("tag", QStringLiteral("NO3D"));
        rowLayout->addStretch();
        rowLayout->addWidget(text);
        rowLayout->addWidget(value);
        layout->addWidget(line);
        return value;
    };
    labVersion_ = row(QStringLiteral("Version "));
    labVersion_->setObjectName(QStringLiteral("labVersion"));
    labYear_ = row(QStringLiteral("Copyright \u00A9 the Nibbler developers,"));
    labYear_->setObjectName(QStringLiteral("labYear"));

    imgLogo_ = new Picture(this, paintNibblerLogo);
    imgLogo_->setObjectName(QStringLiteral("imgLogo"));
    smallImage_ = new Picture(this, paintBanner);
    smallImage_->setObjectName(QStringLiteral("Image2"));
    smallImage_->resize(tw(1800), tw(420));

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    connect(timer1_, &QTimer::timeout, this, &FormLogo::timerTick);
}

QString FormLogo::currentYear() {
    // The last four characters of the date in month-day-year form.
    return QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")).right(4);
}

void FormLogo::start() {
    labVersion_->setText(QString::fromLatin1(AppVersion));
    labYear_->setText(currentYear());
    LayoutSplash();
    show();
    // Lets the splash paint now, even if the caller goes on with long work before the event loop
    // runs.
    QCoreApplication::processEvents();
    timer1_->start(1500);
}

void FormLogo::timerTick() {
    // The timer repeats by default; stopped before events are processed, it cannot fire again and
    // hand over twice.
    timer1_->stop();
    QCoreApplication::processEvents();
    HandOverToMain();
}

void FormLogo::HandOverToMain() {
    // The main window's Timer2 starts; the splash goes.
    emit handOver();
    // Deferred, because this runs inside a signal of timer1_, a child that an immediate delete
    // would destroy in mid-call.
    deleteLater();
}

// Runs from start() and again from each resize event, so nothing in it may keep changing the
// window's size. For a window of 500 by 300 the logo is 400 by 120 at (50, 90); a frame 40 high
// then goes to y 235, midway in the space below, its right edge in line with the logo's.
void FormLogo::LayoutSplash() {
    centreOnScreen(this);
    const int w = width();
    const int h = height();
    const int logoW = static_cast<int>(0.8 * w);
    const int logoH = static_cast<int>(0.4 * h);
    imgLogo_->setGeometry((w - logoW) / 2, (h - logoH) / 2, logoW, logoH);
    const int below = imgLogo_->y() + imgLogo_->height();
    // QRect::right() is x + width - 1, hence the + 1.
    frame1_->move(imgLogo_->geometry().right() + 1 - frame1_->width(),
                  below + (h - below - frame1_->height()) / 2);
    smallImage_->move(imgLogo_->x(), (imgLogo_->y() - smallImage_->height()) / 2);
    // The bevels belong to the window's own surface, so it must repaint once the pictures have
    // moved.
    update();
}

void FormLogo::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    LayoutSplash();
}

void FormLogo::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintDraw3D(this, painter, Bevel::Raised, 2); // the two pictures get bevels
}
