// ctest-labels: unit
#include "monitoring/DBReadGuard.h"

#include <QTest>

using namespace vantorel;

// Each row is a script of guard calls at given times, with the answers TryBeginRead must give.
struct Step {
    // The expected answer is checked only for 'T' steps; 'H' uses nothing but nowMs, and 'E'
    // ignores the time.
    char op;  // 'T' try, 'E' end, 'H' hold
    int account;
    int kind;
    quint64 nowMs;
    bool expected;
};
Q_DECLARE_METATYPE(QVector<Step>)

class TestDBReadGuard : public QObject {
    Q_OBJECT
private slots:
    void script_data()
    {
        QTest::addColumn<QVector<Step>>("steps");
        // Traced: account 1 kind 0 is admitted at 0 and refused at 10 while still open; kind 1 of
        // the same account is admitted alongside. After EndRead, kind 0 is admitted again at 20.
        QTest::newRow("second of same kind waits for the first")
            << QVector<Step>{{'T', 1, 0, 0, true}, {'T', 1, 0, 10, false}, {'T', 1, 1, 10, true},
                             {'E', 1, 0, 0, false}, {'T', 1, 0, 20, true}};
        // Account 2 checked at 0 is refused at 9999 and admitted at 10000, so exactly 10000 ms
        // apart is enough. Account 3 keeps its own interval.
        QTest::newRow("last-data check at most every 10 s per account")
            << QVector<Step>{{'T', 2, 1, 0, true}, {'E', 2, 1, 0, false}, {'T', 2, 1, 9999, false},
                             {'T', 3, 1, 9999, true}, {'T', 2, 1, 10000, true}};
        // The refusal at 5000 leaves the interval counted from 0, so 10000 is admitted and 15000
        // is not needed.
        QTest::newRow("refused check does not restart the interval")
            << QVector<Step>{{'T', 1, 1, 0, true}, {'E', 1, 1, 0, false}, {'T', 1, 1, 5000, false},
                             {'T', 1, 1, 10000, true}};
        // A hold at 1000 refuses every account and kind until 30999 and admits from 31000, which
        // is 1000 + 30000.
        QTest::newRow("hold stops every reader for 30 s")
            << QVector<Step>{{'H', 0, 0, 1000, false}, {'T', 1, 0, 30999, false},
                             {'T', 3, 1, 30999, false}, {'T', 2, 0, 31000, true},
                             {'T', 3, 1, 31000, true}};
        // Only accounts 1 to 3 and kinds 0 and 1 are admitted. The last step shows the refusals
        // left nothing open.
        QTest::newRow("out of range refused")
            << QVector<Step>{{'T', 0, 0, 0, false}, {'T', 4, 0, 0, false}, {'T', 1, 2, 0, false},
                             {'T', 1, -1, 0, false}, {'T', 1, 0, 0, true}};
        // A time lower than the hold's start admits at once instead of waiting out the hold.
        QTest::newRow("wrapped clock admits")
            << QVector<Step>{{'H', 0, 0, 0xFFFFFF00ull, false}, {'T', 1, 0, 5, true}};
    }
    void script()
    {
        QFETCH(QVector<Step>, steps);
        // Each row starts from a fresh guard, so no open read, check or hold carries over between
        // rows.
        TReadGuard guard;
        int i = 0;
        for (const Step &s : steps) {
            ++i;
            switch (s.op) {
            case 'T':
                // The failure message names the 1-based step, counting all ops.
                QVERIFY2(guard.TryBeginRead(s.account, s.kind, s.nowMs) == s.expected,
                         qPrintable(QStringLiteral("step %1").arg(i)));
                break;
            case 'E': guard.EndRead(s.account, s.kind); break;
            case 'H': guard.HoldReads(s.nowMs); break;
            }
        }
    }

    void admissionEndsOnEveryExit()
    {
        TReadGuard guard;
        {
            TReadAdmission first(guard, 1, rkLiveReading, 0);
            QVERIFY(first.admitted());
            TReadAdmission second(guard, 1, rkLiveReading, 0);
            QVERIFY(!second.admitted());
        }
        // Leaving the block destroys both admissions; only then is this one admitted.
        TReadAdmission again(guard, 1, rkLiveReading, 0);
        QVERIFY(again.admitted());
    }
};

QTEST_APPLESS_MAIN(TestDBReadGuard)
#include "tst_DBReadGuard.moc"
