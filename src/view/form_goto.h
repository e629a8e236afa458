#pragma once

#include "dialogs/inset_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class Scroller;

/// The dialog "Nibbler Go To" behind Search > Go to offset...: one offset
/// typed in the go-to syntax. OK (or Enter) shows the page of the offset and
/// closes the dialog; an offset that is not valid for the file is said so and
/// the dialog stays open with the text selected. Cancel (or Escape) closes it
/// and nothing moves. Shown modally and created afresh for every use:
///
///     FormGoTo dialog(scroller, this);
///     dialog.exec();
class FormGoTo final : public InsetDialog {
    Q_OBJECT

public:
    explicit FormGoTo(Scroller &scroller, QWidget *parent = nullptr);

private:
    void createControls();
    void okClicked();

    Scroller &scroller_;
    // The controls, with their object names set to these member names.
    QLabel *Label_Enter_Offset = nullptr;
    QLineEdit *Inp_Offset = nullptr;
    QPushButton *GoTo_Button_OK = nullptr;
    QPushButton *GoTo_Button_Cancel = nullptr;
};
