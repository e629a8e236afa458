#include "view/view_input.h"

#include <QTest>

#include <climits>

class TestNavigation : public QObject {
    Q_OBJECT

private slots:
    void wheelAngleToLineSteps_data();
    void wheelAngleToLineSteps();
};

void TestNavigation::wheelAngleToLineSteps_data() {
    QTest::addColumn<QList<int>>("angles"); // as the window system gives them
    QTest::addColumn<QList<int>>("lines");  // positive: toward the end of the file
    QTest::addColumn<int>("remainder");
    QTest::newRow("a notch toward the user") << QList<int>{-120} << QList<int>{3} << 0;
    QTest::newRow("a notch away") << QList<int>{120} << QList<int>{-3} << 0;
    QTest::newRow("40: one line") << QList<int>{-40} << QList<int>{1} << 0;
    QTest::newRow("20 and 20") << QList<int>{-20, -20} << QList<int>{0, 1} << 0;
    QTest::newRow("119 keeps 39") << QList<int>{-119} << QList<int>{2} << 39;
    QTest::newRow("119, then 1") << QList<int>{-119, -1} << QList<int>{2, 1} << 0;
    QTest::newRow("away, 50 and 30") << QList<int>{50, 30} << QList<int>{-1, -1} << 0;
    QTest::newRow("turning back drops the rest")
        << QList<int>{-30, 30, 10} << QList<int>{0, 0, -1} << 0;
    QTest::newRow("a fast spin") << QList<int>{-360} << QList<int>{9} << 0;
    QTest::newRow("no turn") << QList<int>{0} << QList<int>{0} << 0;
    QTest::newRow("the largest angle") << QList<int>{INT_MIN} << QList<int>{53687091} << 8;
}

void TestNavigation::wheelAngleToLineSteps() {
    QFETCH(QList<int>, angles);
    QFETCH(QList<int>, lines);
    QFETCH(int, remainder);
    WheelLines wheel;
    QList<int> got;
    for (const int angle : angles)
        got.append(wheel.take(angle));
    QCOMPARE(got, lines);
    QCOMPARE(wheel.remainder(), remainder);
}

QTEST_APPLESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
