// ctest-labels: unit
#include "common/DeviceTextFields.h"

#include <QTest>

using namespace vantorel;

class TestDeviceTextFields : public QObject {
    Q_OBJECT
private slots:
    // Positions are 1-based, so (2, 3) takes characters 2 to 4, "BCD". A field that runs past the
    // end is cut to what exists. Position 0, a start past the end, or length 0 gives empty text.
    void fieldAt_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("len");
        QTest::addColumn<QString>("field");
        // text "ABCDEF", positions 1..6
        QTest::newRow("inside") << 2 << 3 << "BCD";
        QTest::newRow("shortened at the end") << 5 << 4 << "EF";
        QTest::newRow("last character") << 6 << 1 << "F";
        QTest::newRow("just past the end") << 7 << 2 << "";
        QTest::newRow("position 0") << 0 << 2 << "";
        QTest::newRow("length 0") << 1 << 0 << "";
    }
    void fieldAt()
    {
        QFETCH(int, pos);
        QFETCH(int, len);
        QFETCH(QString, field);
        QCOMPARE(FieldAt(u"ABCDEF", pos, len).toString(), field);
    }

    // A field counts as empty when, blanks aside, it is nothing or exactly "NAKs" (case matters),
    // or when it holds an underscore anywhere. "NAK" alone, digits, letters and a leading blank
    // before digits are real values.
    void isEmptyField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("four underscores") << "____" << true;
        QTest::newRow("underscores with blanks") << " ____ " << true;
        QTest::newRow("NAKs") << "NAKs" << true;
        QTest::newRow("NAKs with blanks") << " NAKs " << true;
        QTest::newRow("one underscore inside") << "12_4" << true;
        QTest::newRow("trailing underscore") << "123_" << true;
        QTest::newRow("NAK") << "NAK" << false;
        QTest::newRow("naks lower case") << "naks" << false;
        QTest::newRow("number") << "1234" << false;
        QTest::newRow("blank and number") << " 12" << false;
        QTest::newRow("letters") << "ABCD" << false;
    }
    void isEmptyField()
    {
        QFETCH(QString, field);
        QFETCH(bool, empty);
        QCOMPARE(IsEmptyField(field), empty);
    }

    // FieldDec accepts leading spaces, then at most one sign placed right before ASCII decimal
    // digits, and the value must fit in an int. A tab, a trailing or inner blank, hex, a decimal
    // point, underscores or a lone sign all give the default -7.
    void fieldDec_data()
    {
        QTest::addColumn<QString>("field");  // read as the whole text at position 1
        QTest::addColumn<int>("value");      // default -7
        QTest::newRow("digits") << "1234" << 1234;
        QTest::newRow("leading zeros") << "0042" << 42;
        QTest::newRow("minus") << "-123" << -123;
        QTest::newRow("plus") << "+12" << 12;
        QTest::newRow("leading blanks and sign") << "  -5" << -5;
        QTest::newRow("blank after plus") << "+ 12" << -7;
        QTest::newRow("blank after minus") << "- 12" << -7;
        QTest::newRow("trailing blank") << "12 " << -7;
        QTest::newRow("inner blank") << "1 2" << -7;
        QTest::newRow("leading tab") << "\t12" << -7;
        QTest::newRow("hex prefix") << "0x1F" << -7;
        QTest::newRow("hex digits") << "1F" << -7;
        QTest::newRow("dollar hex") << "$1F" << -7;
        QTest::newRow("decimal point") << "1.5" << -7;
        QTest::newRow("sign only") << "-" << -7;
        QTest::newRow("two signs") << "--1" << -7;
        QTest::newRow("underscores") << "____" << -7;
        QTest::newRow("underscore inside") << "1_34" << -7;
        QTest::newRow("NAKs") << "NAKs" << -7;
        QTest::newRow("blank") << "    " << -7;
        // These characters count as digits in Unicode, yet the row expects the default, so only
        // ASCII 0 to 9 may count as digits.
        QTest::newRow("non-ASCII digits") << QString(QChar(0x0661)) + QChar(0x0662) << -7;
        QTest::newRow("largest int") << "2147483647" << 2147483647;
        // One past the int maximum must yield the default rather than wrap around, so the range
        // has to be checked while the number is built.
        QTest::newRow("past int") << "2147483648" << -7;
        // 2147483648 does not fit in an int, so the smallest int is written as a long long and
        // then narrowed.
        QTest::newRow("smallest int") << "-2147483648" << int(-2147483648LL);
    }
    void fieldDec()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        // The whole text is read from position 1 at its full length, so every character of the row
        // counts toward whether it is valid.
        QCOMPARE(FieldDec(field, 1, int(field.size()), -7), value);
    }

    // In "0;12", the field (3, 4) spans positions 3 to 6, but the text ends at 4, so "12" is
    // parsed. Position 5 lies past the end, which gives an empty field and so the default.
    void fieldDecShortened()
    {
        // "0;12": the field (3, 4) is shortened to "12".
        QCOMPARE(FieldDec(u"0;12", 3, 4, -7), 12);
        QCOMPARE(FieldDec(u"0;12", 5, 4, -7), -7);
    }

    // FieldWord reads up to four hex characters of either case, and shorter text is taken as it is
    // ("12" gives 0x12). Any underscore, blank, sign or non-hex character, and empty text, give 0.
    void fieldWord_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::newRow("upper case") << "0803" << 0x0803;
        QTest::newRow("lower case") << "ffff" << 0xFFFF;
        QTest::newRow("mixed case") << "aB12" << 0xAB12;
        QTest::newRow("short") << "12" << 0x12;
        QTest::newRow("underscores") << "____" << 0;
        QTest::newRow("underscore inside") << "0_12" << 0;
        QTest::newRow("not hex") << "12G4" << 0;
        QTest::newRow("leading blank") << " 12F" << 0;
        QTest::newRow("sign") << "-001" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void fieldWord()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QCOMPARE(int(FieldWord(field, 1, 4)), value);
    }

    // FieldReal takes either '.' or ',' as its one decimal mark, and it accepts a leading blank, a
    // minus sign, and a missing whole or fraction part. Two marks, an exponent, a trailing or
    // inner blank, underscores or a lone mark give -7.
    void fieldReal_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");  // default -7
        QTest::newRow("point") << "230.5" << 230.5;
        QTest::newRow("comma") << "230,5" << 230.5;
        QTest::newRow("whole") << "230" << 230.0;
        QTest::newRow("leading blank") << " 23.5" << 23.5;
        QTest::newRow("minus") << "-2.5" << -2.5;
        QTest::newRow("no whole part") << ".5" << 0.5;
        QTest::newRow("no fraction") << "5." << 5.0;
        QTest::newRow("two points") << "1.2.3" << -7.0;
        QTest::newRow("point and comma") << "1,2.3" << -7.0;
        QTest::newRow("exponent") << "1e3" << -7.0;
        QTest::newRow("mark only") << "." << -7.0;
        QTest::newRow("trailing blank") << "2.5 " << -7.0;
        QTest::newRow("inner blank") << "1 5" << -7.0;
        QTest::newRow("underscores") << "____" << -7.0;
        QTest::newRow("underscore inside") << "2_0" << -7.0;
        QTest::newRow("9991") << "9991" << 9991.0;
        // A 400-digit fraction still has to parse: 1.000…05 rounds to exactly 1.0 as a double, so
        // long text cannot be rejected for its length alone.
        QTest::newRow("very long fraction") << "1." + QString(400, QLatin1Char('0')) + "5" << 1.0;
        QTest::newRow("second mark after a long fraction")
            << "0." + QString(330, QLatin1Char('0')) + ".5" << -7.0;
        // Four hundred nines are beyond the range of a double, and the expected result is the
        // default, not infinity.
        QTest::newRow("too large for a number") << QString(400, QLatin1Char('9')) << -7.0;
    }
    void fieldReal()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QCOMPARE(FieldReal(field, 1, int(field.size()), -7.0), value);
    }

    // FieldHex16 reads four hex characters and treats them as a signed 16-bit value. FFF6 is
    // 65526, and 65526 minus 65536 gives -10. Characters after the fourth are ignored, shorter
    // text is taken as it is, and invalid characters give 0.
    void fieldHex16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("minus ten") << "FFF6" << -10;
        QTest::newRow("lower case") << "fff6" << -10;
        QTest::newRow("largest") << "7FFF" << 32767;
        QTest::newRow("smallest") << "8000" << -32768;
        QTest::newRow("positive") << "0064" << 100;
        QTest::newRow("cut short") << "64" << 100;
        QTest::newRow("only four characters read") << "0064FF" << 100;
        QTest::newRow("underscores") << "____" << 0;
        QTest::newRow("sign") << "+064" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void fieldHex16()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(int(FieldHex16(text, 1)), value);
    }

    // ToSigned16 keeps the low 16 bits and reads them as two's complement. For example, 70000
    // minus 65536 gives 4464, and -32769 wraps to 32767.
    void toSigned16_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("result");
        QTest::newRow("3300") << qint64(3300) << 3300;
        QTest::newRow("65526") << qint64(65526) << -10;
        QTest::newRow("70000") << qint64(70000) << 4464;
        QTest::newRow("-1") << qint64(-1) << -1;
        QTest::newRow("-32769") << qint64(-32769) << 32767;
    }
    void toSigned16()
    {
        QFETCH(qint64, value);
        QFETCH(int, result);
        QCOMPARE(int(ToSigned16(value)), result);
    }

    // ParseMarkerWords succeeds only when the marker occurs exactly once, is followed by exactly
    // count groups of four upper-case hex digits, and then by an underscore. Text after that
    // underscore is allowed. Overlapping occurrences ("AA" in "AAA") count twice, and an empty
    // marker or a negative count fails.
    void parseMarkerWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("words");
        QTest::newRow("two words") << "ab_M0001FFFF_" << "_M" << 2 << true << QList<int>{1, 0xFFFF};
        QTest::newRow("text goes on") << "_M0001_xyz" << "_M" << 1 << true << QList<int>{1};
        QTest::newRow("no words") << "x_M_" << "_M" << 0 << true << QList<int>{};
        QTest::newRow("marker twice") << "_M0001__M0002_" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("marker twice, overlapping") << "AAA001_" << "AA" << 1 << false << QList<int>{};
        QTest::newRow("marker absent") << "0001_" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("no underscore after") << "_M0001X" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("ends after the words") << "_M0001" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("ends early") << "_M00" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("more words than asked") << "_M00010002_" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("lower-case digit") << "_M00ff_" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("not hex") << "_M00G1_" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("sign") << "_M-001_" << "_M" << 1 << false << QList<int>{};
        QTest::newRow("marker at the end") << "abc_M" << "_M" << 0 << false << QList<int>{};
        QTest::newRow("empty marker") << "0001_" << "" << 1 << false << QList<int>{};
        QTest::newRow("negative count") << "_M_" << "_M" << -1 << false << QList<int>{};
    }
    void parseMarkerWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, marker);
        QFETCH(int, count);
        QFETCH(bool, ok);
        QFETCH(QList<int>, words);
        // The vector starts as {9, 9}, so a success with fewer words shows that its old contents
        // are replaced; the "no words" row expects it empty.
        QVector<quint16> got{9, 9};
        QCOMPARE(ParseMarkerWords(text, marker, count, got), ok);
        if (ok) {
            QList<int> asInts(got.begin(), got.end());
            QCOMPARE(asInts, words);
        }
    }

    // BuildMarkerBlock writes the marker, then each word as four upper-case hex digits, then a
    // closing underscore. Parsing the block after a prefix gives back the same words.
    void markerBlockRoundTrip()
    {
        const QString block = BuildMarkerBlock(QStringLiteral("_FXD"), {1, 0xABCD, 0});
        QCOMPARE(block, QStringLiteral("_FXD0001ABCD0000_"));
        QVector<quint16> words;
        QVERIFY(ParseMarkerWords(QStringLiteral("xx") + block, u"_FXD", 3, words));
        QCOMPARE(words, (QVector<quint16>{1, 0xABCD, 0}));
    }
};

// No application object is created here, so these field functions are tested without any
// QCoreApplication.
QTEST_APPLESS_MAIN(TestDeviceTextFields)
#include "tst_DeviceTextFields.moc"
