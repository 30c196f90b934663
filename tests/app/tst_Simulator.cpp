// ctest-labels: db device
// The controller simulator as a program: what it writes into a controller's rows, checked
// field by field against the status text layout, and how it answers the command flags; its
// device side (serial link on its pty, access point, upload ports) against the program's own
// device clients.
#include "settings/BMSParamText.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterParamText.h"
#include "common/JsonMembers.h"
#include "monitoring/DirectLiveJson.h"
#include "common/Clock.h"
#include "monitoring/UsbLink.h"
#include "platform/QtSerialPortLink.h"
#include "setup/FirmwareUploadJob.h"
#include "setup/FirmwareUploadV2.h"
#include "setup/MainWifiSetup.h"
#include "setup/PINCode.h"
#include "setup/UsbWiFiInfo.h"
#include "setup/WiFiScanClient.h"
#include "setup/WizardDeviceClient.h"
#include "setup/WizardWifiConfig.h"
#include "support/MariaDbFixture.h"
#include "settings/SettingsTestTexts.h"
#include "support/PtySerialDevice.h"
#include "support/UpdateFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QEventLoop>
#include "support/SimulatorProcess.h"
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// A field of the status text by 1-based position, as the layout gives it.
QString Field(const QString &text, int pos, int len)
{
    return text.mid(pos - 1, len);
}

// Full write texts as the program sends them: PI30-2400, 48 V, charge window 1 22..06 on.
const QString WrittenInverter = QStringLiteral(
    "2_1_040_010_5640_5400_4400_45,0_49,0_0_010_02_1_22_06_02_0_03_04_02_1_0_1_0_1_1_1_01_0_0_01_T0001_"
    "1606_02_A_0000_0000_02_1_0000_0304_02_A_0000_0000_02_1_0000_0_");
const QString WrittenBms = QStringLiteral("3650_3400_2800_3000_5760_5400_10_16_28000_1_0_350_1_1_01_X401020304_EN1_");

// What the program writes when it saves again what it read from the report: the report holds
// every written setting exactly when this is the written text itself.
QString InverterRewritten(const QString &reported)
{
    const TInverterBrandChecks accept{[](QStringView) { return true; }, [](QStringView) { return true; }};
    const TInverterReadResult read = ReadInverterParamText(reported, TInverterSettings{}, accept);
    if (read.outcome != TInverterReadOutcome::Full) return QStringLiteral("<not read in full>");
    return BuildInverterWriteText(read.settings).text;
}

QString BmsRewritten(const QString &reported)
{
    TBmsSettings current;
    current.cellCount = "16";     // written, never reported
    current.inverterLink = true;  // reported with the inverter
    const TBmsReadResult read = ReadBmsParamText(reported, "demo0001", current);
    if (!read.applied) return QStringLiteral("<not read>");
    return BuildBmsWriteText(read.settings, {"demo0001", true, read.x4OptionsLogin}).text;
}

int Hundredths(double v) { return int(std::lround(v * 100)); }

// The demo's first controller, a Deye HV: mode "ZETCT", priority "Load First", IFBAT on.
const QString DemoDeyeHvReport = QStringLiteral(
    "010_020_040_..0000_0000_0000_0000_0000_0000_0000_0000_000048.0_44.0_56.4_54.0__060__100_0000000002_"
    "1000000000_54.0_0000DEYE_1_050_020_0000000000000000000000000_6_00000001_3_2_1_1_0A_1_1_06_T_08ED_"
    "1606_3C_50_FF38_0A0E_19_14_01F4_0607_02_64_0000_1817_0A_05_8000_1__DH1_000016801644119412C0145000"
    "19001400000000000A0001_");

// The written inverter text of a brand with a brand block: the nine fixed zero fields, the
// protocol's long form `protocol`, `ifbat` for fields 10..12 when given, and `block` appended.
QString ZeroBodyWritten(const QString &protocol, const QString &block, const QString &ifbat = {})
{
    QStringList fields = WrittenInverter.split('_');
    const QStringList zeroBody = QString("0_0_000_000_0000_0000_0000_00.0_00.0").split('_');
    for (int n = 0; n < zeroBody.size(); ++n) fields[n] = zeroBody[n];
    if (!ifbat.isEmpty()) {
        const QStringList fixed = ifbat.split('_');
        for (int n = 0; n < fixed.size(); ++n) fields[9 + n] = fixed[n];
    }
    fields[30] = protocol;
    return fields.join('_') + block;
}

TInverterSettings ReadInverter(const QString &report)
{
    const TInverterBrandChecks accept{[](QStringView) { return true; }, [](QStringView) { return true; }};
    return ReadInverterParamText(report, TInverterSettings{}, accept).settings;
}

struct THttpAnswer {
    int status = 0;
    QByteArray body;
};

THttpAnswer Get(quint16 port, const QString &target)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    THttpAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}
int Tenths(double v) { return int(std::lround(v * 10)); }

// The device side alone, every part on a free port.
const QStringList DeviceArgs = {"--serial-pty", "--device-port", "0", "--upload-port", "0", "--status-port", "0"};

// The first line whose `key` is `value`, waiting up to 20 s for it; empty when none came.
QJsonObject WaitForLine(SimProcess &sim, const QString &key, const QJsonValue &value)
{
    QDeadlineTimer deadline(20000);
    do {
        const QList<QJsonObject> found = sim.linesWhere(key, value);
        if (!found.isEmpty()) return found.first();
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    return {};
}

// What the upload job shows.
class UploadView final : public IUploadJobView {
public:
    void SetStatus(const TBiText &) override {}
    void SetTransfer(int chunk, int, const TBiText &) override { transfer << chunk; }
    void SetProgramming(int percent, const TBiText &) override { programming << percent; }
    void ShowMessage(const TBiText &t, TMessageKind) override { messages << t.en; }
    void AskLocationPermission() override {}
    void SetInfo(const TBiText &) override {}

    QStringList messages;
    QList<int> transfer, programming;
};

}  // namespace

class TestSimulator : public QObject {
    Q_OBJECT

    MariaDbFixture db_;

    void insertAccount(const QString &login, const QString &nrg = {})
    {
        QSqlQuery q(db_.db());
        q.prepare("INSERT INTO vt_data (EID, e_login, F_ver) VALUES (81001, :login, '')");
        q.bindValue(":login", login);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        q.prepare("INSERT INTO vt_parameters (EID, e_login, e_command, INV_Parameters, "
                  "BMS_Parameters, INV_Param_To_Write, BMS_Param_To_Write, vt_NRG) VALUES "
                  "(81001, :login, '0000000000000000', 'old inverter', 'old bms', :inv, :bms, :nrg)");
        q.bindValue(":login", login);
        q.bindValue(":inv", WrittenInverter);
        q.bindValue(":bms", WrittenBms);
        q.bindValue(":nrg", nrg);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    QString parameter(const QString &login, const char *column)
    {
        QSqlQuery q(db_.db());
        q.prepare(QStringLiteral("SELECT %1 FROM vt_parameters WHERE BINARY e_login = :login")
                      .arg(QLatin1String(column)));
        q.bindValue(":login", login);
        if (!q.exec() || !q.next()) return QStringLiteral("<no row>");
        return q.value(0).toString();
    }

    // Into `report`: what a controller reports after it applied `written`, having reported
    // `previous` (the inverter's texts, or with `bms` the BMS texts). The test's database must exist.
    void ReportAfterSave(const QString &previous, const QString &written, QString &report, bool bms = false)
    {
        insertAccount("demo0001");
        QVERIFY(db_.Exec(bms ? "UPDATE vt_parameters SET BMS_Parameters = :report, BMS_Param_To_Write = :written"
                             : "UPDATE vt_parameters SET INV_Parameters = :report, INV_Param_To_Write = :written",
                         {{":report", previous}, {":written", written}}));
        setCommand("demo0001", bms ? "0100000000000000" : "1000000000000000");
        if (QTest::currentTestFailed()) return;
        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "200", "--answer-delay-ms", "100"});
        QVERIFY(sim.started());
        QTRY_COMPARE_WITH_TIMEOUT(parameter("demo0001", "e_command"), QString("0000000000000000"), 20000);
        report = parameter("demo0001", bms ? "BMS_Parameters" : "INV_Parameters");
    }

    void setCommand(const QString &login, const QString &command)
    {
        QSqlQuery q(db_.db());
        q.prepare("UPDATE vt_parameters SET e_command = :c WHERE BINARY e_login = :login");
        q.bindValue(":c", command);
        q.bindValue(":login", login);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

private slots:
    void onceWritesStatusText()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        // Character 141 of the NRG text picks the energy meter as the excess source.
        insertAccount("demo0001", QString(140, '0') + "2" + QString(20, '0'));
        if (QTest::currentTestFailed()) return;

        const SimRunResult run = RunSimulator(SimulatorDbArgs(db_.config()) + QStringList{"--login", "demo0001", "--once"},
                                           db_.config().password);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 1);
        const QJsonObject w = lines.first();
        QCOMPARE(w["login"].toString(), QString("demo0001"));

        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT e_data, tmx IS NOT NULL, TIMESTAMPDIFF(SECOND, tmx, NOW()), "
                       "bms2_data IS NULL, exp_bms_state IS NULL FROM vt_data "
                       "WHERE e_login = 'demo0001'"));
        QVERIFY(q.next());
        const QString t = q.value(0).toString();
        QVERIFY(q.value(1).toBool());
        QVERIFY(std::abs(q.value(2).toInt()) <= 60);
        QVERIFY(q.value(3).toBool());  // no expansion board for this login
        QVERIFY(q.value(4).toBool());

        // Layout, 1-based:
        //   1 grid V (5)   7 output V (5)  13 output W (4)  18 load % (3)  22 PV1 A (4)
        //  27 PV1 V (5)   33 PV1 W (5)     39 battery V (4) 44 heat sink (4) 49 BMS mark (4)
        //  81,86..156 cells mV (4)  161 firmware raw (5)  167 balance (5)  173 pack 10 mV (4)
        // 178,183,188,193 temps 0.1 K (4)  198 current 10 mA (5)  204 SOC 0.1 % (4)
        // 209 capacity 0.01 Ah (5)  215 cycles (4)  220 MOS (1)  222 relays hex (4)
        // 227,231,235 NRG temps (3)  239 meter W (5)  245 PV2 A (4)  250 PV2 V (5)  256 PV2 W (5)
        // 262 invert hex  267 SS hex  272 SSV hex  277 battery A hex/10  282,288,294 grid V (5)
        // 300,305,310 phase W hex  315 sonoff hex  323 Wi-Fi version (3)  327 RSSI (3)
        // 331 generator W hex; then "_FW=7.120_WFMB=4_": 334 + 17 = 351 characters.
        QCOMPARE(t, w["eData"].toString());
        QCOMPARE(t.size(), 351);
        QCOMPARE(w["eDataLength"].toInt(), 351);
        QVERIFY(t.endsWith("_FW=7.120_WFMB=4_"));

        QCOMPARE(Tenths(Field(t, 1, 5).toDouble()), Tenths(w["gridVoltageL1"].toDouble()));
        QCOMPARE(Field(t, 282, 5), Field(t, 1, 5));
        QCOMPARE(Tenths(Field(t, 288, 5).toDouble()), Tenths(w["gridVoltageL2"].toDouble()));
        QVERIFY(w["gridVoltageL1"].toDouble() > 200 && w["gridVoltageL1"].toDouble() < 250);
        QCOMPARE(Field(t, 13, 4).toInt(), w["outputPower"].toInt());
        QCOMPARE(w["outputPowerL1"].toInt() + w["outputPowerL2"].toInt() + w["outputPowerL3"].toInt(),
                 w["outputPower"].toInt());
        QCOMPARE(Field(t, 300, 4).toInt(nullptr, 16), w["outputPowerL1"].toInt());
        QCOMPARE(Field(t, 33, 5).toInt(), w["pvPowerS1"].toInt());
        QCOMPARE(Field(t, 256, 5).toInt(), w["pvPowerS2"].toInt());
        QCOMPARE(w["pvPowerS1"].toInt() + w["pvPowerS2"].toInt(), w["pvPower"].toInt());
        QCOMPARE(Tenths(Field(t, 39, 4).toDouble()), Tenths(w["batteryVoltage"].toDouble()));
        QCOMPARE(qint16(Field(t, 277, 4).toUShort(nullptr, 16)), qint16(Tenths(w["batteryCurrent"].toDouble())));
        QVERIFY(!Field(t, 49, 4).contains('_'));  // the BMS is reported

        const QJsonArray cells = w["cells"].toArray();
        QCOMPARE(cells.size(), 16);
        int minMv = 99999, minNr = 0;
        for (int i = 0; i < 16; ++i) {
            const int mv = Field(t, 81 + 5 * i, 4).toInt();
            QCOMPARE(mv, int(std::lround(cells[i].toDouble() * 1000)));
            QVERIFY(mv > 2500 && mv < 3700);
            if (mv < minMv) { minMv = mv; minNr = i + 1; }
        }
        QCOMPARE(int(std::lround(w["cellMin"].toDouble() * 1000)), minMv);
        QCOMPARE(w["cellMinNr"].toInt(), minNr);
        const int balance = Field(t, 167, 5).toInt();
        QCOMPARE(balance, w["balance"].toInt());
        QVERIFY(balance != 0 && (balance & (balance - 1)) == 0);  // exactly one cell balances

        QCOMPARE(Field(t, 173, 4).toInt(), Hundredths(w["bmsVoltage"].toDouble()));
        QCOMPARE(Field(t, 198, 5).toInt(), Hundredths(w["bmsCurrent"].toDouble()));
        QCOMPARE(Field(t, 204, 4).toInt(), Tenths(w["soc"].toDouble()));
        QVERIFY(w["soc"].toDouble() >= 0 && w["soc"].toDouble() <= 100);
        QCOMPARE(Field(t, 209, 5).toInt(), Hundredths(w["remainingCapacity"].toDouble()));
        QCOMPARE((Field(t, 178, 4).toInt() - 2731), Tenths(w["temperatures"].toArray()[0].toDouble()));
        QCOMPARE(Field(t, 220, 1), QString("0"));  // both switches on
        QCOMPARE(Field(t, 222, 4), w["relays"].toString());
        QCOMPARE(Field(t, 239, 5).toInt(), w["meterPower"].toInt());
        // The meter at the grid connection reads what flows there, never a bare 0 while the
        // battery balances the house: the meter-mode accounts show it as their output power.
        QVERIFY(w["meterPower"].toInt() != 0);
        QCOMPARE(w["source"].toInt(), 2);
        QCOMPARE(w["excess"].toInt(), w["meterPower"].toInt());
        QCOMPARE(Field(t, 161, 5), QString("01912"));  // 7 × 256 + 120
        QCOMPARE(w["firmware"].toString(), QString("7.120"));
        QCOMPARE(Field(t, 323, 3), QString("215"));
        QCOMPARE(w["wifiFirmware"].toString(), QString("2.1.5"));
        QCOMPARE(Field(t, 327, 3).toInt(), w["rssi"].toInt());
        QVERIFY(w["rssi"].toInt() >= 30 && w["rssi"].toInt() <= 95);
    }

    void onceWritesExpansionColumns()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        insertAccount("demo0002");
        insertAccount("demo0003");
        if (QTest::currentTestFailed()) return;

        const SimRunResult run = RunSimulator(
            SimulatorDbArgs(db_.config()) + QStringList{"--login", "demo0002", "--login", "demo0003",
                                               "--expansion-login", "demo0003", "--once"},
            db_.config().password);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 2);
        QVERIFY(!lines[0].contains("expansion"));
        const QJsonObject bms2 = lines[1]["expansion"].toObject()["bms2"].toObject();
        QCOMPARE(bms2["state"].toInt(), 2);

        QSqlQuery q(db_.db());
        QVERIFY(q.exec("SELECT bms2_data, bms3_data, bms4_data, bms5_data, exp_bms_time IS NOT NULL, "
                       "exp_bms_state, e_data IS NOT NULL FROM vt_data WHERE e_login = 'demo0003'"));
        QVERIFY(q.next());
        const QString f = q.value(0).toString();
        // Data frame, byte b at characters 2b..2b+1: 0 address, 1 state, 2 type, 3 cells,
        // 4-5 age, 6 length, 7-38 cells, 39-40 balance, 41-42 pack 10 mV, 43-50 temps,
        // 51-52 current, 53-54 SOC 0.1 %, 55-56 capacity, 57-58 cycles, 59 flags.
        QCOMPARE(f.size(), 120);
        QVERIFY(QRegularExpression("^[0-9A-F]{120}$").match(f).hasMatch());
        QCOMPARE(f.left(8), QString("02020110"));
        QCOMPARE(f.mid(12, 2), QString("35"));
        QCOMPARE(f.mid(82, 4).toInt(nullptr, 16), Hundredths(bms2["packVoltage"].toDouble()));
        QCOMPARE(qint16(f.mid(102, 4).toUShort(nullptr, 16)), qint16(Hundredths(bms2["current"].toDouble())));
        QCOMPARE(f.mid(106, 4).toInt(nullptr, 16), Tenths(bms2["soc"].toDouble()));
        QVERIFY(f.mid(8, 4).toInt(nullptr, 16) < 120);  // data age
        QCOMPARE(f.right(2), QString("03"));             // both switches on
        QCOMPARE(q.value(1).toString(), QString("03030000000000"));  // module 3 does not answer
        QCOMPARE(q.value(2).toString(), QString("04010000000000"));  // modules 4 and 5 absent
        QCOMPARE(q.value(3).toString(), QString("05010000000000"));
        QVERIFY(q.value(4).toBool());
        QCOMPARE(q.value(5).toInt(), 1);
        QVERIFY(q.value(6).toBool());

        QVERIFY(q.exec("SELECT bms2_data IS NULL FROM vt_data WHERE e_login = 'demo0002'"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toBool());
    }

    // Fixed flows: whatever the time of day, the powers asked for, and the meter shows the rest.
    void onceReportsFixedFlows()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        insertAccount("demo0001");
        if (QTest::currentTestFailed()) return;
        const SimRunResult run = RunSimulator(
            SimulatorDbArgs(db_.config()) + QStringList{"--login", "demo0001", "--flows", "2400,900,520", "--once"},
            db_.config().password);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 1);
        const QJsonObject w = lines.first();
        QCOMPARE(w["pvPower"].toInt(), 2400);
        QCOMPARE(w["outputPower"].toInt(), 900);
        QCOMPARE(w["meterPower"].toInt(), 980);
        // The inverter's battery values, which the program multiplies, carry the battery's power.
        const double battery = w["batteryVoltage"].toDouble() * w["batteryCurrent"].toDouble();
        QVERIFY2(std::abs(battery - 520) < 20, qPrintable(QString::number(battery)));
    }

    void onceFailsForLoginWithoutRow()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        const SimRunResult run = RunSimulator(
            SimulatorDbArgs(db_.config()) + QStringList{"--login", "nobody01", "--once"}, db_.config().password);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("nobody01"));
        QVERIFY(run.out.trimmed().isEmpty());
    }

    void onceFailsWithoutServer()
    {
        // Nothing listens on port 1 of the loopback address.
        const SimRunResult run = RunSimulator({"--host", "127.0.0.1", "--port", "1", "--database", "x",
                                            "--user", "u", "--password-env", kSimulatorPasswordVar,
                                            "--login", "demo0001", "--once"},
                                           "Geheim-42");
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("cannot reach the database"));
        QVERIFY(!run.err.contains("Geheim-42"));
        QVERIFY(run.out.trimmed().isEmpty());
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        const QStringList db = {"--host", "127.0.0.1", "--port", "1", "--database", "x", "--user", "u"};
        QTest::newRow("no login") << db;
        QTest::newRow("password in the arguments")
            << db + QStringList{"--login", "a", "--password", "Geheim-42"};
        QTest::newRow("password= in the arguments") << db + QStringList{"--login", "a", "--password=Geheim-42"};
        QTest::newRow("unknown answer") << db + QStringList{"--login", "a", "--answer", "1"};
        QTest::newRow("interval too short") << db + QStringList{"--login", "a", "--interval-ms", "0"};
        QTest::newRow("interval not a number") << db + QStringList{"--login", "a", "--interval-ms", "2s"};
        QTest::newRow("expansion login not played")
            << db + QStringList{"--login", "a", "--expansion-login", "b"};
        QTest::newRow("password variable not set")
            << db + QStringList{"--login", "a", "--password-env", "VANTOREL_SIM_TEST_UNSET_VARIABLE"};
        QTest::newRow("no database") << QStringList{"--user", "u", "--login", "a"};
        QTest::newRow("HTTP port out of range") << db + QStringList{"--login", "a", "--http-port", "65536"};
        QTest::newRow("more HTTP ports than logins")
            << db + QStringList{"--login", "a", "--http-port", "18081", "--http-port", "18082"};
        QTest::newRow("two flows") << db + QStringList{"--login", "a", "--flows", "2400,900"};
        QTest::newRow("flows not numbers") << db + QStringList{"--login", "a", "--flows", "sun,house,battery"};
        QTest::newRow("negative PV") << db + QStringList{"--login", "a", "--flows", "-1,900,0"};
        QTest::newRow("device port out of range") << QStringList{"--device-port", "70000"};
        QTest::newRow("upload port not a number") << QStringList{"--upload-port", "x"};
        QTest::newRow("device EID 0") << QStringList{"--serial-pty", "--device-eid", "0"};
        QTest::newRow("device side once") << QStringList{"--serial-pty", "--once"};
    }
    void refusesBadArguments()
    {
        QFETCH(QStringList, args);
        const SimRunResult run = RunSimulator(args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!run.err.isEmpty());
        QVERIFY(!run.err.contains("Geheim-42"));
    }

    // Direct mode: each controller on its own port, its live values those it also wrote.
    void servesControllerHttp()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        insertAccount("demo0001");
        if (QTest::currentTestFailed()) return;
        // One report only in the test's time: the live answer and the printed line are one reading.
        SimProcess sim(db_.config(), {"--login", "demo0001", "--login", "demo0002", "--interval-ms", "600000",
                                      "--http-port", "0", "--http-port", "0"});
        QVERIFY(sim.started());
        const QList<quint16> ports = sim.httpPorts();
        QCOMPARE(ports.size(), 2);
        const quint16 first = ports[0], second = ports[1];
        QVERIFY(first != 0 && second != 0 && first != second);
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("login", "demo0001") == 1, 20000);
        const QJsonObject line = sim.linesWhere("login", "demo0001").first();

        const THttpAnswer live = Get(first, "/api?live&VantorelDemo1");
        QCOMPARE(live.status, 200);
        TDirectLiveSettings settings;
        settings.PhaseCount = 1;
        const std::optional<TBMSData> r =
            DecodeDirectLive(ParseJsonObject(QString::fromUtf8(live.body)).value_or(QJsonObject{}), settings, {});
        QVERIFY(r);
        QCOMPARE(r->SOC, line["soc"].toDouble());
        QCOMPARE(r->PVPowerTotal, line["pvPower"].toInt());
        QCOMPARE(r->OutputPowerTotal, line["outputPower"].toInt());
        QCOMPARE(Hundredths(r->Current), Hundredths(line["bmsCurrent"].toDouble()));
        QCOMPARE(r->BMSPower, line["bmsPower"].toInt());
        QCOMPARE(r->CellMinNr, line["cellMinNr"].toInt());
        QCOMPARE(Tenths(r->GridVoltageL1), Tenths(line["gridVoltageL1"].toDouble()));
        QCOMPARE(r->FirmwareVerText, QStringLiteral("7.120"));

        // The second login's controller is on the second port, with its own settings.
        const QJsonObject ipar = ParseJsonObject(QString::fromUtf8(Get(second, "/api?ipar&x").body)).value_or(QJsonObject{});
        QCOMPARE(ipar["protocol"].toString(), QStringLiteral("GROW"));
        const QJsonObject bpar = ParseJsonObject(QString::fromUtf8(Get(second, "/api?bpar&x").body)).value_or(QJsonObject{});
        QCOMPARE(bpar["ok"].toInt(), 1);
        QCOMPARE(ParseJsonObject(QString::fromUtf8(Get(first, "/api?reboot&x").body))->value("ok").toInt(), 0);
        QCOMPARE(Get(first, "/index.html").status, 404);
    }

    // Each job's own character is answered; an applied inverter or BMS text comes back as the
    // report a fresh read decodes into the written settings.
    void answersCommandFlag_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("inverterApplied");
        QTest::addColumn<bool>("bmsApplied");
        QTest::addColumn<QString>("logged");
        QTest::newRow("inverter, done") << "0" << "1000000000000000" << "0000000000000000" << true << false << "0";
        QTest::newRow("inverter, partly applied")
            << "2" << "1000000000000000" << "2000000000000000" << true << false << "2";
        QTest::newRow("BMS, done") << "0" << "0100000000000000" << "0000000000000000" << false << true << "0";
        QTest::newRow("BMS is never partly applied")
            << "2" << "0100000000000000" << "0000000000000000" << false << true << "0";
        QTest::newRow("chart write-back") << "0" << "0010000000000000" << "0000000000000000" << false << false << "0";
        // Configuration mode (character 6) is a state, not a job to answer.
        QTest::newRow("NRG, configuration mode kept")
            << "0" << "0000010100000000" << "0000010000000000" << false << false << "0";
        QTest::newRow("inverter and BMS together")
            << "0" << "1100000000000000" << "0000000000000000" << true << true << "0";
    }
    void answersCommandFlag()
    {
        QFETCH(QString, answer);
        QFETCH(QString, raised);
        QFETCH(QString, expected);
        QFETCH(bool, inverterApplied);
        QFETCH(bool, bmsApplied);
        QFETCH(QString, logged);
        VANTOREL_CREATE_TEST_DATABASE(db_);
        insertAccount("demo0001");
        setCommand("demo0001", raised);
        if (QTest::currentTestFailed()) return;

        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "200", "--answer",
                                      answer, "--answer-delay-ms", "100"});
        QVERIFY(sim.started());
        QTRY_COMPARE_WITH_TIMEOUT(parameter("demo0001", "e_command"), expected, 20000);
        const QString inverter = parameter("demo0001", "INV_Parameters");
        const QString bms = parameter("demo0001", "BMS_Parameters");
        if (inverterApplied) QCOMPARE(InverterRewritten(inverter), WrittenInverter);
        else QCOMPARE(inverter, QString("old inverter"));
        if (bmsApplied) QCOMPARE(BmsRewritten(bms), WrittenBms);
        else QCOMPARE(bms, QString("old bms"));
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("answer", logged) >= 1, 10000);
    }

    // A controller that comes on line without reports of its settings reports its defaults.
    void reportsSettingsWhenMissing()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        insertAccount("demo0001");
        QVERIFY(db_.Exec("UPDATE vt_parameters SET INV_Parameters = '', BMS_Parameters = NULL"));
        const SimRunResult run = RunSimulator(SimulatorDbArgs(db_.config()) + QStringList{"--login", "demo0001", "--once"},
                                              db_.config().password);
        QCOMPARE(run.exitCode, 0);
        const TInverterBrandChecks accept{[](QStringView) { return true; }, [](QStringView) { return true; }};
        const TInverterReadResult read =
            ReadInverterParamText(parameter("demo0001", "INV_Parameters"), TInverterSettings{}, accept);
        QCOMPARE(read.outcome, TInverterReadOutcome::Full);
        QCOMPARE(read.settings.protocolIndex, 0);  // PI30-2400
        QCOMPARE(read.settings.chargeVoltage, QString("56,4"));
        QVERIFY(!BmsRewritten(parameter("demo0001", "BMS_Parameters")).startsWith('<'));
    }

    // A Deye HV controller is sent the zero body and its own block: it reports the voltages and
    // currents of that block in its read block (as the demo's first controller, then saved with
    // charge 573.0 V, float 565.0 V, cut-off 460.0 V, 30 A and 15 A); its bus address stays.
    void appliesTheDeyeHvBlock()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QString report;
        ReportAfterSave(DemoDeyeHvReport, ZeroBodyWritten("06", "_DHW1_00030001000000" "1E000F1662161211F8132414B4_"), report);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(report.mid(119, 4), QString("DEYE"));
        TBrandState state;
        const TBrandView view = ReadDeyeHvOptions(report, {BrandProtocol::DeyeHv, "demo0001", "10", 1, {}, {}, {}}, state);
        QVERIFY2(state.FDeyeHvReady, qPrintable(report));
        QCOMPARE(view.chargeVoltage, std::optional<QString>("573,0"));
        QCOMPARE(view.floatVoltage, std::optional<QString>("565,0"));
        QCOMPARE(view.cutOff, std::optional<QString>("460,0"));
        QCOMPARE(view.chargingCurrentPick, std::optional<QString>("30"));
        QCOMPARE(view.utilityCurrentPick, std::optional<QString>("15"));
        QCOMPARE(state.FDeyeHvConfig[4], quint16(4900));  // to grid
        QCOMPARE(state.FDeyeHvConfig[5], quint16(5300));  // to battery
    }

    // The zero body of a brand's write sets nothing: mode, priority, currents and voltages of the
    // report stay the controller's own (the demo's Deye HV keeps "ZETCT" and "Load First"), and
    // so do the IFBAT settings that Hoymiles and FoxESS H3 are written as fixed fields.
    void zeroBodyKeepsTheReportedSettings_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("ifbatKept");
        QTest::newRow("Deye HV") << DemoDeyeHvReport
                                 << ZeroBodyWritten("06", "_DHW1_00030001000000" "1E000F1662161211F8132414B4_") << false;
        QString hoymiles = DemoDeyeHvReport.left(DemoDeyeHvReport.indexOf("_DH1_"));
        hoymiles.replace(119, 4, "HOYM").replace(160, 1, "F").replace(186, 2, "0F");
        QTest::newRow("Hoymiles") << hoymiles << ZeroBodyWritten("0F", "_HY0_", "0_000_00") << true;
    }
    void zeroBodyKeepsTheReportedSettings()
    {
        QFETCH(QString, previous);
        QFETCH(QString, written);
        QFETCH(bool, ifbatKept);
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QString report;
        ReportAfterSave(previous, written, report);
        if (QTest::currentTestFailed()) return;
        const TInverterSettings before = ReadInverter(previous), after = ReadInverter(report);
        QCOMPARE(after.protocolIndex, before.protocolIndex);
        QCOMPARE(after.mode.SelectedText(), before.mode.SelectedText());
        QCOMPARE(after.priority.SelectedText(), before.priority.SelectedText());
        QCOMPARE(after.maxChargingCurrent.SelectedText(), before.maxChargingCurrent.SelectedText());
        QCOMPARE(after.utilityChargingCurrent.SelectedText(), before.utilityChargingCurrent.SelectedText());
        QCOMPARE(after.chargeVoltage, before.chargeVoltage);
        QCOMPARE(after.floatVoltage, before.floatVoltage);
        QCOMPARE(after.cutOffVoltage, before.cutOffVoltage);
        QCOMPARE(after.lowReturn.SelectedText(), before.lowReturn.SelectedText());
        QCOMPARE(after.fullReturn.SelectedText(), before.fullReturn.SelectedText());
        // IFBAT is written for Deye ("0_010_02"), fixed for Hoymiles.
        QCOMPARE(after.ifbatOn, ifbatKept && before.ifbatOn);
        QCOMPARE(after.ifbatValue, ifbatKept ? before.ifbatValue : QString("10"));
        QCOMPARE(after.ifbatCurrent.SelectedText(), ifbatKept ? before.ifbatCurrent.SelectedText() : QString("2"));
        // Fields after the body are the written ones.
        QCOMPARE(after.TariffBits(), quint16(0x0001));
    }

    // A controller reports what it took in the report it made before: sent again the texts it
    // took last, each demo controller reports what it reported, byte for byte.
    void reportOfTheTextsTakenLastIsUnchanged_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("bms");
        const QHash<QString, TDemoTexts> demo = DemoTexts();
        for (const char *login : {"demo0001", "demo0002", "demo0003"}) {
            const TDemoTexts t = demo.value(QLatin1String(login));
            QTest::addRow("%s inverter", login) << t.inverterRead << t.inverterWritten << false;
            QTest::addRow("%s BMS", login) << t.bmsRead << t.bmsWritten << true;
        }
    }
    void reportOfTheTextsTakenLastIsUnchanged()
    {
        QFETCH(QString, previous);
        QFETCH(QString, written);
        QFETCH(bool, bms);
        QVERIFY(!previous.isEmpty() && !written.isEmpty());
        VANTOREL_CREATE_TEST_DATABASE(db_);
        QString report;
        ReportAfterSave(previous, written, report, bms);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(report, previous);
    }

    void silentLeavesFlagRaised()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        insertAccount("demo0001");
        setCommand("demo0001", "1000000000000000");
        if (QTest::currentTestFailed()) return;

        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "200", "--answer",
                                      "silent", "--answer-delay-ms", "100"});
        QVERIFY(sim.started());
        // The simulator says when it has decided not to answer; a few reports later the flag
        // must still be up and nothing applied.
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("answer", QString("silent")) == 1, 20000);
        const int reports = sim.countWhere("login", QString("demo0001")) - 1;
        QTRY_VERIFY_WITH_TIMEOUT(sim.countWhere("login", QString("demo0001")) - 1 >= reports + 3, 20000);
        QCOMPARE(parameter("demo0001", "e_command"), QString("1000000000000000"));
        QCOMPARE(parameter("demo0001", "INV_Parameters"), QString("old inverter"));
    }

    void answersAgainAfterNewRaise()
    {
        VANTOREL_CREATE_TEST_DATABASE(db_);
        insertAccount("demo0001");
        setCommand("demo0001", "0100000000000000");
        if (QTest::currentTestFailed()) return;

        SimProcess sim(db_.config(), {"--login", "demo0001", "--interval-ms", "200",
                                      "--answer-delay-ms", "100"});
        QVERIFY(sim.started());
        QTRY_COMPARE_WITH_TIMEOUT(parameter("demo0001", "e_command"), QString("0000000000000000"), 20000);
        setCommand("demo0001", "0000000000000001");  // an update flag the simulator leaves alone
        setCommand("demo0001", "1000000000000001");
        QTRY_COMPARE_WITH_TIMEOUT(parameter("demo0001", "e_command"), QString("0000000000000001"), 20000);
    }

    // The serial link as the port timer, the wizard, the Configure button, the module type
    // query and the PIN change use it; no password ever reaches the simulator's log.
    void deviceOverUsb()
    {
        SimProcess sim(DeviceArgs + QStringList{"--device-eid", "81234"});
        const QString path = WaitForLine(sim, "device", "ready")["serialPort"].toString();
        QVERIFY2(path.startsWith("/dev/pts/"), qPrintable(path));
        const TWizardIdentity identity{81234, 7, 120, 0x010402};

        UsbLinkCore link(std::make_shared<ExtraPortEnumerator>(std::make_shared<FakeSerialPortEnumerator>(), path),
                         UsbLinkCore::QtPortOpener());
        const TComResult up = link.Com_Connect();
        QCOMPARE(up.outcome, TComOutcome::Connected);
        QCOMPARE(up.identity, identity);
        QCOMPARE(link.Com_Connect().outcome, TComOutcome::PingAnswered);
        link.Close();

        QtSerialPortLink port;
        QVERIFY2(port.Open(path), qPrintable(port.ErrorText()));
        Clock &clock = Clock::System();
        TMainWifiInput staticInput{"Biuro-5G", "office-pass1", "192.168.1.50", "192.168.1.1", true, true};
        try {
            QCOMPARE(ReadIdentityOverUsb(&port, clock), identity);
            ConfigureWifiOverUsb(UsbCallsOn(&port, clock), "HomeNet", "secret123", identity.EID);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const TMainWifiOutcome configured = ConfigureMainWifiOverUsb(port, staticInput, clock);
        QVERIFY2(configured.ok, qPrintable(configured.status.en));
        QVERIFY(configured.showConfigInfo);
        try {
            const QString type = ReadWiFiModuleType(port, clock);
            QVERIFY2(type.startsWith("AT version:") && type.endsWith("(WROOM-32)"), qPrintable(type));
            QVERIFY(type.size() > 60);  // more than two frames
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(ChangePin(port, "1234", "5678", "5678"), TPinReply::Changed);
        QCOMPARE(ChangePin(port, "1234", "4321", "4321"), TPinReply::Refused);  // it is 5678 now
        QCOMPARE(ChangePin(port, "5678", "4321", "4321"), TPinReply::Changed);

        QTRY_COMPARE_WITH_TIMEOUT(sim.countWhere("request", "pin"), 3, 10000);
        const QList<QJsonObject> wifi = sim.linesWhere("request", "wifi");
        QCOMPARE(wifi.size(), 2);
        QCOMPARE(wifi[0]["ssid"].toString(), QStringLiteral("HomeNet"));
        QCOMPARE(wifi[0]["addressing"].toString(), QStringLiteral("automatic"));
        QCOMPARE(wifi[1]["ssid"].toString(), QStringLiteral("Biuro-5G"));
        QCOMPARE(wifi[1]["ip"].toString(), QStringLiteral("192.168.1.50"));
        const QList<QJsonObject> pins = sim.linesWhere("request", "pin");
        QCOMPARE(pins[1]["changed"].toBool(), false);
        QVERIFY(!sim.output().contains("secret123"));
        QVERIFY(!sim.output().contains("office-pass1"));
    }

    // The access point as the port timer, the wizard, the Configure button and the scan use it.
    void deviceOverAccessPoint()
    {
        SimProcess sim(DeviceArgs);
        const QJsonObject at = WaitForLine(sim, "device", "ready");
        const QString host = QStringLiteral("127.0.0.1");
        const quint16 port = quint16(at["devicePort"].toInt());
        QVERIFY(port != 0);
        Clock &clock = Clock::System();
        try {
            const TWizardIdentity identity = ReadIdentityOverWifi(host, port, clock);
            QCOMPARE(identity, (TWizardIdentity{70010, 7, 120, 0x010402}));
            ConfigureWifiOverAccessPoint(AccessPointCalls(clock), "HomeNet", QString(), identity.EID, host, port);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        const TMainWifiOutcome configured = ConfigureMainWifiOverAccessPoint(
            {host, port}, {"Biuro-5G", "office-pass1", "10.0.0.9", "10.0.0.1", false, true}, clock);
        QVERIFY2(configured.ok, qPrintable(configured.status.en));

        TWiFiScanWorker scan(host, port, clock);
        scan.start();
        QVERIFY(scan.wait(30000));
        QVERIFY2(scan.ErrorText.isEmpty(), qPrintable(scan.ErrorText));
        QStringList seen;
        for (const TScannedNetwork &n : scan.Networks) seen << n.SSID + "/" + AuthModeName(n.Auth);
        QCOMPARE(seen, QStringList({"Dom_Kowalskich/WPA2-PSK", "HomeNet/WPA/WPA2", "/WPA2-PSK",
                                    "Kawiarnia Open/OPEN", "Biuro-5G/WPA2/WPA3"}));

        // A request it does not know: the controller hangs up.
        QTcpSocket raw;
        raw.connectToHost(host, port);
        QVERIFY(raw.waitForConnected(5000));
        raw.write("HELO");
        QVERIFY(raw.waitForDisconnected(5000));

        QTRY_COMPARE_WITH_TIMEOUT(sim.countWhere("request", "wifi"), 2, 10000);
        QCOMPARE(sim.linesWhere("request", "wifi")[1]["addressing"].toString(), QStringLiteral("automatic"));
        QVERIFY(!sim.output().contains("office-pass1"));
    }

    // The update window's upload job sends a firmware file to the simulated Wi-Fi module, which
    // holds exactly the file's bytes and reports its programming to the end.
    void firmwareUploadToTheModule()
    {
        SimProcess sim(DeviceArgs);
        const QJsonObject at = WaitForLine(sim, "device", "ready");
        QTemporaryDir dir;
        const QString file = dir.filePath("VT_7121.hex");
        const QByteArray image = HexImage(100);  // 4.5 KB: 18 blocks, the last one short
        QVERIFY(WriteFile(file, image));
        TDeviceConfig device;
        device.host = QStringLiteral("127.0.0.1");
        device.port = at["devicePort"].toInt();
        device.uploadPort = at["uploadPort"].toInt();
        device.statusPort = at["statusPort"].toInt();
        FixedWiFiSsidSource ssid(QString::fromLatin1(kConfigAccessPointSsid));
        UploadView view;
        std::atomic<bool> uncertain{false};
        TFirmwareUploadJob job(device, ssid, Clock::System(), view, uncertain);
        QCOMPARE(job.Run(file), TUploadOutcome::Success);
        QVERIFY(!uncertain.load());
        QCOMPARE(view.messages, QStringList{"Update completed successfully. The device has been restarted."});
        QCOMPARE(view.transfer.last(), int((image.size() + 255) / 256));
        QCOMPARE(view.programming.last(), 100);

        const QJsonObject received = WaitForLine(sim, "device", "upload");
        QCOMPARE(received["bytes"].toInt(), int(image.size()));
        QCOMPARE(received["crc32"].toString(), QString::number(Crc32(image), 16).rightJustified(8, '0'));
        QTRY_COMPARE_WITH_TIMEOUT(sim.countWhere("programmed", true), 1, 10000);
    }
};

QTEST_MAIN(TestSimulator)
#include "tst_Simulator.moc"
