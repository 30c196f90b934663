// ctest-labels: unit
#include "charts/CodecError.h"
#include "charts/PlanPackets.h"
#include "support/FakeClock.h"

#include <QTest>

using namespace vantorel;

// CRC values below were worked out with an independent CRC-16/MODBUS routine.
class TestPlanPackets : public QObject {
    Q_OBJECT
private slots:
    // "123456789" is the standard check string whose CRC-16/MODBUS result is 0x4B37, and an empty
    // input returns the initial register value 0xFFFF.
    void crc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("crc");
        QTest::newRow("check value") << "123456789" << 0x4B37;
        QTest::newRow("empty") << "" << 0xFFFF;
        // The header-only value is the CRC that closes the 18-character packets in the unpack
        // rows.
        QTest::newRow("header only") << "A501121A2B0000" << 0x88F4;
    }
    void crc()
    {
        QFETCH(QString, text);
        QFETCH(int, crc);
        // QCOMPARE needs both sides to have one type, hence the int cast.
        QCOMPARE(int(PacketCrc(text)), crc);
    }

    void unpack_data()
    {
        // A packet is "A501", two type characters, four time characters, four hex length
        // characters, the payload and four CRC characters, so the shortest valid packet is 14 + 4
        // = 18 characters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("payload");  // expected payload, or the error message
        QTest::addColumn<bool>("ok");
        //            1   5 7   11  15
        //            A501TTtimeLLLLpayload.CRC.
        QTest::newRow("18 chars, empty payload") << "A501121A2B000088F4" << "12" << "" << true;
        // The CRC field accepts lower-case hex, but the "A501" header must be upper case.
        QTest::newRow("lower-case crc") << "A501121A2B000088f4" << "12" << "" << true;
        QTest::newRow("payload kept as written")
            << "A501121A2B00041f2e7278" << "12" << "1f2e" << true;
        // The length "000a" is 10, the size of "0123456789", and the payload comes back unchanged,
        // case included.
        QTest::newRow("lower-case length field")
            << "A501131234000a0123456789C8A5" << "13" << "0123456789" << true;
        // Size is checked first: anything under 18 characters fails with the short-packet message
        // before the header or type is looked at.
        QTest::newRow("empty") << "" << "11" << "pakiet 11 jest pusty lub za krótki" << false;
        QTest::newRow("17 chars")
            << "A501121A2B000088F" << "12" << "pakiet 12 jest pusty lub za krótki" << false;
        QTest::newRow("lower-case header")
            << "a501121A2B000088F4" << "12" << "nieprawidłowy nagłówek pakietu 12" << false;
        // A type mismatch reports the requested type, 11, not the one in the packet.
        QTest::newRow("other type")
            << "A501121A2B000088F4" << "11" << "nieprawidłowy nagłówek pakietu 11" << false;
        // The payload "1f2e" has 4 characters, so length fields of 5 or 3, or a non-hex one, fail
        // as a length error before the CRC is checked.
        QTest::newRow("length one more")
            << "A501121A2B00051f2e7278" << "12" << "nieprawidłowa długość pakietu 12" << false;
        QTest::newRow("length one less")
            << "A501121A2B00031f2e7278" << "12" << "nieprawidłowa długość pakietu 12" << false;
        QTest::newRow("length not hex")
            << "A501121A2B00G41f2e7278" << "12" << "nieprawidłowa długość pakietu 12" << false;
        QTest::newRow("crc differs")
            << "A501121A2B00041f2e7279" << "12" << "błąd CRC pakietu 12" << false;
        // A CRC field that is not hex is reported as a CRC mismatch rather than as a separate
        // error.
        QTest::newRow("crc not hex")
            << "A501121A2B00041f2e727Z" << "12" << "błąd CRC pakietu 12" << false;
        QTest::newRow("time field covered by crc")
            << "A501121A2C000088F4" << "12" << "błąd CRC pakietu 12" << false;
    }
    void unpack()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QString, payload);
        QFETCH(bool, ok);
        // UnpackPacket signals failure by throwing CodecError, whose message is compared with the
        // expected text; TryUnpackPacket reports the same outcome as a bool.
        QString message;
        QString got;
        try {
            got = UnpackPacket(text, type);
        } catch (const CodecError &e) {
            message = e.message();
        }
        if (ok) {
            QCOMPARE(message, QString());
            QCOMPARE(got, payload);
        } else {
            QCOMPARE(message, payload);
        }
        // Seeding "stale" checks that TryUnpackPacket overwrites its output in both cases: with
        // the payload on success and with an empty string on failure.
        QString tried = QStringLiteral("stale");
        QCOMPARE(TryUnpackPacket(text, type, tried), ok);
        QCOMPARE(tried, ok ? payload : QString());
    }

    void buildPacket_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("packet");
        //                                   1   5 7   11  15 17
        QTest::newRow("upper case") << "ab" << "A50101E9400002AB5136";
        // Upper case can lengthen a text: the length field counts what is sent.
        QTest::newRow("sharp s") << QStringLiteral("a\u00DF") << "A50101E9400003ASS879C";
    }
    void buildPacket()
    {
        QFETCH(QString, payload);
        QFETCH(QString, packet);
        // 2026-06-15 12:00 read as UTC is 1781524800 s; its low 16 bits are 0xE940.
        test::FakeClock clock(QDateTime(QDate(2026, 6, 15), QTime(12, 0)));
        QCOMPARE(BuildPacket("01", payload, clock), packet);
        // Unpacking the built packet returns the upper-cased payload, not the text that was passed
        // in.
        QCOMPARE(UnpackPacket(packet, "01"), payload.toUpper());
    }

    // Offsets count characters; HexCodeAt reads one hex digit, HexByteAt two, HexWordAt four as
    // unsigned, HexInt16At four as signed and HexLongAt eight as signed.
    void readers_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("int16");
        QTest::addColumn<int>("longValue");
        //                               0   4   8
        QTest::newRow("upper") << "FF83FFFFFF6A" << 0 << 15 << 255 << 0xFF83 << -125 << -8126465;
        // In the first row 0xFF83 read as int16 is -125, and 0xFF83FFFF read as a signed 32-bit
        // value is -8126465; here, from offset 4, "ffffff6a" gives -150 and "ffff" gives 0xFFFF or
        // -1.
        QTest::newRow("lower") << "ff83ffffff6a" << 4 << 15 << 255 << 0xFFFF << -1 << -150;
        // A field with any non-hex digit reads as 0, while the shorter fields ending before the
        // 'G' still decode to digit 1 and byte 0x12.
        QTest::newRow("not hex") << "12G4567890AB" << 0 << 1 << 0x12 << 0 << 0 << 0;
        // A field running past the end reads 0, so from offset 2 of "1234" only the digit 3 and
        // the byte 0x34 survive; offsets past the end or negative give 0 for every reader.
        QTest::newRow("past end reads 0") << "1234" << 2 << 3 << 0x34 << 0 << 0 << 0;
        QTest::newRow("beyond end") << "1234" << 9 << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("negative offset") << "1234" << -1 << 0 << 0 << 0 << 0 << 0;
        // 0x7FFFFFFF is the largest signed 32-bit value, so it reads back unchanged.
        QTest::newRow("positive long") << "7FFFFFFF" << 0 << 7 << 0x7F << 0x7FFF << 0x7FFF
                                       << 0x7FFFFFFF;
    }
    void readers()
    {
        QFETCH(QString, payload);
        QFETCH(int, offset);
        QFETCH(int, code);
        QFETCH(int, byte);
        QFETCH(int, word);
        QFETCH(int, int16);
        QFETCH(int, longValue);
        QCOMPARE(HexCodeAt(payload, offset), code);
        QCOMPARE(HexByteAt(payload, offset), byte);
        QCOMPARE(HexWordAt(payload, offset), word);
        QCOMPARE(HexInt16At(payload, offset), int16);
        QCOMPARE(HexLongAt(payload, offset), longValue);
    }

    void writers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("expected");
        // Writers multiply by the scale, round half to even and clamp to the field's range before
        // writing upper-case hex: -12.5 × 10 = -125 is 0xFF83.
        QTest::newRow("int16 -12.5 x10") << "int16" << -12.5 << 10 << "FF83";
        QTest::newRow("word 70000 limited") << "word" << 70000.0 << 1 << "FFFF";
        QTest::newRow("word -3 limited") << "word" << -3.0 << 1 << "0000";
        // 2.5 rounds down to 2 and 3.5 rounds up to 4, which is rounding half to even rather than
        // half away from zero.
        QTest::newRow("word half to even down") << "word" << 2.5 << 1 << "0002";
        QTest::newRow("word half to even up") << "word" << 3.5 << 1 << "0004";
        // 10 × 100 = 1000 is 0x03E8.
        QTest::newRow("word x100") << "word" << 10.0 << 100 << "03E8";
        // 4000 × 10 = 40000 exceeds 32767, so it clamps to 0x7FFF; -40000 clamps to 0x8000.
        QTest::newRow("int16 high limit") << "int16" << 4000.0 << 10 << "7FFF";
        QTest::newRow("int16 low limit") << "int16" << -4000.0 << 10 << "8000";
        // 52.2297 × 10000 = 522297 is 0x0007F839, and -1.5 × 100 = -150 is 0xFFFFFF6A in two's
        // complement.
        QTest::newRow("int32 latitude") << "int32" << 52.2297 << 10000 << "0007F839";
        QTest::newRow("int32 negative") << "int32" << -1.5 << 100 << "FFFFFF6A";
        QTest::newRow("int32 high limit") << "int32" << 1e12 << 10000 << "7FFFFFFF";
        QTest::newRow("int32 low limit") << "int32" << -1e300 << 10000 << "80000000";
        // NaN is written as zero.
        QTest::newRow("word not a number") << "word" << qQNaN() << 1 << "0000";
    }
    void writers()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(int, scale);
        QFETCH(QString, expected);
        const QString got = kind == "word"    ? HexWordClamped(value, scale)
                            : kind == "int16" ? HexInt16Clamped(value, scale)
                                              : HexInt32Clamped(value, scale);
        QCOMPARE(got, expected);
    }

    void parseDecimalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Surrounding spaces are trimmed and either a comma or a dot is accepted as the decimal
        // mark; unparsable text, empty text and text holding both marks give 0.
        QTest::newRow("comma") << " 12,5 " << 12.5;
        QTest::newRow("dot") << "12.5" << 12.5;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("no number") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("two separators") << "1,2.3" << 0.0;
    }
    void parseDecimalText()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(ParseDecimalText(text), value);
    }

    void planCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("legendEn");
        // Codes without letters of their own, such as 9 and 15, fall back to "NI" and "NOTHING",
        // the same as code 0.
        QTest::newRow("0") << 0 << "NI" << "NOTHING";
        QTest::newRow("1") << 1 << "CW" << "WATER HEATING";
        QTest::newRow("4") << 4 << "MG" << "STORE PV";
        QTest::newRow("8") << 8 << "SS" << "SELL FAST";
        QTest::newRow("9") << 9 << "NI" << "NOTHING";
        QTest::newRow("15") << 15 << "NI" << "NOTHING";
    }
    void planCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, letters);
        QFETCH(QString, legendEn);
        QCOMPARE(PlanCodeName(code), letters);
        QCOMPARE(PlanCodeLegend(code).en, legendEn);
    }

    void pricePayload()
    {
        // 0: row 1 (24 codes), 24: 144 prices, 600: row 2, 624: row 3, 648: date
        QString payload = QStringLiteral("12345678") + QString(16, '0');
        // ReadPricePayload keeps the raw signed 16-bit values, -125 and 5232, not scaled ones.
        payload += QStringLiteral("FF83") + QStringLiteral("1470");  // -12.5 and 523.2
        // The remaining 142 prices are zero, which brings the text to offset 600.
        payload += QString(4 * 142, '0');
        // Row 2's last digit, for hour 23, is 8.
        payload += QString(23, '0') + QStringLiteral("8");
        // A non-hex code digit reads as 0, as Row3[0] shows.
        payload += QStringLiteral("G") + QString(23, '0');
        payload += QStringLiteral("20260615");
        // 24 + 576 + 24 + 24 + 8 = 656 characters.
        QCOMPARE(payload.size(), PricePayloadLength);
        const TPricePayload p = ReadPricePayload(payload);
        QCOMPARE(p.Row1[0], 1);
        QCOMPARE(p.Row1[7], 8);
        QCOMPARE(p.Row1[8], 0);
        QCOMPARE(p.Prices[0], -125);
        QCOMPARE(p.Prices[1], 5232);
        QCOMPARE(p.Row2[23], 8);
        QCOMPARE(p.Row3[0], 0);
        QCOMPARE(p.Date, QStringLiteral("20260615"));
        // One character short of the full length, the date cannot be read and comes back empty.
        QCOMPARE(PricePayloadDate(payload.left(655)), QString());
    }

    void seriesPayload()
    {
        // A PV payload with a reserve block still starts with the 576-character series.
        QString payload = QStringLiteral("03E8") + QString(4 * 142, '0') + QStringLiteral("ffff");
        // A reserve block of "525601" plus 62 more characters brings the 576 characters to 644.
        payload += QStringLiteral("525601") + QString(62, '0');
        QCOMPARE(payload.size(), PVPayloadWithReserveLength);
        const auto values = ReadSeriesPayload(payload);
        QCOMPARE(values[0], 1000);
        QCOMPARE(values[143], 65535);
        // Values beyond a truncated payload read as 0.
        QCOMPARE(ReadSeriesPayload(payload.left(100))[143], 0);
        // Cloud values are tenths of a percent, so 455 is 45.5%, and results are capped at 100.
        QCOMPARE(CloudPercent(455), 45.5);
        QCOMPARE(CloudPercent(1200), 100.0);
    }
};

QTEST_APPLESS_MAIN(TestPlanPackets)
#include "tst_PlanPackets.moc"
