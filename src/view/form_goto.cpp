/*
 * Builds a small dialog around one text box and leaves the parsing and the page move to the
 * scroller. The constructor creates the controls before it connects them, as their pointers are
 * null until then. OK hands over the text as typed, and the outcome that comes back decides
 * whether the dialog stays open, accepts or rejects.
 */
#include "view/form_goto.h"

#include "dialogs/dialog_controls.h"
#include "view/scroller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FormGoTo::FormGoTo(Scroller &scroller, QWidget *parent)
    : InsetDialog(QStringLiteral("FormGoTo"), QStringLiteral("Nibbler Go To"), 4515, 1656, parent)
    , scroller_(scroller) {
    createControls();
    connect(GoTo_Button_OK, &QPushButton::clicked, this, &FormGoTo::okClicked);
    connect(GoTo_Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    Inp_Offset->setFocus();
}

void FormGoTo::createControls() {
    Label_Enter_Offset = placeDialogControl(new QLabel(QStringLiteral("Enter offset..."), this),
                                            "Label_Enter_Offset", QStringLiteral("Enter offset"),
                                            240, 180, 4035, 255);
    Label_Enter_Offset->setTextFormat(Qt::PlainText);

    Inp_Offset = placeDialogControl(new QLineEdit(this), "Inp_Offset", QStringLiteral("Offset"),
                                    240, 540, 4035, 360);
    styleDialogTextBox(Inp_Offset);
    Label_Enter_Offset->setBuddy(Inp_Offset);

    // Return and Enter in the text box press the default button OK; Escape
    // rejects the dialog as Cancel does.
    GoTo_Button_OK =
        placeDialogControl(new QPushButton(QStringLiteral("OK"), this), "GoTo_Button_OK",
                           QStringLiteral("OK"), 1110, 1170, 975, 375);
    GoTo_Button_OK->setDefault(true);
    GoTo_Button_Cancel =
        placeDialogControl(new QPushButton(QStringLiteral("Cancel"), this), "GoTo_Button_Cancel",
                           QStringLiteral("Cancel"), 2400, 1170, 975, 375);

    // Each call links one pair, so the second starts from the widget the first ended on.
    setTabOrder(Inp_Offset, GoTo_Button_OK);
    setTabOrder(GoTo_Button_OK, GoTo_Button_Cancel);
}

void FormGoTo::okClicked() {
    switch (scroller_.goToText(Inp_Offset->text())) {
    case Scroller::GoToOutcome::Invalid:
        // Returning without accept or reject keeps the dialog open, and with the text selected the
        // next typing replaces it.
        Inp_Offset->setFocus();
        Inp_Offset->selectAll();
        return;
    case Scroller::GoToOutcome::Shown:
        accept();
        return;
    case Scroller::GoToOutcome::Failed:
        // Ends with the same result as Cancel, so the caller of exec cannot tell the two apart.
        reject();
        return;
    }
}
