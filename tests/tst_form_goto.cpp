/*
 * Drives the go-to-offset dialog as a user would and checks where the view ends up. Each test
 * builds its own fixture, which opens a counting file, shows the dialog over the rig's scroller
 * and looks its controls up by object name, so tests share no state. Input goes in through the
 * text box, keys or buttons; results are read from the dialog's result and visibility, the rig's
 * viewport and scroll value, and the recorded message boxes. The data functions supply rows, and
 * their test runs once for each row.
 */
#include "view/form_goto.h"

#include "app/form_metrics.h"
#include "support/message_checks.h"
#include "support/ui/viewer_rig.h"
#include "support/ui/window_checks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// The dialog over the viewer's logic with a 64 KiB file open, shown (not exec'd).
struct Dialog {
    // The file is opened before the dialog is built on the rig's scroller. The lookups give null
    // if a control's object name changes.
    Dialog() {
        rig.open(writeFile(dir, QStringLiteral("goto.bin"), countingBytes(64 * 1024)));
        form = std::make_unique<FormGoTo>(rig.scroller);
        form->show();
        text = form->findChild<QLineEdit *>(QStringLiteral("Inp_Offset"));
        ok = form->findChild<QPushButton *>(QStringLiteral("GoTo_Button_OK"));
        cancel = form->findChild<QPushButton *>(QStringLiteral("GoTo_Button_Cancel"));
    }

    // Declaration order matters: members are destroyed in reverse, so the dialog goes before the
    // rig whose scroller it was given, and the folder goes last.
    QTemporaryDir dir;
    ViewerRig rig;
    std::unique_ptr<FormGoTo> form;
    // These three belong to the form and are valid only while it lives.
    QLineEdit *text = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};

} // namespace

class TestFormGoTo : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void enterShowsTheOffsetAndCloses();
    void invalidOffsetKeepsTheDialogOpenWithTheTextSelected_data();
    void invalidOffsetKeepsTheDialogOpenWithTheTextSelected();
    void escapeAndCancelMoveNothing_data();
    void escapeAndCancelMoveNothing();
    void paintsInsetEdgeAndIsCentred();
};

void TestFormGoTo::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");
    QTest::newRow("label") << "Label_Enter_Offset"
                           << "Enter offset..." << twRect(240, 180, 4035, 255);
    QTest::newRow("text box") << "Inp_Offset"
                              << "" << twRect(240, 540, 4035, 360);
    QTest::newRow("OK") << "GoTo_Button_OK"
                        << "OK" << twRect(1110, 1170, 975, 375);
    QTest::newRow("Cancel") << "GoTo_Button_Cancel"
                            << "Cancel" << twRect(2400, 1170, 975, 375);
}

void TestFormGoTo::layout() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    Dialog d;
    QCOMPARE(d.form->windowTitle(), QStringLiteral("Nibbler Go To"));
    QVERIFY(d.form->isModal());
    QCOMPARE(d.form->minimumSize(), d.form->maximumSize());
    // The hint combines the minimize and maximize bits, so this fails if either button is present.
    QVERIFY(!(d.form->windowFlags() & Qt::WindowMinMaxButtonsHint));
    auto *control = d.form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->property("tag").toString(), QStringLiteral("NO3D"));
    QVERIFY(!control->accessibleName().isEmpty());
    QString shown;
    // A new row must name a label, a button or a line edit, since the last branch casts without a
    // check.
    if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else
        shown = qobject_cast<QLineEdit *>(control)->text();
    QCOMPARE(shown, caption);
    QVERIFY(d.ok->isDefault());
    QCOMPARE(d.form->focusWidget(), d.text);
}

void TestFormGoTo::enterShowsTheOffsetAndCloses() {
    Dialog d;
    QTest::keyClicks(d.text, QStringLiteral("0x1234"));
    // Return goes to the text box, so this also relies on OK being the default button.
    QTest::keyClick(d.text, Qt::Key_Return);
    QCOMPARE(d.form->result(), int(QDialog::Accepted));
    QVERIFY(!d.form->isVisible());
    // The top is the start of the 16-byte line holding 0x1234, which is 0x1230; the scroll value
    // counts 256-byte steps, 0x1230 / 256 = 0x12.
    QCOMPARE(d.rig.viewport.top(), qint64(0x1230));
    QCOMPARE(d.rig.ui.value, 0x12);
    QVERIFY(d.rig.messages.boxes.empty());
}

void TestFormGoTo::invalidOffsetKeepsTheDialogOpenWithTheTextSelected_data() {
    QTest::addColumn<QString>("typed");
    // Read as hex this is 65536, one past the last offset 0xFFFF.
    QTest::newRow("past the end") << "10000";
    QTest::newRow("letters") << "xyz";
    // A signed text is relative: the test starts at 0x300, and 0x300 - 0x301 is -1.
    QTest::newRow("before the start") << "-301";
    QTest::newRow("empty") << "";
}

void TestFormGoTo::invalidOffsetKeepsTheDialogOpenWithTheTextSelected() {
    QFETCH(QString, typed);
    Dialog d;
    d.rig.ui.setScrollValue(3);
    d.text->setText(typed);
    // Drops any selection, so the one found later was made by the dialog.
    d.text->setCursorPosition(0);
    d.ok->click();
    QVERIFY_ONE_BOX(d.rig.messages, QStringLiteral("Invalid offset value"), 48,
                    QStringLiteral("Error!"));
    QVERIFY(d.form->isVisible());
    // Zero is also a new dialog's result, so the visibility check is what shows that it stayed
    // open.
    QCOMPARE(d.form->result(), 0);
    QCOMPARE(d.text->text(), typed);
    QCOMPARE(d.text->selectedText(), typed);
    QCOMPARE(d.form->focusWidget(), d.text);
    QCOMPARE(d.rig.viewport.top(), qint64(0x300));

    // Corrected, it goes there.
    d.text->setText(QStringLiteral("FF00"));
    d.ok->click();
    QVERIFY(!d.form->isVisible());
    QCOMPARE(d.rig.viewport.top(), qint64(0xFF00));
}

void TestFormGoTo::escapeAndCancelMoveNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Cancel") << false;
}

void TestFormGoTo::escapeAndCancelMoveNothing() {
    QFETCH(bool, escape);
    Dialog d;
    d.rig.ui.setScrollValue(2);
    // A valid offset, so accepting it by mistake would move the view from 0x200 to 0x4000.
    d.text->setText(QStringLiteral("4000"));
    if (escape)
        QTest::keyClick(d.text, Qt::Key_Escape);
    else
        d.cancel->click();
    QCOMPARE(d.form->result(), int(QDialog::Rejected));
    QVERIFY(!d.form->isVisible());
    QCOMPARE(d.rig.viewport.top(), qint64(0x200));
    QCOMPARE(d.rig.ui.value, 2);
    QVERIFY(d.rig.messages.boxes.empty());
}

void TestFormGoTo::paintsInsetEdgeAndIsCentred() {
    Dialog d;
    const QImage image = d.form->grab().toImage();
    const int w = image.width(), h = image.height();
    // The mask drops the alpha byte and leaves the colour alone to compare.
    QCOMPARE(image.pixel(w / 2, 2) & 0xFFFFFF, 0x808080u);
    QCOMPARE(image.pixel(w / 2, h - 2) & 0xFFFFFF, 0xFFFFFFu);
    // No bevel around the controls: the label keeps the grey dialog background.
    QCOMPARE(image.pixel(tw(240) - 2, tw(180) + 3) & 0xFFFFFF, 0xC0C0C0u);
    QVERIFY(centredOnScreen(*d.form));
}

QTEST_MAIN(TestFormGoTo)
#include "tst_form_goto.moc"
