// ctest-labels: unit
#include "app/ProgramStart.h"

#include <QTest>

using namespace vantorel;

class TestProgramStart : public QObject {
    Q_OBJECT

private slots:
    // Each row sets or clears the variable itself, so clearing it after every row keeps one row's
    // value from reaching the next row or later tests.
    void cleanup() { qunsetenv("QT_XCB_NO_MITSHM"); }

    // The windows reach an X display without shared memory, unless the user chose otherwise.
    void displayConnection_data()
    {
        QTest::addColumn<QByteArray>("set");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nothing set") << QByteArray() << QByteArray("1");
        QTest::newRow("the user wants shared memory") << QByteArray("0") << QByteArray("0");
        QTest::newRow("set empty by the user") << QByteArray("") << QByteArray("");
    }
    void displayConnection()
    {
        QFETCH(QByteArray, set);
        QFETCH(QByteArray, expected);
        // A null QByteArray means the variable is unset; an empty non-null one sets it to empty,
        // which the third row expects to be kept as the user's choice.
        if (set.isNull()) qunsetenv("QT_XCB_NO_MITSHM");
        else qputenv("QT_XCB_NO_MITSHM", set);
        PrepareDisplayConnection();
        QVERIFY(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
        QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), expected);
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_ProgramStart.moc"
