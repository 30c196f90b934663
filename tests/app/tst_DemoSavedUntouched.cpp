// ctest-labels: e2e db gui
// The demo as scripts/run.sh starts it, its three controllers played by the simulator: each
// account's settings saved untouched from the options tab (inverter and BMS) and from the NRG tab
// leave every row of vt_parameters as it was, byte for byte, once the controllers have answered.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "common/LanguageTables.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "settings/ui/NRGTab.h"
#include "settings/ui/OptionsTab.h"
#include "support/DemoDatabase.h"
#include "support/MariaDbFixture.h"
#include "support/ProgramUnderTest.h"
#include "support/QtConnection.h"
#include "support/SimulatorProcess.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace vantorel;
using namespace vantorel::test;

// Logs in the three demo accounts and, for each one, reads its live data, saves the inverter and
// BMS settings from the options tab and the NRG settings from the NRG tab without changing them.
// It then compares every vt_parameters column snapshot taken before with one taken after. init
// builds a fresh demo database and program and sends every message text into boxes_, which
// SaveWith reads. Order matters: the firmware must have arrived before the options saves, and each
// save waits for MYSQL_Busy to clear before the next one starts.
class TestDemoSavedUntouched : public QObject {
    Q_OBJECT

    MariaDbFixture db_;
    // Made in init after the database exists and reset in cleanup, so each test function gets its
    // own program.
    std::unique_ptr<ProgramUnderTest> program_;
    // Filled by the message presenter set in init; SaveWith clears it before each click, so only
    // that save's messages are checked.
    QStringList boxes_;

    TForm1 *Main() const { return program_->Main(); }

    // Every column of every row, by login, as text ("<null>" for NULL).
    QMap<QString, QStringList> Rows()
    {
        // A connection of its own from the fixture's config; a failed open or query returns an
        // empty map, which the size check after the first snapshot catches.
        QtConnection c(db_.config());
        if (!c.open()) return {};
        QSqlQuery q(c.db());
        if (!q.exec("SELECT * FROM vt_parameters ORDER BY e_login")) return {};
        QMap<QString, QStringList> rows;
        while (q.next()) {
            const QSqlRecord r = q.record();
            QStringList columns;
            for (int i = 0; i < r.count(); ++i) {
                // Each entry is "name=value", so the comparison covers column names and their
                // order as well as values, and NULL differs from an empty string.
                columns << r.fieldName(i) + QLatin1Char('=')
                               + (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            }
            // Keyed by login; a duplicated login would keep only its last row.
            rows.insert(q.value(QStringLiteral("e_login")).toString(), columns);
        }
        return rows;
    }

    // The settings columns of the rows, for the log.
    static void Print(const char *when, const QMap<QString, QStringList> &rows)
    {
        static const QStringList shown{"e_command", "INV_Parameters", "BMS_Parameters", "INV_Param_To_Write",
                                       "BMS_Param_To_Write", "vt_NRG", "Energy_Price_Source"};
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            for (const QString &column : *it) {
                // Only the part before the first '=' is matched, so values that contain '=' do not
                // matter.
                if (shown.contains(column.section(QLatin1Char('='), 0, 0)))
                    qInfo("%s %s %s", when, qPrintable(it.key()), qPrintable(column));
            }
        }
    }

    // A save's button clicked, then its success box awaited and the writer's flag let go.
    void SaveWith(QPushButton *button, const QString &saved)
    {
        boxes_.clear();
        // The button may still be disabled from the previous save or read.
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 15000);
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(boxes_.contains(saved), 40000);
        // Exactly one box, the success text: any error or extra message fails the save.
        QCOMPARE(boxes_, QStringList{saved});
        // The next save must not start while the writer still holds its flag.
        QTRY_VERIFY_WITH_TIMEOUT(!Main()->MYSQL_Busy.IsSet(), 5000);
    }

private slots:
    void init()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QVERIFY(BuildDemoDatabase(db_.config()));
        program_ = std::make_unique<ProgramUnderTest>(db_.config());
        boxes_.clear();
        Main()->SetMessagePresenter([this](const QString &text) { boxes_ << text; });
    }

    void cleanup() { program_.reset(); }

    void everyPageSavedUntouchedLeavesTheRows()
    {
        // The simulator is started before the first snapshot, so that snapshot is taken with the
        // controllers already running.
        SimProcess sim(db_.config(), {"--login", "demo0001", "--login", "demo0002", "--login", "demo0003",
                                      "--interval-ms", "500", "--answer-delay-ms", "100"});
        QVERIFY(sim.started());
        const QMap<QString, QStringList> before = Rows();
        QCOMPARE(before.size(), 3);
        Print("before", before);

        program_->FillDemoLogins(3);
        QVERIFY(program_->PressLogin());
        QVERIFY(Main()->IsLoginOK);
        TOptionsTab *options = Main()->OptionsTab();
        TNRGTab *nrg = Main()->NrgTab();
        const QString inverterSaved = L(QStringLiteral("Dane do Falownika zapisano prawidłowo."),
                                        QStringLiteral("Inverter Data Succesfuly Save In To The Device"));
        const QString bmsSaved = L(QStringLiteral("Dane do BMS-a zapisane prawidłowo."),
                                   QStringLiteral("BMS Data Succesfuly Save In To The Device"));
        const QString nrgSaved = L(QStringLiteral("Dane energii zapisane prawidłowo."),
                                   QStringLiteral("Energy Saving Data Succesfuly Save In To The Device"));
        for (int account = 1; account <= 3; ++account) {
            // Account 2 gives "demo0002"; the pattern holds only for single-digit accounts.
            const QString login = QStringLiteral("demo000%1").arg(account);
            Main()->SetCurrentVTR(account);
            // Its live reading brings the controller's firmware, which the Felicity save looks at.
            program_->ClickTab(Main()->TabItemData);
            // LiveData is zero-based, hence account - 1; the wait ends once firmware major version
            // 7 has been read.
            QTRY_VERIFY_WITH_TIMEOUT(VersionMajor(Main()->LiveData[size_t(account - 1)].FirmwareVerNum) == 7, 15000);

            program_->ClickTab(Main()->TabItem4);
            // Both inverter and BMS settings must be loaded for this login, so the saves write
            // back exactly what was read.
            QTRY_VERIFY_WITH_TIMEOUT(options->FInvOptionsLogin == login && options->FBMSLoadedLogin == login, 15000);
            SaveWith(options->Button5, inverterSaved);
            // A failed check inside SaveWith only returns from SaveWith; this stops the loop as
            // well.
            if (QTest::currentTestFailed()) return;
            SaveWith(options->Button6, bmsSaved);
            if (QTest::currentTestFailed()) return;

            program_->ClickTab(Main()->TabItem5);
            QTRY_VERIFY_WITH_TIMEOUT(nrg->FNRGLoadedLogin == login && !nrg->FNRGReadRequest, 15000);
            // The spy is made before the click, so the end signal cannot be missed, and it is
            // fresh for each account.
            QSignalSpy ended(nrg, &TNRGTab::NrgSaveEnded);
            SaveWith(nrg->Button3, nrgSaved);
            if (QTest::currentTestFailed()) return;
            QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 1 && !nrg->FNRGReadRequest, 15000);
        }

        // Each controller took each text and reported what it took.
        QCOMPARE(sim.countWhere("applied", QString("INV_Parameters")), 3);
        // One applied inverter text and one BMS text per controller, three accounts in all.
        QCOMPARE(sim.countWhere("applied", QString("BMS_Parameters")), 3);
        const QMap<QString, QStringList> after = Rows();
        Print("after", after);
        // Only the logins present before are compared; a row missing afterwards yields an empty
        // list and fails.
        for (auto it = before.begin(); it != before.end(); ++it) QCOMPARE(after.value(it.key()), *it);
    }
};

QTEST_MAIN(TestDemoSavedUntouched)
#include "tst_DemoSavedUntouched.moc"
