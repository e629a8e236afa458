#pragma once

#include "dialogs/inset_dialog.h"

class SearchController;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The find dialog "Nibbler Find": takes a character or hexadecimal search
/// text and starts a new search from the file's first byte. Shown modally and
/// created afresh for every use:
///
///     FormSearch dialog(search, this);
///     dialog.exec();
///
/// Creating it starts a new search (none goes on, Find next disabled). On a
/// hit it closes itself and the hit is shown; "Search Unsuccessful" closes it
/// too; "Hex value invalid" and an empty text keep it open.
class FormSearch : public InsetDialog {
    Q_OBJECT

public:
    explicit FormSearch(SearchController &search, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void beginClicked();
    void cancelClicked();
    void charSelected(bool selected);
    void hexSelected(bool selected);
    void focusTextIfEmpty();

    SearchController &search_;
    // The controls, with their object names set to these member names.
    QLabel *Label_Enter_Search = nullptr;
    QLineEdit *Inp_Search_Text = nullptr;
    QPushButton *Search_Button_OK = nullptr;
    QPushButton *Search_Button_Cancel = nullptr;
    QRadioButton *Option_Hex = nullptr;
    QRadioButton *Option_Char = nullptr;
    QCheckBox *Check_Case = nullptr;
};
