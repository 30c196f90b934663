// ctest-labels: unit
#include "settings/InverterOptionsSnapshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

namespace {

// One control of each kind plus brand flags and config slots away from index 0, so a round trip
// exercises list items with codes, a list with only an index, text escaping, a check box and
// sparse config arrays.
TInverterOptionsState SampleState()
{
    TInverterOptionsState s;
    TOptionsControlState mode;
    mode.name = QStringLiteral("ComboMode");
    mode.kind = TOptionsControlKind::List;
    mode.items = {QStringLiteral("SBU"), QStringLiteral("UTI")};
    mode.codes = {0, 3};
    mode.index = 1;
    TOptionsControlState protocol;
    protocol.name = QStringLiteral("ComboINVProtocol");
    protocol.kind = TOptionsControlKind::List;
    // The protocol list gets only an index; the encoder writes no items for it, and the round trip
    // must still compare equal.
    protocol.index = 12;
    TOptionsControlState charge;
    charge.name = QStringLiteral("EditChargeVoltage");
    charge.kind = TOptionsControlKind::Edit;
    charge.text = QStringLiteral("56,4 \"ł\"\t\\");
    TOptionsControlState inverter;
    inverter.name = QStringLiteral("CheckBoxInverter");
    inverter.kind = TOptionsControlKind::Check;
    inverter.checked = true;
    s.controls = {mode, protocol, charge, inverter};
    s.brand.FSrneReady = true;
    s.brand.FJsdReady = true;
    s.brand.FJsdConfig[14] = 1;
    s.brand.FNeoProtocol = 20;
    s.brand.FNeoConfig[1] = 170;
    s.brand.FFoxConfig[9] = 65535;
    s.srneModeCode = 2;
    s.srnePriorityCode = 1;
    return s;
}

}  // namespace

class TestInverterOptionsSnapshot : public QObject {
    Q_OBJECT
private slots:
    // Each byte must lie in 32..127, list items are joined with a CRLF after each
    // ("SBU\r\nUTI\r\n"), and decoding the output must give back a state equal to the input.
    void roundTripIsCompactAscii()
    {
        const TInverterOptionsState s = SampleState();
        const QByteArray json = EncodeInverterOptions(s);
        for (char c : json) QVERIFY2(uchar(c) >= 32 && uchar(c) < 128, json.constData());
        // A blank may appear only because the charge text, which holds one, is present.
        QVERIFY(!json.contains(' ') || json.contains("56,4 "));  // blanks only inside texts
        QVERIFY(json.contains("\"text\":\"56,4 \\\"\\u0142\\\"\\t\\\\\""));
        QVERIFY(json.startsWith("{\"controls\":[{\"name\":\"ComboMode\",\"items\":\"SBU\\r\\nUTI\\r\\n\",\"codes\":[0,3],\"index\":1}"));
        // The protocol list's items are fixed and never written.
        QVERIFY(json.contains("{\"name\":\"ComboINVProtocol\",\"index\":12}"));
        const std::optional<TInverterOptionsState> back = DecodeInverterOptions(json);
        QVERIFY(back);
        QCOMPARE(*back, s);
    }

    void foreignControlsNeverComeBack()
    {
        // A hand-edited file: a control outside the list, the plan tab's switch, a known name
        // carrying another kind's member, and a list without codes.
        const QByteArray good = EncodeInverterOptions(SampleState());
        const QByteArray edited = QByteArray("{\"controls\":["
                                             "{\"name\":\"Button5\",\"checked\":true},"
                                             "{\"name\":\"CheckBoxRDNInverterControl\",\"checked\":true},"
                                             "{\"name\":\"EditT1BuyPrice\",\"text\":\"-200\"},"
                                             "{\"name\":\"ComboLowReturn\",\"items\":\"44.0\\r\\n45.0\\r\\n\",\"index\":1}]")
                                  + good.mid(good.indexOf("],\"deyeHvReady\"") + 1);
        const std::optional<TInverterOptionsState> s = DecodeInverterOptions(edited);
        QVERIFY(s);
        // Of the four controls only the edit and the low-return list survive, and the list decodes
        // with an empty code array.
        QCOMPARE(s->controls.size(), 2);
        QCOMPARE(s->controls[0].name, QStringLiteral("EditT1BuyPrice"));
        QCOMPARE(s->controls[0].text, QStringLiteral("-200"));
        QCOMPARE(s->controls[1].items, QStringList({"44.0", "45.0"}));
        QVERIFY(s->controls[1].codes.isEmpty());
    }

    // Each row breaks one required part: truncated JSON, an array at the top, a missing jsdReady
    // or f9 member, a list control without items, or a check without checked. Any of them makes
    // the whole decode fail, with no partial state; unlike the protocol list, ComboMode must carry
    // items.
    void damagedDocuments_data()
    {
        QTest::addColumn<QByteArray>("json");
        QByteArray good = EncodeInverterOptions(SampleState());
        QTest::newRow("not json") << QByteArray("{\"controls\":[");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("no jsdReady") << QByteArray(good).replace("\"jsdReady\":true,", "");
        QTest::newRow("no f9") << QByteArray(good).replace(",\"f9\":65535", "");
        QTest::newRow("list without items") << QByteArray(good).replace("\"items\":\"SBU\\r\\nUTI\\r\\n\",", "");
        QTest::newRow("check without checked") << QByteArray(good).replace(",\"checked\":true", "");
    }
    void damagedDocuments()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!DecodeInverterOptions(json));
    }

    // neoProtocol and srneReady may be missing; they then read as -1 and false.
    void optionalMembersTakeTheirDefaults()
    {
        QByteArray json = EncodeInverterOptions(SampleState());
        json.replace("\"neoProtocol\":20,", "").replace("\"srneReady\":true,", "");
        const std::optional<TInverterOptionsState> s = DecodeInverterOptions(json);
        QVERIFY(s);
        QCOMPARE(s->brand.FNeoProtocol, -1);
        QVERIFY(!s->brand.FSrneReady);
    }

    // The file name is the lower-case hex SHA-256 of the trimmed login, inside the options
    // subfolder; a blank login or an empty base directory gives an empty path. Writing prefixes
    // the UTF-8 byte order mark, which reading drops, and a missing file reads as no result.
    void filePerTrimmedLogin()
    {
        QTemporaryDir dir;
        const QString path = InverterOptionsFilePath(dir.path(), QStringLiteral("  demo0001 "));
        QCOMPARE(path, InverterOptionsFilePath(dir.path(), QStringLiteral("demo0001")));
        const QString hash = QString::fromLatin1(QCryptographicHash::hash("demo0001", QCryptographicHash::Sha256).toHex());
        QCOMPARE(path, dir.filePath("Vantorel_InverterOptions/" + hash + ".json"));
        QVERIFY(InverterOptionsFilePath(dir.path(), QStringLiteral("  ")).isEmpty());
        QVERIFY(InverterOptionsFilePath(QString(), QStringLiteral("demo0001")).isEmpty());

        const QByteArray json = EncodeInverterOptions(SampleState());
        QVERIFY(WriteInverterOptionsFile(path, json));
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), QByteArray("\xEF\xBB\xBF") + json);
        QCOMPARE(ReadInverterOptionsFile(path), std::optional<QByteArray>(json));
        QVERIFY(!ReadInverterOptionsFile(dir.filePath("missing.json")));
    }
};

QTEST_GUILESS_MAIN(TestInverterOptionsSnapshot)
#include "tst_InverterOptionsSnapshot.moc"
