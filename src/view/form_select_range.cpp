/*
 * Collects two texts that name a byte range and leaves the judging to the byte cursor; nothing
 * here parses an offset. The constructor builds the controls, connects the buttons and focuses the
 * first box. OK sends both texts as typed, and the outcome that comes back decides whether the
 * dialog stays open, accepts or rejects.
 */
#include "view/form_select_range.h"

#include "dialogs/dialog_controls.h"
#include "view/byte_cursor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FormSelectRange::FormSelectRange(ByteCursor &cursor, QWidget *parent)
    : InsetDialog(QStringLiteral("FormSelectRange"), QStringLiteral("Nibbler Select Range"), 4515,
                  2376, parent)
    , cursor_(cursor) {
    // Has to come first: the control pointers are null until it has run, and the lines below use
    // them.
    createControls();
    connect(Range_Button_OK, &QPushButton::clicked, this, &FormSelectRange::okClicked);
    connect(Range_Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Inp_From->setFocus();
}

void FormSelectRange::createControls() {
    Label_From = placeDialogControl(new QLabel(QStringLiteral("From offset"), this), "Label_From",
                                    QStringLiteral("From offset"), 240, 180, 4035, 255);
    Label_From->setTextFormat(Qt::PlainText);
    Inp_From = placeDialogControl(new QLineEdit(this), "Inp_From", QStringLiteral("From offset"),
                                  240, 450, 4035, 360);
    styleDialogTextBox(Inp_From);
    Label_From->setBuddy(Inp_From);

    Label_To =
        placeDialogControl(new QLabel(QStringLiteral("To offset, or +length"), this), "Label_To",
                           QStringLiteral("To offset, or +length"), 240, 900, 4035, 255);
    Label_To->setTextFormat(Qt::PlainText);
    Inp_To = placeDialogControl(new QLineEdit(this), "Inp_To", QStringLiteral("To offset"), 240,
                                1170, 4035, 360);
    styleDialogTextBox(Inp_To);
    Label_To->setBuddy(Inp_To);

    // Return and Enter in a text box press the default button OK; Escape
    // rejects the dialog as Cancel does.
    Range_Button_OK =
        placeDialogControl(new QPushButton(QStringLiteral("OK"), this), "Range_Button_OK",
                           QStringLiteral("OK"), 1110, 1800, 975, 375);
    Range_Button_OK->setDefault(true);
    Range_Button_Cancel =
        placeDialogControl(new QPushButton(QStringLiteral("Cancel"), this), "Range_Button_Cancel",
                           QStringLiteral("Cancel"), 2400, 1800, 975, 375);

    // Each call puts its second widget after its first, so the chain is set from front to back.
    setTabOrder(Inp_From, Inp_To);
    setTabOrder(Inp_To, Range_Button_OK);
    setTabOrder(Range_Button_OK, Range_Button_Cancel);
}

void FormSelectRange::okClicked() {
    switch (cursor_.selectRangeText(Inp_From->text(), Inp_To->text())) {
    case ByteCursor::RangeOutcome::Invalid:
        // The focus goes to From even when the To text is the one at fault; both texts stay as
        // typed.
        Inp_From->setFocus();
        Inp_From->selectAll();
        return;
    case ByteCursor::RangeOutcome::Selected:
        accept();
        return;
    // Ends with the same dialog result as Cancel, so exec() alone doesn't tell the two apart.
    case ByteCursor::RangeOutcome::Failed:
        reject();
        return;
    }
}
