#include "view/form_inspector.h"

#include "app/form_metrics.h"
#include "app/viewed_document.h"
#include "dialogs/draw3d_painter.h"
#include "dialogs/icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace {
/// The window's designed inner size and the places of its controls, in twips.
constexpr int WindowWidth = 5220;
constexpr int RowsTop = 540;
constexpr int RowStep = 330;
constexpr int RowHeight = 255;
constexpr int NameLeft = 120, NameWidth = 1380;
constexpr int ValueLeft = 1590, ValueWidth = 3495;

int windowHeight(size_t rows) {
    return RowsTop + static_cast<int>(rows) * RowStep + 90;
}

void setTag(QWidget *control, const char *tag) {
    control->setProperty("tag", QString::fromLatin1(tag));
}
} // namespace

FormInspector::FormInspector(MessageService &messages, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , messages_(messages)
    , rows_(blankInspectorRows()) {
    setObjectName(QStringLiteral("FormInspector"));
    setWindowTitle(QStringLiteral("Nibbler Inspector"));
    setWindowIcon(nibblerIcon());
    setModal(false);
    // Opened from the keyboard, it leaves the keys with the display.
    setAttribute(Qt::WA_ShowWithoutActivating);
    useDesignedFont(this);
    useDialogBackground(this);
    setFixedSize(designedSize());
    createControls();
    showRows();
}

QSize FormInspector::designedSize() {
    return {tw(WindowWidth), tw(windowHeight(blankInspectorRows().size()))};
}

void FormInspector::createControls() {
    Opt_Little = new QRadioButton(QStringLiteral("Little endian"), this);
    Opt_Little->setObjectName(QStringLiteral("Opt_Little"));
    Opt_Little->setGeometry(twRect(120, 150, 1380, 255));
    Opt_Little->setChecked(true);
    Opt_Big = new QRadioButton(QStringLiteral("Big endian"), this);
    Opt_Big->setObjectName(QStringLiteral("Opt_Big"));
    Opt_Big->setGeometry(twRect(1680, 150, 1380, 255));
    // The two are exclusive: whichever way Big endian's state changes (a
    // click, the arrow keys), the rows follow it.
    connect(Opt_Big, &QRadioButton::toggled, this, [this](bool big) {
        order_ = big ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
        showRows();
    });

    Button_Copy = new QPushButton(QStringLiteral("&Copy"), this);
    Button_Copy->setObjectName(QStringLiteral("Button_Copy"));
    Button_Copy->setGeometry(twRect(4035, 105, 1050, 330));
    Button_Copy->setAutoDefault(false);
    connect(Button_Copy, &QPushButton::clicked, this, &FormInspector::copyRows);

    int top = RowsTop;
    for (const InspectorRow &row : rows_) {
        auto *name = new QLabel(row.name, this);
        name->setObjectName(QStringLiteral("Name_") + row.name);
        name->setTextFormat(Qt::PlainText);
        name->setGeometry(twRect(NameLeft, top, NameWidth, RowHeight));
        setTag(name, "NO3D");
        // Values come from the file: never read as markup.
        auto *value = new QLabel(this);
        value->setObjectName(QStringLiteral("Value_") + row.name);
        value->setTextFormat(Qt::PlainText);
        value->setGeometry(twRect(ValueLeft, top, ValueWidth, RowHeight));
        value->setIndent(tw(60));
        value->setAccessibleName(row.name);
        values_.push_back(value);
        top += RowStep;
    }
}

void FormInspector::copyRows() {
    // The bytes as the file holds them now: a change on disk not yet told is
    // followed first (the cursor keeps to a shorter file), then read again.
    if (document_)
        document_->followLength();
    readShown();
    if (read_.kind != BytesAtCursor::Kind::Failed)
        QGuiApplication::clipboard()->setText(copyText());
}

void FormInspector::follow(ViewedDocument *document, int64_t cursor) {
    document_ = document;
    cursor_ = cursor;
    readShown();
}

void FormInspector::readShown() {
    if (!isVisible())
        return;
    read_ = reader_.read(document_, cursor_, messages_);
    showRows();
}

void FormInspector::showRows() {
    rows_ = read_.kind == BytesAtCursor::Kind::NoFile ? blankInspectorRows()
                                                      : inspectorRows(read_.bytes, order_);
    for (size_t i = 0; i < rows_.size() && i < values_.size(); ++i)
        values_[i]->setText(rows_[i].value);
}

void FormInspector::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintDraw3D(this, painter, Bevel::Inset, 1);
}

void FormInspector::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Placed at its first show, beside the main window so as not to hide the
    // bytes it reads; shown again, it stays where the user left it.
    if (!placed_) {
        placed_ = true;
        placeBeside(this, parentWidget());
    }
    readShown();
}

void FormInspector::reject() {
    QDialog::reject();
    emit closedByUser();
}
