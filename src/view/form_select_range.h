#pragma once

#include "dialogs/inset_dialog.h"

class ByteCursor;
class QLabel;
class QLineEdit;
class QPushButton;

/// The dialog "Nibbler Select Range" behind Edit > Select range...: a From and
/// a To offset in the go-to syntax, To also as +N (N bytes from From on). OK
/// (or Enter) selects the bytes and closes the dialog; texts that name no
/// range of the file are said so and the dialog stays open with the From
/// text selected. Cancel (or Escape) closes it and nothing changes. Shown
/// modally and created afresh for every use:
///
///     FormSelectRange dialog(cursor, this);
///     dialog.exec();
class FormSelectRange final : public InsetDialog {
    Q_OBJECT

public:
    explicit FormSelectRange(ByteCursor &cursor, QWidget *parent = nullptr);

private:
    void createControls();
    void okClicked();

    ByteCursor &cursor_;
    // The controls, with their object names set to these member names.
    QLabel *Label_From = nullptr;
    QLineEdit *Inp_From = nullptr;
    QLabel *Label_To = nullptr;
    QLineEdit *Inp_To = nullptr;
    QPushButton *Range_Button_OK = nullptr;
    QPushButton *Range_Button_Cancel = nullptr;
};
