/*
 * Builds the find dialog and turns its controls into one call of the search controller.
 * Construction drops the earlier search, sets the starting states and connects the signals last.
 * Begin hands text, mode and case choice to the controller, whose outcome decides whether the
 * dialog stays open. Cancel and Escape share one path, which either stops a running search or
 * abandons it and closes. The radio buttons drive the state of the case box.
 */
#include "search/form_search.h"

#include "dialogs/dialog_controls.h"
#include "dialogs/draw3d_painter.h"
#include "search/search_controller.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

FormSearch::FormSearch(SearchController &search, QWidget *parent)
    : InsetDialog(QStringLiteral("FormSearch"), QStringLiteral("Nibbler Find"), 6072, 1656, parent)
    , search_(search) {
    createControls();

    // The state of a fresh dialog: a new search from the file's first byte.
    search_.startNewSearch();
    Check_Case->setEnabled(true);
    Check_Case->setChecked(true);
    Option_Char->setChecked(true);

    // Connected after the starting states are set, so that setting them runs none of these slots;
    // the focus is given to the text field explicitly below.
    connect(Check_Case, &QCheckBox::toggled, this, &FormSearch::focusTextIfEmpty);
    connect(Option_Char, &QRadioButton::toggled, this, &FormSearch::charSelected);
    connect(Option_Hex, &QRadioButton::toggled, this, &FormSearch::hexSelected);
    connect(Search_Button_OK, &QPushButton::clicked, this, &FormSearch::beginClicked);
    connect(Search_Button_Cancel, &QPushButton::clicked, this, &FormSearch::cancelClicked);
    Inp_Search_Text->setFocus();
}

void FormSearch::createControls() {
    Label_Enter_Search = placeDialogControl(
        new QLabel(QStringLiteral("Enter search text..."), this), "Label_Enter_Search",
        QStringLiteral("Enter search text"), 240, 180, 4035, 255);
    Label_Enter_Search->setTextFormat(Qt::PlainText);

    Inp_Search_Text = placeDialogControl(new QLineEdit(this), "Inp_Search_Text",
                                         QStringLiteral("Search text"), 240, 540, 4035, 360);
    styleDialogTextBox(Inp_Search_Text);
    // A line edit never takes the Enter character: it leaves Return and Enter
    // to the dialog, which presses the default button Begin.
    Label_Enter_Search->setBuddy(Inp_Search_Text);

    Search_Button_OK =
        placeDialogControl(new QPushButton(QStringLiteral("Begin"), this), "Search_Button_OK",
                           QStringLiteral("Begin"), 1110, 1170, 975, 375);
    Search_Button_OK->setDefault(true);
    Search_Button_Cancel =
        placeDialogControl(new QPushButton(QStringLiteral("Cancel"), this), "Search_Button_Cancel",
                           QStringLiteral("Cancel"), 2400, 1170, 975, 375);
    Option_Hex =
        placeDialogControl(new QRadioButton(QStringLiteral("Hexadecimal"), this), "Option_Hex",
                           QStringLiteral("Hexadecimal"), 4500, 585, 1440, 315);
    Option_Char =
        placeDialogControl(new QRadioButton(QStringLiteral("Character"), this), "Option_Char",
                           QStringLiteral("Character"), 4500, 135, 1440, 315);
    Check_Case =
        placeDialogControl(new QCheckBox(QStringLiteral("Ignore Case"), this), "Check_Case",
                           QStringLiteral("Ignore Case"), 4500, 1065, 1440, 315);
    // Disabled in Hexadecimal mode: its caption must still read on the grey.
    engraveDisabledText(Check_Case);

    // Each call puts its second control right after its first, so the calls must follow the chain
    // from the text field to Ignore Case.
    setTabOrder(Inp_Search_Text, Search_Button_OK);
    setTabOrder(Search_Button_OK, Search_Button_Cancel);
    setTabOrder(Search_Button_Cancel, Option_Hex);
    setTabOrder(Option_Hex, Option_Char);
    setTabOrder(Option_Char, Check_Case);
}

void FormSearch::keyPressEvent(QKeyEvent *event) {
    // Escape goes through the Cancel button because QDialog's own handling would call reject
    // directly and leave the controller's search neither cancelled nor abandoned.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Search_Button_Cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FormSearch::focusTextIfEmpty() {
    if (Inp_Search_Text->text().isEmpty())
        Inp_Search_Text->setFocus();
}

// Switching the mode toggles both radio buttons, so the slot of the one switched off is called too
// and must do nothing.
void FormSearch::charSelected(bool selected) {
    if (!selected)
        return;
    focusTextIfEmpty();
    Check_Case->setEnabled(true);
    // A choice made before a switch to Hexadecimal is not remembered: coming back to Character
    // checks the box again.
    Check_Case->setChecked(true);
}

void FormSearch::hexSelected(bool selected) {
    if (!selected)
        return;
    focusTextIfEmpty();
    // A hexadecimal search compares bytes exactly.
    Check_Case->setChecked(false);
    // beginClicked reads the box even while it is disabled, so it is the uncheck above that makes
    // the comparison Exact, not the disabling.
    Check_Case->setEnabled(false);
}

void FormSearch::beginClicked() {
    // The dialog still handles events while begin runs below, so a second press can arrive here;
    // it must not start a search inside the first.
    if (search_.searching())
        return;
    const auto mode =
        Option_Hex->isChecked() ? SearchController::Mode::Hex : SearchController::Mode::Character;
    const CompareMode compare =
        Check_Case->isChecked() ? CompareMode::IgnoreCase : CompareMode::Exact;
    // On a hit the dialog closes while repaints are held, before the thumb moves.
    switch (search_.begin(Inp_Search_Text->text(), mode, compare, [this] { accept(); })) {
    case SearchController::Outcome::KeepOpen:
        Inp_Search_Text->setFocus();
        return;
    case SearchController::Outcome::NotFound:
    case SearchController::Outcome::Cancelled:
        reject();
        return;
    // The callback given to begin has already accepted the dialog, so nothing is left to close.
    case SearchController::Outcome::Found:
        return;
    }
}

void FormSearch::cancelClicked() {
    // While the search runs, Cancel (and Escape) stops it; Begin then closes the dialog.
    if (search_.searching()) {
        // Does not close the dialog here: beginClicked is still waiting in begin, and rejects once
        // that returns Cancelled.
        search_.cancelSearch();
        return;
    }
    search_.abandonSearch();
    reject();
}
