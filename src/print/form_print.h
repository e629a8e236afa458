#pragma once

#include "dialogs/inset_dialog.h"
#include "print/print_clock.h"
#include "print/print_job.h"
#include "print/print_range.h"
#include "print/print_range_check.h"
#include "print/print_status_panel.h"

#include <memory>

class MessageService;
class ViewedDocument;
class Viewport;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

/// The print dialog: the current page, the whole file or a typed range of
/// offsets; checks the choice, runs the print job and closes. While the job
/// runs the dialog is its status panel, with a percentage and a cancel button.
class FormPrint final : public InsetDialog, private PrintStatusPanel {
    Q_OBJECT
public:
    /// Prints document, whose page on view is view's, on the system's default
    /// printer, dated by the system clock.
    FormPrint(ViewedDocument &document, const Viewport &view, MessageService &messages,
              QWidget *parent = nullptr);
    /// Prints on the sinks openSink makes, dated by clock (which must outlive the dialog).
    FormPrint(ViewedDocument &document, const Viewport &view, MessageService &messages,
              PrintSinkFactory openSink, PrintClock &clock, QWidget *parent = nullptr);
    ~FormPrint() override;

    /// The range the dialog prepared for the job.
    const PrintRangeState &range() const { return range_; }
    PrintJob &job() { return *job_; }

    /// Timer1's tick: Label4 shows the job's progress.
    void Timer1Timer();

    /// Esc, and closing the window: nothing is printed; during the job: cancel.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    FormPrint(ViewedDocument &document, const Viewport &view, MessageService &messages,
              PrintSinkFactory openSink, PrintClock *clock, QWidget *parent);
    void createControls();
    void placeControls();
    void nameControlsForReaders();
    void styleControls();
    void connectControls();
    void loadForm();
    void Opt_PageClick();
    void Opt_FileClick();
    void Opt_RangeClick();
    void fillBoxes(const PrintRangeCheck::Texts &texts, bool enabled);
    void offsetLostFocus(OffsetBox box);
    void Button_OKClick();
    void Print_CanxClick();
    PrintMode mode() const;

    // The status panel the job drives.
    void showStatusPanel() override;
    void setPercentText(const QString &text) override;
    void startProgressTimer(int intervalMs) override;
    void stopProgressTimer() override;
    void processPendingEvents() override;

    PrintRangeState range_;
    PrintRangeCheck check_;
    std::unique_ptr<SystemPrintClock> ownClock_;
    std::unique_ptr<PrintJob> job_;
    bool checkingFocus_ = false;

    QGroupBox *Frame1 = nullptr;
    QRadioButton *Opt_Page = nullptr;
    QRadioButton *Opt_File = nullptr;
    QRadioButton *Opt_Range = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *StartOffset = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EndOffset = nullptr;
    QPushButton *Button_OK = nullptr;
    QPushButton *Button_Cancel = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *Print_Canx = nullptr;
    QTimer *Timer1 = nullptr;
};
