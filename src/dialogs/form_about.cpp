/*
 * Builds the About box from positions in twips and fills it with facts about the system. The
 * constructor creates the labels first and sets their texts afterwards, since fillTexts uses the
 * pointers that createControls stores. The labels and the button are tagged to stay out of the
 * bevels, which leaves the two frames and the picture to be drawn raised by paintDraw3D. The
 * bevels are painted on the window itself, so nothing lying over them may be filled.
 */
#include "dialogs/form_about.h"

#include "app/app_identity.h"
#include "app/form_metrics.h"
#include "dialogs/draw3d_painter.h"
#include "dialogs/icons.h"
#include "dialogs/system_info.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr QLatin1StringView No3D("NO3D");

constexpr double FormWidth = 6852;
// The system panel sits 180 twips below the name panel, as the name panel sits
// below the window's top; every control of that panel moves up with it.
constexpr double NamePanelBottom = 180 + 2064;
// NamePanelBottom is 2244, so the system panel belongs at 2424 and the shift is 3984 - 2424 =
// 1560.
constexpr double PanelShift = 3984 - (NamePanelBottom + 180);
// Comes to 3996: the panel's top at 2424, its height of 1392 and a margin of 180.
constexpr double FormHeight = 3984 - PanelShift + 1392 + 180;

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, Qt::Alignment align,
                  const QRect &geometry) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setGeometry(geometry);
    // Without this tag paintDraw3D would draw a bevel around each label.
    label->setProperty("tag", No3D);
    return label;
}

// A plain QWidget paints nothing here; it only lends its rectangle to the bevel. It must stay
// untagged and a direct child of the window, or its frame would vanish.
QWidget *makeShape(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *shape = new QWidget(parent);
    shape->setObjectName(name);
    shape->setGeometry(geometry);
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    return shape;
}

} // namespace

FormAbout::FormAbout(const SystemFacts &facts, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormAbout"));
    setModal(true);
    useDialogBackground(this);
    useDesignedFont(this);
    setFixedSize(tw(FormWidth), tw(FormHeight));
    createControls();
    fillTexts(facts);
}

void FormAbout::showAbout(QWidget *parent) {
    // The box lives on the stack, which works because exec returns only after it has been closed.
    FormAbout box(currentSystemFacts(), parent);
    box.exec();
}

void FormAbout::createControls() {
    // The frames first, so that the controls inside them lie above them.
    shapes_[0] = makeShape(this, QStringLiteral("Shape1"), twRect(156, 180, 6552, 2064));
    shapes_[1] =
        makeShape(this, QStringLiteral("Shape2"), twRect(156, 3984 - PanelShift, 6552, 1392));

    // Left untagged, so the picture gets a bevel of its own inside the first frame.
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twRect(468, 372, 456, 420));
    image->setScaledContents(true);
    image->setPixmap(nibblerPixmap(64));
    image->setAccessibleName(QStringLiteral("Nibbler icon"));

    name_ = makeLabel(this, QStringLiteral("Abt_Name"), QString(), Qt::AlignLeft,
                      twRect(3690, 300, 2835, 255));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setGeometry(twRect(5436, 1596, 855, 435));
    ok_->setProperty("tag", No3D);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // The tops are given before the shift: 4176 becomes 4176 - 1560 = 2616, which is 192 twips
    // below the top of the system panel.
    const struct {
        const char *caption;
        const char *value;
        const char *captionText;
        const char *accessible;
        double top;
    } rows[] = {
        {"Label11", "Abt_Version", "Windows version . . .", "Windows version", 4176},
        {"Label10", "Abt_Mode", "Mode . . .", "Mode", 4428},
        {"Label8", "Abt_Mem", "Free memory . . .", "Free memory", 4692},
        {"Label9", "Abt_Proc", "Math coprocessor . . .", "Math coprocessor", 4944},
    };
    QLabel *values[4] = {};
    int i = 0;
    for (const auto &row : rows) {
        const double top = row.top - PanelShift;
        makeLabel(this, QLatin1String(row.caption), QLatin1String(row.captionText), Qt::AlignRight,
                  twRect(312, top, 1908, 252));
        values[i] = makeLabel(this, QLatin1String(row.value), QString(), Qt::AlignLeft,
                              twRect(2304, top, 2004, 252));
        values[i]->setAccessibleName(QLatin1String(row.accessible));
        ++i;
    }
    // These indices follow the order of rows above; reordering the rows without changing them
    // would put facts beside the wrong captions.
    version_ = values[0];
    mode_ = values[1];
    memory_ = values[2];
    coprocessor_ = values[3];
    ok_->setFocus(Qt::OtherFocusReason);
}

void FormAbout::fillTexts(const SystemFacts &facts) {
    const QString appName = QString::fromLatin1(AppName);
    setWindowTitle(QStringLiteral("About ") + appName + QStringLiteral("..."));
    // Reads the title back, so it has to follow setWindowTitle.
    setAccessibleName(windowTitle());
    name_->setText(appName + QStringLiteral(" -- Version ") + QString::fromLatin1(AppVersion));
    version_->setText(formatSystemVersion(facts.versionMajor, facts.versionMinor));
    mode_->setText(formatSystemMode(facts.enhancedMode));
    coprocessor_->setText(formatCoprocessor(facts.coprocessor));
    memory_->setText(formatFreeMemory(facts.freeBytes));
}

void FormAbout::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Must run before the loop below: the first time a frame takes part, this call switches on its
    // background fill, which the loop then switches off. On later paints the fill is already off
    // and the loop changes nothing.
    paintDraw3D(this, painter, Bevel::Raised, 2);
    // The frames are outlines only: filled, they would hide the picture's bevel
    // drawn on the window inside them.
    for (QWidget *shape : shapes_) {
        if (shape->autoFillBackground())
            shape->setAutoFillBackground(false);
    }
}

void FormAbout::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The bevel along the edge depends on the window's size, so the whole window has to be drawn
    // again.
    update();
    centreOnScreen(this);
}
