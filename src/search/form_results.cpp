#include "search/form_results.h"

#include "app/form_metrics.h"
#include "dialogs/draw3d_painter.h"
#include "dialogs/icons.h"
#include "search/hit_list_model.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {
/// The window's designed size and its controls' margins, in twips.
constexpr int WindowWidth = 7200, WindowHeight = 4800;
constexpr int Margin = 120;
constexpr int ButtonWidth = 975, ButtonHeight = 375;

/// Paints a row from one read of its bytes (HitListModel::RowRole): the text
/// as plain text, struck out when its bytes no longer match.
class RowPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const auto row = index.data(HitListModel::RowRole).value<HitListModel::Row>();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        QFont font = option.font;
        font.setStrikeOut(row.stale);
        painter->setFont(font);
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->drawText(option.rect.adjusted(tw(60), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          row.text);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    /// The list's rows are alike (uniform sizes): the first one's text tells
    /// the width of all, give or take a row of another hit's length.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QFontMetrics metrics(option.font);
        const auto row = index.data(HitListModel::RowRole).value<HitListModel::Row>();
        return {metrics.horizontalAdvance(row.text) + 2 * tw(60), metrics.height() + 2};
    }
};
} // namespace

FormResults::FormResults(HitListModel &model, QWidget *parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , model_(model) {
    setObjectName(QStringLiteral("FormResults"));
    setWindowTitle(resultsTitle(0, 0));
    setWindowIcon(nibblerIcon());
    setModal(false);
    useDesignedFont(this);
    useDialogBackground(this);
    resize(tw(WindowWidth), tw(WindowHeight));
    setMinimumSize(tw(2400), tw(1500));
    createControls();
    layOut();
}

void FormResults::createControls() {
    List_Hits = new QListView(this);
    List_Hits->setObjectName(QStringLiteral("List_Hits"));
    List_Hits->setAccessibleName(QStringLiteral("Hits"));
    List_Hits->setModel(&model_);
    List_Hits->setItemDelegate(new RowPainter(List_Hits));
    // Every row is one line of the same height: a million rows cost nothing
    // until drawn.
    List_Hits->setUniformItemSizes(true);
    List_Hits->setSelectionMode(QAbstractItemView::SingleSelection);
    List_Hits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont rows = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    rows.setPointSizeF(9);
    List_Hits->setFont(rows);
    model_.setFont(rows);
    // Enter, or a double click (a single one where the desktop opens so).
    connect(List_Hits, &QListView::activated, this, [this](const QModelIndex &index) {
        emit hitChosen(index.data(HitListModel::OffsetRole).toLongLong());
    });
    // The first row is current once there is one: Enter goes to it at once.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!List_Hits->currentIndex().isValid())
            List_Hits->setCurrentIndex(model_.index(0));
    });

    Button_Cancel = new QPushButton(QStringLiteral("&Close"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Cancel->setAutoDefault(false);
    connect(Button_Cancel, &QPushButton::clicked, this, &FormResults::reject);
    setTabOrder(List_Hits, Button_Cancel);
}

void FormResults::layOut() {
    const int margin = tw(Margin);
    const QSize button(tw(ButtonWidth), tw(ButtonHeight));
    Button_Cancel->setGeometry(width() - margin - button.width(),
                               height() - margin - button.height(), button.width(),
                               button.height());
    List_Hits->setGeometry(margin, margin, width() - 2 * margin,
                           height() - 3 * margin - button.height());
}

void FormResults::setFilling(bool filling) {
    filling_ = filling;
    Button_Cancel->setText(filling ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void FormResults::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintDraw3D(this, painter, Bevel::Inset, 1);
}

void FormResults::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Placed at its first show beside the main window, as the inspector is;
    // shown again, it stays where the user left it.
    if (!placed_) {
        placed_ = true;
        placeBeside(this, parentWidget());
    }
}

void FormResults::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    layOut();
}

void FormResults::closeEvent(QCloseEvent *event) {
    if (filling_)
        emit cancelRequested();
    hide();
    event->accept();
}

void FormResults::reject() {
    if (filling_) {
        emit cancelRequested();
        return;
    }
    QDialog::reject();
}
