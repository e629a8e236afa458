/*
 * Runs the print dialog: the option buttons fill the two offset boxes, OK has check_ test them,
 * and job_ then prints with this same dialog as its status panel. The check and the job are both
 * given range_. While the job runs, the ways to close the dialog cancel the job instead, and the
 * dialog closes once PrintRange() has returned to Button_OKClick().
 */
#include "print/form_print.h"

#include "app/form_metrics.h"
#include "print/printer_sink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
constexpr const char *TagProperty = "tag";
constexpr QLatin1StringView No3D("NO3D");

constexpr int DialogWidth = 3792;
constexpr int DialogHeight = 2652;

void setTag(QObject *object, const QString &tag) {
    // Qt stores this as a dynamic property, so any widget can carry a tag without a class of its
    // own.
    object->setProperty(TagProperty, tag);
}

void setWhiteBackground(QLineEdit *box) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, Qt::white);
    box->setPalette(palette);
}
} // namespace

// The null clock makes the last constructor create its own. The lambda opens the printer when it
// is called, not while the arguments are put together.
FormPrint::FormPrint(ViewedDocument &document, const Viewport &view, MessageService &messages,
                     QWidget *parent)
    : FormPrint(
          document, view, messages,
          [] { return PrinterSink::openDefaultPrinter(PrintJob::PrintedLinesPerPage); }, nullptr,
          parent) {}

// The clock stays the caller's: its address is passed on and ownClock_ remains empty.
FormPrint::FormPrint(ViewedDocument &document, const Viewport &view, MessageService &messages,
                     PrintSinkFactory openSink, PrintClock &clock, QWidget *parent)
    : FormPrint(document, view, messages, std::move(openSink), &clock, parent) {}

FormPrint::FormPrint(ViewedDocument &document, const Viewport &view, MessageService &messages,
                     PrintSinkFactory openSink, PrintClock *clock, QWidget *parent)
    : InsetDialog(QStringLiteral("FormPrint"), QStringLiteral("Nibbler Print"), DialogWidth,
                  DialogHeight, parent, TitleBar::NoButton)
    , check_(document, view, messages, range_) {
    // Has to come before the job is built, which is handed *clock; ownClock_ then keeps the clock
    // alive with the dialog.
    if (!clock) {
        ownClock_ = std::make_unique<SystemPrintClock>();
        clock = ownClock_.get();
    }
    PrintStatusPanel &panel = *this;
    // The paper's lines: 16 bytes in four groups and the standard characters,
    // whatever the display shows, so that they fit the page.
    job_ = std::make_unique<PrintJob>(document, LineFormat{}, messages, panel, *clock, range_,
                                      std::move(openSink));
    // The controls must exist before loadForm(), which writes to the boxes and checks an option.
    createControls();
    loadForm();
}

FormPrint::~FormPrint() = default;

void FormPrint::createControls() {
    // The option buttons are children of the dialog, not of the group box. Their positions
    // therefore count from the dialog's corner, their shared parent makes them exclude each other,
    // and showStatusPanel() finds them among its direct children.
    Frame1 = new QGroupBox(QStringLiteral("Print Options"), this);
    Opt_Page = new QRadioButton(QStringLiteral("Current page"), this);
    Opt_File = new QRadioButton(QStringLiteral("Whole file"), this);
    Opt_Range = new QRadioButton(QStringLiteral("Specify range"), this);
    Label1 = new QLabel(QStringLiteral("Starting offset (hex)"), this);
    StartOffset = new QLineEdit(this);
    Label2 = new QLabel(QStringLiteral("Ending offset (hex)"), this);
    EndOffset = new QLineEdit(this);
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Label3 = new QLabel(QStringLiteral("Printing file... Stand by"), this);
    Label4 = new QLabel(this);
    Print_Canx = new QPushButton(QStringLiteral("Cancel"), this);
    Timer1 = new QTimer(this);
    // A timer is no widget, so it can't get its name from the table in placeControls().
    Timer1->setObjectName(QStringLiteral("Timer1"));
    placeControls();
    nameControlsForReaders();
    styleControls();
    connectControls();
}

void FormPrint::placeControls() {
    struct Placement {
        QWidget *widget;
        const char *name;
        int left, top, width, height;
    };
    // Positions and sizes are in twips. The last three entries overlap the offset labels and
    // boxes, which works because styleControls() hides them and showStatusPanel() hides the rest
    // before it shows them.
    const Placement placements[] = {
        {Frame1, "Frame1", 75, 120, 2505, 1335},
        {Opt_Page, "Opt_Page", 450, 420, 1545, 285},
        {Opt_File, "Opt_File", 450, 750, 1545, 285},
        {Opt_Range, "Opt_Range", 450, 1080, 1545, 285},
        {Label1, "Label1", 405, 1710, 1785, 345},
        {StartOffset, "StartOffset", 2325, 1710, 1065, 345},
        {Label2, "Label2", 405, 2160, 1785, 345},
        {EndOffset, "EndOffset", 2310, 2160, 1065, 345},
        {Button_OK, "Button_OK", 2775, 240, 855, 375},
        {Button_Cancel, "Button_Cancel", 2790, 750, 855, 375},
        {Label3, "Label3", 120, 2280, 3645, 375},
        {Label4, "Label4", 1200, 2010, 1065, 375},
        {Print_Canx, "Print_Canx", 1410, 2070, 885, 495},
    };
    for (const Placement &p : placements) {
        p.widget->setObjectName(QString::fromLatin1(p.name));
        p.widget->setGeometry(twRect(p.left, p.top, p.width, p.height));
        setTag(p.widget, QString());
    }
    Frame1->lower(); // behind the three option buttons
    // Runs after the loop above, which gave every control an empty tag and would otherwise wipe
    // these.
    for (QWidget *w : {static_cast<QWidget *>(Frame1), static_cast<QWidget *>(Label1),
                       static_cast<QWidget *>(Label2), static_cast<QWidget *>(Label3),
                       static_cast<QWidget *>(Label4), static_cast<QWidget *>(Print_Canx)})
        setTag(w, No3D);
}

void FormPrint::nameControlsForReaders() {
    Frame1->setAccessibleName(QStringLiteral("Print Options"));
    Opt_Page->setAccessibleName(QStringLiteral("Current page"));
    Opt_File->setAccessibleName(QStringLiteral("Whole file"));
    Opt_Range->setAccessibleName(QStringLiteral("Specify range"));
    StartOffset->setAccessibleName(QStringLiteral("Starting offset (hex)"));
    EndOffset->setAccessibleName(QStringLiteral("Ending offset (hex)"));
    Label1->setBuddy(StartOffset);
    Label2->setBuddy(EndOffset);
    Button_OK->setAccessibleName(QStringLiteral("OK"));
    Button_Cancel->setAccessibleName(QStringLiteral("Cancel"));
    Label3->setAccessibleName(QStringLiteral("Printing file... Stand by"));
    // The label itself shows a bare figure such as "0%", so the name has to say what it measures.
    Label4->setAccessibleName(QStringLiteral("Percentage printed"));
    Print_Canx->setAccessibleName(QStringLiteral("Cancel printing"));
}

void FormPrint::styleControls() {
    for (QLabel *label : {Label3, Label4}) {
        QFont font = label->font();
        font.setPointSize(12);
        font.setBold(true);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Box);
        label->setTextFormat(Qt::PlainText);
        label->hide();
    }
    Print_Canx->hide();
    for (QLabel *label : {Label1, Label2})
        label->setTextFormat(Qt::PlainText);

    // Enter presses the default button. With autoDefault off, the two Cancel buttons don't take
    // over that role when they get the focus.
    Button_OK->setDefault(true);
    Button_OK->setAutoDefault(true);
    Button_Cancel->setAutoDefault(false);
    Print_Canx->setAutoDefault(false);
    // A click on Cancel closes the dialog without checking the box it leaves.
    Button_Cancel->setFocusPolicy(Qt::TabFocus);
}

void FormPrint::connectControls() {
    // Each call puts its second widget after its first, so the calls must stay in this order to
    // form one chain; the last one leads back to the first option.
    setTabOrder(Opt_File, Opt_Range);
    setTabOrder(Opt_Range, StartOffset);
    setTabOrder(StartOffset, EndOffset);
    setTabOrder(EndOffset, Button_OK);
    setTabOrder(Button_OK, Button_Cancel);
    setTabOrder(Button_Cancel, Opt_Page);

    // The filter sees the reason for a loss of focus, which QLineEdit's own signals don't tell.
    StartOffset->installEventFilter(this);
    EndOffset->installEventFilter(this);
    connect(Opt_Page, &QRadioButton::clicked, this, &FormPrint::Opt_PageClick);
    connect(Opt_File, &QRadioButton::clicked, this, &FormPrint::Opt_FileClick);
    connect(Opt_Range, &QRadioButton::clicked, this, &FormPrint::Opt_RangeClick);
    connect(Button_OK, &QPushButton::clicked, this, &FormPrint::Button_OKClick);
    // Escape in a QDialog ends in reject() too, so both ways out share its handling of a running
    // job.
    connect(Button_Cancel, &QPushButton::clicked, this, &FormPrint::reject);
    connect(Print_Canx, &QPushButton::clicked, this, &FormPrint::Print_CanxClick);
    connect(Timer1, &QTimer::timeout, this, &FormPrint::Timer1Timer);
}

void FormPrint::loadForm() {
    // The length is loaded before the first fill, as the texts for the boxes come from check_.
    check_.loadFileLength();
    // Called directly because setChecked() doesn't emit clicked, the signal this handler is
    // connected to.
    Opt_PageClick();
    Opt_Page->setChecked(true);
}

// The texts matter even in disabled boxes: Button_OKClick() reads them back in every mode.
void FormPrint::fillBoxes(const PrintRangeCheck::Texts &texts, bool enabled) {
    StartOffset->setText(texts.first);
    EndOffset->setText(texts.second);
    StartOffset->setEnabled(enabled);
    EndOffset->setEnabled(enabled);
}

void FormPrint::Opt_PageClick() {
    fillBoxes(check_.currentPage(), false);
}

void FormPrint::Opt_FileClick() {
    fillBoxes(check_.wholeFile(), false);
}

void FormPrint::Opt_RangeClick() {
    fillBoxes(check_.rangeFill(), true);
}

PrintMode FormPrint::mode() const {
    if (Opt_Range->isChecked())
        return PrintMode::Range;
    if (Opt_File->isChecked())
        return PrintMode::File;
    // Page is also the answer while no option is checked.
    return PrintMode::Page;
}

bool FormPrint::eventFilter(QObject *watched, QEvent *event) {
    if (watched != StartOffset && watched != EndOffset)
        return QDialog::eventFilter(watched, event);
    // Returning true drops the key before the box sees it, so the offsets filled in for a page or
    // the whole file can't be typed over.
    if (event->type() == QEvent::KeyPress && mode() != PrintMode::Range)
        return true;
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus that leaves with the window (a message box, another program) is no move.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            offsetLostFocus(watched == StartOffset ? OffsetBox::Start : OffsetBox::End);
    }
    return QDialog::eventFilter(watched, event);
}

void FormPrint::offsetLostFocus(OffsetBox box) {
    // Outside Range mode the texts come from fillBoxes() and need no check on leaving a box.
    if (checkingFocus_ || job_->running() || mode() != PrintMode::Range)
        return;
    QLineEdit *edit = box == OffsetBox::Start ? StartOffset : EndOffset;
    // Stops the check from setting off another. If a bad start offset is left for the end box,
    // setFocus() takes the focus from the end box again, and that loss would otherwise check a box
    // the user has barely reached.
    checkingFocus_ = true;
    if (!check_.checkOffsetText(box, edit->text()))
        edit->setFocus(Qt::OtherFocusReason);
    checkingFocus_ = false;
}

void FormPrint::Button_OKClick() {
    if (job_->running())
        return;
    // Focus changes while prepare() runs must not start a second check of the same texts.
    checkingFocus_ = true;
    const PrintRangeCheck::Outcome outcome =
        check_.prepare(mode(), StartOffset->text(), EndOffset->text());
    checkingFocus_ = false;
    switch (outcome) {
    case PrintRangeCheck::Outcome::StartInvalid:
        StartOffset->setFocus(Qt::OtherFocusReason);
        return;
    case PrintRangeCheck::Outcome::EndInvalid:
        EndOffset->setFocus(Qt::OtherFocusReason);
        return;
    // The fault lies in the pair of offsets, so neither box is singled out; the dialog stays open
    // for a correction.
    case PrintRangeCheck::Outcome::RangeInvalid:
        return;
    case PrintRangeCheck::Outcome::Ready:
        break;
    }
    // The dialog must stay open during this call, as it is the job's status panel. accept()
    // follows when the call returns, after a cancelled job as well.
    job_->PrintRange();
    accept();
}

void FormPrint::Print_CanxClick() {
    // Just asks the job to stop; the dialog is closed by Button_OKClick() when PrintRange()
    // returns.
    job_->cancel();
}

void FormPrint::Timer1Timer() {
    job_->Timer1Tick();
}

void FormPrint::reject() {
    // Closing now would take the status panel away while PrintRange() is still at work, so the
    // request becomes a cancel and the dialog stays.
    if (job_->running()) {
        job_->cancel();
        return;
    }
    QDialog::reject();
}

void FormPrint::closeEvent(QCloseEvent *event) {
    if (job_->running()) {
        job_->cancel();
        // An ignored close event keeps the window open, for the same reason as in reject().
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FormPrint::resizeEvent(QResizeEvent *event) {
    InsetDialog::resizeEvent(event);
    update(); // paintEvent draws the bevels and gives the text boxes white again
    setWhiteBackground(StartOffset);
    setWhiteBackground(EndOffset);
}

void FormPrint::paintEvent(QPaintEvent *event) {
    // A palette is set below only if the box isn't white already; setting it on every paint could
    // ask for another paint each time.
    InsetDialog::paintEvent(event);
    // The bevel gives the controls a grey background; the text boxes stay white.
    for (QLineEdit *box : {StartOffset, EndOffset})
        if (box->palette().color(QPalette::Base) != QColor(Qt::white))
            setWhiteBackground(box);
}

void FormPrint::showStatusPanel() {
    // Hides the status controls along with the others and tags them all; the three that are needed
    // are then shown again one by one.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        setTag(child, No3D);
    }
    const int clientWidth = width();
    Label3->move((clientWidth - Label3->width()) / 2, Opt_Page->y());
    Label3->show();
    setTag(Label3, QString());
    // Leaves a gap of the label's own height: in twips, 420 + 375 + 375 puts its top at about
    // 1170.
    Label4->move((clientWidth - Label4->width()) / 2,
                 Label3->y() + Label3->height() + Label4->height());
    Label4->setText(QStringLiteral("0%"));
    Label4->show();
    setTag(Label4, QString());
    Print_Canx->move((clientWidth - Print_Canx->width()) / 2, Print_Canx->y());
    Print_Canx->show();
    // Paints at once, where update() would wait for an event loop that the job may keep from
    // running.
    repaint();
}

void FormPrint::setPercentText(const QString &text) {
    Label4->setText(text);
    // Painted at once as well, so the figure is seen even if no events are handled before the next
    // one.
    Label4->repaint();
}

void FormPrint::startProgressTimer(int intervalMs) {
    Timer1->setInterval(intervalMs);
    Timer1->start();
}

void FormPrint::stopProgressTimer() {
    Timer1->stop();
}

void FormPrint::processPendingEvents() {
    // Lets timer ticks, clicks on Print_Canx and close requests through during a job. Handlers can
    // therefore run in the middle of PrintRange(), which is why they ask job_->running() first.
    QCoreApplication::processEvents();
}
