/*
 * Drives the print dialog through its own widgets and checks what reaches a recording print sink,
 * the message recorder and the dialog's state. Rig writes the test bytes to a temporary file,
 * opens it as the viewed document, places the page on view and then builds the dialog; the tests
 * click buttons, set texts or send keys and read back fields, labels and the result. Printing runs
 * to its end inside the click on Button_OK, so tests that look at a job under way hook the sink's
 * onLineEnd before that click.
 */
#include "app/form_metrics.h"
#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "print/form_print.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "support/print_recorders.h"
#include "support/recorders.h"
#include "view/viewport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
/// The print dialog on a real file whose page on view starts at the 0-based
/// pageTop, printing to a recorder.
struct Rig : DisplayRig {
    Rig(const QByteArray &bytes, int64_t pageTop = 0) {
        // The order matters: the file has to exist before it is opened, and the page has to be
        // placed before the dialog is built, because load() finds the offset boxes filled without
        // a show().
        path = writeFile(dir, QStringLiteral("p.bin"), bytes);
        openViewedFile(path);
        viewport.showTop(pageTop);
        form = std::make_unique<FormPrint>(
            doc(), viewport, messages,
            [this] {
                ++sinksOpened;
                // The dialog's job owns the sink it is handed, so it gets a forwarder; the
                // recording stays in the rig and can be read after the job.
                return std::make_unique<ForwardingPrintSink>(sink);
            },
            clock);
    }
    // Looks the widget up by object name and type. findChild gives null when nothing matches, so
    // the names passed here must be those the form sets.
    template <typename T> T *child(const char *name) const {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    QLineEdit *start() const { return child<QLineEdit>("StartOffset"); }
    QLineEdit *end() const { return child<QLineEdit>("EndOffset"); }
    void click(const char *name) const { child<QAbstractButton>(name)->click(); }
    // Skips the 8-column indent of the body lines. A dump line is reduced to its 6-digit offset,
    // while a summary is kept in full, as in "000010   -- Same thru 0003FF --".
    QStringList labels() const {
        QStringList result;
        for (const QString &line : sink.bodyLines())
            result << (line.contains(QStringLiteral("Same thru")) ? line.mid(8) : line.mid(8, 6));
        return result;
    }

    QTemporaryDir dir;
    QByteArray path;
    FixedPrintClock clock;
    RecordingPrintSink sink;
    int sinksOpened = 0;
    // Declared last so that it is destroyed first: the dialog was given the clock and a factory
    // that points into this rig.
    std::unique_ptr<FormPrint> form;
};
} // namespace

class TestPrintForm : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void load_data();
    void load();
    void modes();
    void keysDiscardedInReadOnlyModes();
    void ok_data();
    void ok();
    void invalidTextsKeepTheDialogOpen_data();
    void invalidTextsKeepTheDialogOpen();
    void checkOnLosingFocus();
    void escapeAndEnter();
    void statusPanel();
    void cancelFromThePanel();
};

void TestPrintForm::layout() {
    Rig rig(QByteArray(100, 'x'));
    QCOMPARE(rig.form->windowTitle(), QStringLiteral("Nibbler Print"));
    QCOMPARE(rig.form->size(), QSize(tw(3792), tw(2652)));
    QCOMPARE(rig.child<QWidget>("Opt_Page")->geometry(), twRect(450, 420, 1545, 285));
    QCOMPARE(rig.child<QWidget>("EndOffset")->geometry(), twRect(2310, 2160, 1065, 345));
    QCOMPARE(rig.child<QWidget>("Print_Canx")->geometry(), twRect(1410, 2070, 885, 495));
    QVERIFY(rig.child<QPushButton>("Button_OK")->isDefault());
    for (const char *name : {"Frame1", "Label1", "Label2", "Label3", "Print_Canx"})
        QCOMPARE(rig.child<QWidget>(name)->property("tag").toString(), QStringLiteral("NO3D"));
    for (const char *name : {"Opt_Page", "StartOffset", "Button_OK"})
        QCOMPARE(rig.child<QWidget>(name)->property("tag").toString(), QString());
    // isVisibleTo tells whether a widget would show if the form did, which works here because the
    // form has not been shown yet; isVisible would be false for these widgets and the loop would
    // check nothing.
    for (QWidget *w : rig.form->findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(rig.form.get()))
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    QVERIFY(!rig.child<QWidget>("Label3")->isVisibleTo(rig.form.get()));

    // The bevels: the controls that take part turn grey, the text boxes stay white.
    rig.form->show();
    rig.form->grab();
    QCOMPARE(rig.child<QWidget>("Opt_Page")->palette().color(QPalette::Window),
             QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(rig.start()->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(rig.end()->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(rig.child<QWidget>("Label1")->palette().color(QPalette::Window),
             rig.form->palette().color(QPalette::Window));
}

void TestPrintForm::load_data() {
    QTest::addColumn<int>("fileLen");
    QTest::addColumn<qint64>("pageTop");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("100-byte file") << 100 << qint64(0) << "000000"
                                   << "000063";
    // A page is 256 bytes, so one that starts at 0x100 ends at 0x1FF.
    QTest::newRow("page at 000100 of 4096") << 4096 << qint64(0x100) << "000100"
                                            << "0001FF";
    // A full page would reach 0x3FF, but the last offset of 1000 bytes is 999 = 0x3E7, so the end
    // is cut to that.
    QTest::newRow("last page ends at the last offset") << 1000 << qint64(0x300) << "000300"
                                                       << "0003E7";
}

void TestPrintForm::load() {
    QFETCH(int, fileLen);
    QFETCH(qint64, pageTop);
    Rig rig(countingBytes(fileLen), pageTop);
    QVERIFY(rig.child<QRadioButton>("Opt_Page")->isChecked());
    QTEST(rig.start()->text(), "start");
    QTEST(rig.end()->text(), "end");
    QVERIFY(!rig.start()->isEnabled());
    QVERIFY(!rig.end()->isEnabled());
}

void TestPrintForm::modes() {
    Rig rig(countingBytes(1024), 0x100);
    rig.click("Opt_File");
    QCOMPARE(rig.start()->text(), QStringLiteral("000000"));
    QCOMPARE(rig.end()->text(), QStringLiteral("0003FF"));
    QVERIFY(!rig.start()->isEnabled());
    // Range mode starts at the top of the page on view, 0x100, and runs to the end of the file;
    // the 000000 that file mode left in the box is not carried over.
    rig.click("Opt_Range");
    QCOMPARE(rig.start()->text(), QStringLiteral("000100"));
    QCOMPARE(rig.end()->text(), QStringLiteral("0003FF"));
    QVERIFY(rig.start()->isEnabled());
    QVERIFY(rig.end()->isEnabled());
    rig.start()->setText(QStringLiteral("10"));
    rig.click("Opt_Page");
    QCOMPARE(rig.start()->text(), QStringLiteral("000100"));
    QCOMPARE(rig.end()->text(), QStringLiteral("0001FF"));
}

void TestPrintForm::keysDiscardedInReadOnlyModes() {
    Rig rig(countingBytes(1024));
    rig.form->show();
    // Even a box that is reached in a read-only mode takes no keys.
    rig.start()->setEnabled(true);
    // Qt gives a disabled box no key input, so without the enabling above this would pass without
    // testing the form's own refusal of keys.
    QTest::keyClicks(rig.start(), QStringLiteral("12"));
    QCOMPARE(rig.start()->text(), QStringLiteral("000000"));
    // Range mode lets the same keys through. The box is cleared first because the mode pre-fills
    // it, and the keys would otherwise be added to that text.
    rig.click("Opt_Range");
    rig.start()->clear();
    QTest::keyClicks(rig.start(), QStringLiteral("12"));
    QCOMPARE(rig.start()->text(), QStringLiteral("12"));
}

void TestPrintForm::ok_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("100-byte file prints whole from the current page")
        << countingBytes(100) << "Opt_Page"
        << QStringList({"000000", "000010", "000020", "000030", "000040", "000050", "000060"});
    QTest::newRow("whole file of 1024 zeros")
        << QByteArray(1024, '\0') << "Opt_File"
        << QStringList({"000000", "000010   -- Same thru 0003FF --"});
    QTest::newRow("pre-filled range") << QByteArray(64, '\0') << "Opt_Range"
                                      << QStringList({"000000", "000010   -- Same thru 00003F --"});
    QTest::newRow("one-byte file") << QByteArray(1, 'z') << "Opt_File" << QStringList({"000000"});
}

void TestPrintForm::ok() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mode);
    QFETCH(QStringList, labels);
    Rig rig(bytes);
    rig.form->show();
    rig.click(mode.toLatin1().constData());
    rig.click("Button_OK");
    QCOMPARE(rig.messages.boxes.size(), size_t(0));
    QCOMPARE(rig.labels(), labels);
    QCOMPARE(rig.form->result(), int(QDialog::Accepted));
    QVERIFY(!rig.form->isVisible());
}

void TestPrintForm::invalidTextsKeepTheDialogOpen_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Too many digits count as bad hex text, not as an offset beyond the file, so the message
    // names the box.
    QTest::newRow("seven significant digits") << "1000000"
                                              << "0003FF"
                                              << "Starting offset hex value invalid"
                                              << "StartOffset";
    QTest::newRow("blank inside") << "1 0"
                                  << "0003FF"
                                  << "Starting offset hex value invalid"
                                  << "StartOffset";
    QTest::newRow("empty end") << "0"
                               << ""
                               << "Ending offset hex value invalid"
                               << "EndOffset";
    // Both texts are valid hex here, so the pair is refused as a whole. The empty focus column
    // leaves the focus unchecked.
    QTest::newRow("reversed") << "000200"
                              << "000100"
                              << "Invalid starting and/or ending offset value(s)"
                              << "";
    QTest::newRow("end = file length") << "0"
                                       << "400"
                                       << "Invalid starting and/or ending offset value(s)"
                                       << "";
}

void TestPrintForm::invalidTextsKeepTheDialogOpen() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Rig rig(countingBytes(1024));
    rig.form->show();
    QApplication::setActiveWindow(rig.form.get());
    rig.click("Opt_Range");
    rig.start()->setText(start);
    rig.end()->setText(end);
    rig.click("Button_OK");
    QVERIFY_ONE_BOX(rig.messages, message, 48, QStringLiteral("Error!"));
    // The texts are checked before the sink factory is called, so a refused range opens no sink.
    QCOMPARE(rig.sinksOpened, 0);
    QVERIFY(rig.form->isVisible());
    QVERIFY(rig.child<QRadioButton>("Opt_Range")->isChecked());
    if (!focus.isEmpty())
        QCOMPARE(rig.form->focusWidget(), rig.child<QWidget>(focus.toLatin1().constData()));
}

void TestPrintForm::checkOnLosingFocus() {
    Rig rig(countingBytes(1024));
    rig.form->show();
    QApplication::setActiveWindow(rig.form.get());
    rig.click("Opt_Range");
    rig.end()->setFocus(Qt::OtherFocusReason);
    rig.end()->setText(QStringLiteral("xyz"));
    // Moving the focus away makes the form check the box being left. On a bad text it reports once
    // and takes the focus back, so the user cannot tab past the mistake.
    rig.start()->setFocus(Qt::TabFocusReason);
    QVERIFY_ONE_BOX(rig.messages, QStringLiteral("Ending offset hex value invalid"), 48,
                    QStringLiteral("Error!"));
    QCOMPARE(rig.form->focusWidget(), rig.end());
    // A valid text is taken without a word.
    rig.end()->setText(QStringLiteral("3ff"));
    rig.start()->setFocus(Qt::TabFocusReason);
    QCOMPARE(rig.messages.boxes.size(), size_t(1));
    // The accepted text goes into the range in upper case, but it is not padded to six digits.
    QCOMPARE(rig.form->range().EndHex, QStringLiteral("3FF"));
}

void TestPrintForm::escapeAndEnter() {
    {
        Rig rig(countingBytes(1024));
        rig.form->show();
        QTest::keyClick(rig.form.get(), Qt::Key_Escape);
        QCOMPARE(rig.form->result(), int(QDialog::Rejected));
        QVERIFY(!rig.form->isVisible());
        QCOMPARE(rig.sinksOpened, 0);
    }
    {
        Rig rig(countingBytes(1024));
        rig.form->show();
        rig.click("Opt_Range");
        rig.start()->setText(QStringLiteral("3f0"));
        // Return in a text box reaches the default button, Button_OK. The range 0x3F0 to 0x3FF is
        // 16 bytes and so prints as one line.
        QTest::keyClick(rig.start(), Qt::Key_Return);
        QCOMPARE(rig.messages.boxes.size(), size_t(0));
        QCOMPARE(rig.labels(), QStringList({"0003F0"}));
        QCOMPARE(rig.form->result(), int(QDialog::Accepted));
    }
}

void TestPrintForm::statusPanel() {
    // 256 lines, no two neighbours alike: none fold.
    Rig rig(countingBytes(4096));
    rig.form->show();
    rig.click("Opt_File");
    QStringList visible;
    QStringList tags;
    QString percentAtStart;
    QString percentLater;
    bool centred = false;
    int lineEnds = 0;
    // The click on Button_OK returns after the job is over, so the panel is inspected from this
    // callback. The findings go into locals and are compared afterwards.
    rig.sink.onLineEnd = [&] {
        if (++lineEnds == 12) { // the blank line before the body
            for (QWidget *w : rig.form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (w->isVisibleTo(rig.form.get()))
                    visible << w->objectName();
                // Tags are taken from hidden children as well: Button_OK and StartOffset are not
                // among the visible ones, yet they must carry NO3D by now, a tag that layout()
                // finds unset on them at first.
                tags << w->objectName() + QLatin1Char('=') + w->property("tag").toString();
            }
            auto *label3 = rig.child<QLabel>("Label3");
            auto *label4 = rig.child<QLabel>("Label4");
            centred = label3->x() == (rig.form->width() - label3->width()) / 2 &&
                      label4->y() == label3->y() + label3->height() + label4->height();
            percentAtStart = label4->text();
        }
        // The 129th body line starts at 128 * 16 = 0x800, and 0x800 of 0x1000 bytes is 50%.
        // Calling the timer's handler directly keeps the figure independent of real time, and the
        // isEmpty test keeps later line ends with the same count from taking it again.
        if (rig.sink.bodyLines().size() == 129 && percentLater.isEmpty()) {
            // The line at 000800: half the range is printed.
            rig.form->Timer1Timer();
            percentLater = rig.child<QLabel>("Label4")->text();
        }
    };
    rig.click("Button_OK");
    visible.sort();
    QCOMPARE(visible, QStringList({"Label3", "Label4", "Print_Canx"}));
    QVERIFY(tags.contains(QStringLiteral("Label3=")));
    QVERIFY(tags.contains(QStringLiteral("Label4=")));
    QVERIFY(tags.contains(QStringLiteral("Button_OK=NO3D")));
    QVERIFY(tags.contains(QStringLiteral("StartOffset=NO3D")));
    QVERIFY(centred);
    QCOMPARE(percentAtStart, QStringLiteral("0%"));
    QCOMPARE(percentLater, QStringLiteral("50%"));
    QCOMPARE(rig.child<QLabel>("Label4")->text(), QStringLiteral("100%"));
    QCOMPARE(rig.form->result(), int(QDialog::Accepted));
}

void TestPrintForm::cancelFromThePanel() {
    Rig rig(countingBytes(4096));
    rig.form->show();
    rig.click("Opt_File");
    int lineEnds = 0;
    rig.sink.onLineEnd = [&] {
        if (++lineEnds == 13) {
            // Esc while printing cancels; it does not close the dialog under the job.
            QTest::keyClick(rig.form.get(), Qt::Key_Escape);
            QVERIFY(rig.form->isVisible());
        }
    };
    rig.click("Button_OK");
    QVERIFY_ONE_BOX(rig.messages, QStringLiteral("Error while printing...\r\nCancelled by User"),
                    48, QStringLiteral("Error!"));
    QCOMPARE(rig.sink.events.mid(rig.sink.events.size() - 2), QStringList({"abort", "end"}));
    QCOMPARE(rig.labels(), QStringList({"000000"}));
    // The dialog closes as accepted even though the job was cancelled; the message box is what
    // reports the cancel.
    QCOMPARE(rig.form->result(), int(QDialog::Accepted));

    // The same through the Print_Canx button, in the default page mode. Cancelling at the end of
    // the second line leaves that line printed and lets no third one out.
    Rig second(countingBytes(4096));
    second.form->show();
    second.sink.onLineEnd = [&] {
        if (second.sink.bodyLines().size() == 2)
            second.child<QPushButton>("Print_Canx")->click();
    };
    second.click("Button_OK");
    QCOMPARE(second.messages.boxes.size(), size_t(1));
    QCOMPARE(second.labels(), QStringList({"000000", "000010"}));
}

// The tests use real widgets, so this main creates a QApplication. The moc output is included
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestPrintForm)
#include "tst_print_form.moc"
