// ctest-labels: unit
#include "charts/CodecError.h"
#include "charts/PlanDetailsText.h"
#include "charts/RDNDataReader.h"

#include <QTest>

using namespace vantorel;

// Registering TPlanSnapshot as a metatype lets summary_data use it as a QTest data column and lets
// summary fetch it back with QFETCH.
Q_DECLARE_METATYPE(vantorel::TPlanSnapshot)

namespace {

// Four hex digits of a 16-bit value, written here and not by the codecs under test.
QString W(int v)
{
    // The value is cast to quint16 first, so negative numbers come out in two's complement. For
    // example, -125 becomes 65411 and is written as "FF83", which a reader taking int16 turns back
    // into -125. The field is padded to four digits with '0' and upper-cased.
    return QStringLiteral("%1").arg(quint16(v), 4, 16, QLatin1Char('0')).toUpper();
}

// Overwrites field at offset. If text is too short, it is first padded with '0' up to offset +
// field size. For example, Put("AB", 3, "X") pads to "AB00" and returns "AB0X".
QString Put(QString text, int offset, const QString &field)
{
    if (text.size() < offset + field.size()) text = text.leftJustified(offset + field.size(), QLatin1Char('0'));
    text.replace(offset, field.size(), field);
    return text;
}

// Price payload (656): row 1 at 0, prices at 24 + 4k, row 2 at 600, row 3 at 624, date at 648.
QString PricePayload(const QVector<int> &tenthsPerHour, const QString &rows = QString())
{
    // The payload starts as 656 '0' characters, so every field not written below reads as zero.
    QString p(656, QLatin1Char('0'));
    // There are 144 price fields, four digits each, filling offsets 24 to 599. Field k takes hour
    // k / 6, so the six fields of an hour share one price. QVector::value gives 0 past the
    // vector's end, so PricePayload({}) writes zero prices.
    for (int k = 0; k < 144; ++k) p = Put(p, 24 + 4 * k, W(tenthsPerHour.value(k / 6)));
    // The code rows are written over the start of the payload after the prices, so rows given here
    // may reach past offset 24 into the price fields.
    if (!rows.isEmpty()) p = Put(p, 0, rows);
    // The eight-digit date always fills the last eight characters, offsets 648 to 655.
    return Put(p, 648, QStringLiteral("20250305"));
}

QString Series(int value)
{
    // Gives 144 fields of four digits, 576 characters in all. shortPayloadsRaise cuts this to 575
    // to trip the length check.
    return W(value).repeated(144);
}

// Builds a valid, priced day with fixed savings and state of charge. Only the date decides whether
// the readers treat it as current. The tests below use Today for index 0 and Today + 1 for index
// 1, and any other date makes the readers show waiting texts.
TPlanDay CurrentDay(const QDate &date)
{
    TPlanDay d;
    d.Date = date;
    d.Valid = true;
    d.Priced = true;
    d.SavingsTotal = 12.35;
    d.SavingsPV = 4.5;
    d.SavingsBattery = 7.25;
    d.MidnightSOC = 62.5;
    return d;
}

// Every reader call here takes this as "now", so plan dates are judged against 5 March 2025.
const QDate Today(2025, 3, 5);

}  // namespace

// Unit tests of the pure readers. Each one builds hex payloads with W and Put and checks the
// texts, points and colours the readers derive from them.
class TestRDNDataReader : public QObject {
    Q_OBJECT
private slots:
    void figures()
    {
        // Today's block at 84: purchase at +16, PV at +32, usage at +36, hot water at +40,
        // deposit at +48 (int16 / 10); tomorrow's at 140.
        QString p(196, QLatin1Char('0'));
        // The purchase value 1234 shows as "12,3". From the expected texts, these fields are in
        // hundredths shown to one decimal, with a comma as the decimal mark.
        p = Put(p, 84 + 16, W(1234));
        p = Put(p, 84 + 32, W(1225));  // 12,25 -> "12,2": halves go to the even neighbour
        p = Put(p, 84 + 36, W(50));
        // The value 199 is 1.99, which rounds to "2,0".
        p = Put(p, 84 + 40, W(199));
        p = Put(p, 84 + 48, W(-125));
        // Tomorrow's deposit 31 shows as "3,1". The rest of tomorrow's block stays zero, which
        // gives "0,0".
        p = Put(p, 140 + 48, W(31));
        p = Put(p, 140 + 20, QStringLiteral("ZZZZ"));  // not shown, not hex: no harm
        // ReadKpiBlock decodes one block at the given offset. KpiTodayOffset and KpiTomorrowOffset
        // select the 84 and 140 blocks.
        const TKpiBlock today = ReadKpiBlock(p, KpiTodayOffset);
        QCOMPARE(today.Deposit, -12.5);
        // The "ZZZZ" field reads as 0.0 rather than raising, so a bad hex field in an unshown slot
        // does not fail the block.
        QCOMPARE(ReadKpiBlock(p, KpiTomorrowOffset).Unshown20, 0.0);
        // Today's and tomorrow's texts alternate in this order, with five named fields for each
        // day.
        const QVector<TNamedText> expected{
            {"AIKpiImportValue", "12,3"},        {"AIKpiImportTomorrowValue", "0,0"},
            {"AIKpiPVValue", "12,2"},            {"AIKpiPVTomorrowValue", "0,0"},
            {"AIKpiUsageValue", "0,5"},          {"AIKpiUsageTomorrowValue", "0,0"},
            {"AIKpiExportValue", "2,0"},         {"AIKpiHeaterTomorrowValue", "0,0"},
            {"AIKpiAutonomyValue", "-12,5"},     {"AIKpiDepositTomorrowValue", "3,1"},
        };
        // The texts must match in both name and order, so a maintainer who reorders the fields
        // must update this list too.
        QCOMPARE(PlanFigureTexts(p), expected);
        try {
            // Tomorrow's block ends at 140 + 56 = 196, so 195 characters are one short and the
            // call must throw CodecError.
            PlanFigureTexts(p.left(195));
            QFAIL("a short payload must raise");
        } catch (const CodecError &e) {
            QCOMPARE(e.message(), QStringLiteral("niekompletny pakiet planu"));
        }
    }

    void codeCells_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("textColor");
        QTest::addColumn<uint>("fill");
        // Zero prices and all-zero code rows. The Puts below place single hex digits, one
        // character per hour: row 1 starts at 0, row 2 at 600 and row 3 at 624.
        QString p = PricePayload({});
        // Row 2, hour 5 gets '4', which the data row below expects to show as "MG".
        p = Put(p, 600 + 5, QStringLiteral("4"));
        // Row 3, hour 6 gets '9', which shows as "NI" even though a '0' in row 3 shows "--".
        p = Put(p, 624 + 6, QStringLiteral("9"));
        p = Put(p, 7, QStringLiteral("1"));
        // 'z' is not a hex digit, so row 1, hour 8 falls back to "NI" rather than raising.
        p = Put(p, 8, QStringLiteral("z"));
        p = Put(p, 9, QStringLiteral("3"));
        QTest::newRow("MG in row 2") << p << 2 << 5 << "AIPlanTomorrowRow2Code05" << "AIPlanTomorrowRow2Marker05"
                                     << "MG" << 0xFF07111Du << 0xFF76FF03u;
        // A '0' shows as "--" in rows 2 and 3 but as "NI" in row 1, as the next data row checks.
        QTest::newRow("0 in row 3") << p << 3 << 5 << "AIPlanTomorrowRow3Code05" << "AIPlanTomorrowRow3Marker05"
                                    << "--" << 0xFF718096u << 0xFF263544u;
        QTest::newRow("0 in row 1") << p << 1 << 5 << "AIPlanTomorrowCode05" << "AIPlanTomorrowMarker05" << "NI"
                                    << 0xFFEAF2FAu << 0xFF465565u;
        QTest::newRow("9 in row 3") << p << 3 << 6 << "AIPlanTomorrowRow3Code06" << "AIPlanTomorrowRow3Marker06"
                                    << "NI" << 0xFFEAF2FAu << 0xFF465565u;
        // Dark text on the light fills, light text on the dark ones.
        QTest::newRow("CW in row 1") << p << 1 << 7 << "AIPlanTomorrowCode07" << "AIPlanTomorrowMarker07" << "CW"
                                     << 0xFF07111Du << 0xFFFF9F1Cu;
        QTest::newRow("KS in row 1") << p << 1 << 9 << "AIPlanTomorrowCode09" << "AIPlanTomorrowMarker09" << "KS"
                                     << 0xFFEAF2FAu << 0xFF2563EBu;
        QTest::newRow("not hex") << p << 1 << 8 << "AIPlanTomorrowCode08" << "AIPlanTomorrowMarker08" << "NI"
                                 << 0xFFEAF2FAu << 0xFF465565u;
        // An empty payload still yields all 72 cells with the default texts for each row.
        QTest::newRow("empty, row 2") << QString() << 2 << 23 << "AIPlanTomorrowRow2Code23"
                                      << "AIPlanTomorrowRow2Marker23" << "--" << 0xFF718096u << 0xFF263544u;
        QTest::newRow("empty, row 1") << QString() << 1 << 0 << "AIPlanTomorrowCode00" << "AIPlanTomorrowMarker00"
                                      << "NI" << 0xFFEAF2FAu << 0xFF465565u;
    }
    void codeCells()
    {
        QFETCH(QString, payload);
        QFETCH(int, row);
        QFETCH(int, hour);
        // With true, the cells carry the "AIPlanTomorrow" names the data rows expect. Row 1 names
        // have no "Row1" part.
        const QVector<TPlanCodeCell> cells = PlanCodeCells(payload, true);
        QCOMPARE(cells.size(), 72);
        // The cells run row by row, 24 per row. For example, row 2, hour 5 is at index 29.
        const TPlanCodeCell &c = cells[(row - 1) * 24 + hour];
        QTEST(c.Name, "name");
        QTEST(c.MarkerName, "marker");
        QTEST(c.Text, "text");
        QTEST(uint(c.TextColor), "textColor");
        QTEST(uint(c.Fill), "fill");
    }

    void priceChart_data()
    {
        QTest::addColumn<QVector<int>>("tenths");
        QTest::addColumn<double>("axisMaximum");
        QTest::addColumn<double>("hour14");
        // When every price is negative, the axis maximum stays at 0.0 rather than following the
        // highest price, -12.5.
        QTest::newRow("all negative") << QVector<int>(24, -125) << 0.0 << -12.5;
        QVector<int> mixed(24, 100);
        mixed[14] = 5231;
        mixed[20] = -300;
        // The axis maximum is the highest price times 1.05, so 5231 tenths gives 523.1 × 1.05. The
        // -300 in hour 20 does not lower it.
        QTest::newRow("highest at 14") << mixed << 523.1 * 1.05 << 523.1;
    }
    void priceChart()
    {
        QFETCH(QVector<int>, tenths);
        QString price = PricePayload(tenths);
        // A later slot of hour 14 does not move the step: the hour's first slot sets it.
        price = Put(price, 24 + 4 * (6 * 14 + 3), W(-10));
        // The PV and output series hold plain values (1500 and 700), and these come back unscaled
        // as point y values.
        const TPriceChartPoints p = PriceChartPoints(price, Series(1500), Series(700));
        // There are two points per hour, at (h, price) and (h + 1, price), so the line draws steps
        // and 24 hours give 48 points.
        QCOMPARE(p.Price.size(), 48);
        // Hour 14's step sits at indices 28 and 29, 2 × 14 and 2 × 14 + 1.
        QCOMPARE(p.Price[28], QPointF(14, tenths[14] / 10.0));
        QCOMPARE(p.Price[29], QPointF(15, tenths[14] / 10.0));
        QTEST(p.Price[28].y(), "hour14");
        QTEST(p.AxisMaximum, "axisMaximum");
        // One point per field, at x = k / 6 hours. For example, field 9 lies at 1.5 and field 143
        // at 143 / 6.
        QCOMPARE(p.PV.size(), 144);
        QCOMPARE(p.PV[9], QPointF(1.5, 1500));
        QCOMPARE(p.Out[143], QPointF(143 / 6.0, 700));
    }

    void shortPayloadsRaise_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("pv");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("message");
        const QString price = PricePayload({});
        // 599 characters stop short of the last price field, which ends at 600.
        QTest::newRow("price 599") << price.left(599) << Series(1) << Series(1) << "niekompletne dane wykresu";
        // 600 characters of price are enough to pass, so the error here comes from the PV series
        // being one character short of 576.
        QTest::newRow("pv 575") << price.left(600) << Series(1).left(575) << Series(1) << "niekompletne dane wykresu";
        // An empty price column sends the row to WeatherChartPoints instead, and there a short
        // cloud series has its own message.
        QTest::newRow("clouds 575") << QString() << Series(1) << Series(1).left(575) << "niekompletne dane pogody";
    }
    void shortPayloadsRaise()
    {
        QFETCH(QString, price);
        QFETCH(QString, pv);
        QFETCH(QString, out);
        QFETCH(QString, message);
        try {
            // The empty price column chooses between the two readers. Both must throw CodecError
            // and must never return.
            if (price.isEmpty()) WeatherChartPoints(pv, out);
            else PriceChartPoints(price, pv, out);
            QFAIL("must raise");
        } catch (const CodecError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void weather()
    {
        QString clouds = Series(555);
        // Cloud field 10 gets 1234, which is 123.4 in tenths, above the cap.
        clouds = Put(clouds, 4 * 10, W(1234));
        // The sun series is all 300 except field 70, which is 812.
        const TWeatherPoints w = WeatherChartPoints(Put(Series(300), 4 * 70, W(812)), clouds);
        QCOMPARE(w.Sun.size(), 144);
        // The sun values are not scaled, so the maximum is the raw 812.
        QCOMPARE(w.SunMaximum, 812.0);
        // Cloud values are tenths, so 555 gives 55.5 at x = 0.
        QCOMPARE(w.Clouds[0], QPointF(0, 55.5));
        // 123.4 is capped at 100, and the cloud maximum reports the capped value.
        QCOMPARE(w.Clouds[10].y(), 100.0);
        QCOMPARE(w.CloudMaximum, 100.0);
    }

    void summary_data()
    {
        QTest::addColumn<TPlanSnapshot>("snapshot");
        QTest::addColumn<QStringList>("texts");  // today, today kpi, tomorrow kpi, tomorrow, monthly, decision
        TPlanSnapshot both;
        both.MonthlyValid = true;
        // 321.005 is shown to two decimals as "321,00".
        both.Monthly = 321.005;
        both.Days[0] = CurrentDay(Today);
        both.Days[1] = CurrentDay(Today.addDays(1));
        // 63.5 is chosen to show the rounding rule given in the comment below alongside today's
        // 62.5.
        both.Days[1].MidnightSOC = 63.5;
        both.Days[1].SavingsTotal = -1.5;
        // "%.0f" rounds halves to the even neighbour: 62,5 -> 62 and 63,5 -> 64.
        QTest::newRow("both current") << both
                                      << QStringList{"12,35 zł", "12,35 zł", "-1,50 zł", "-1,50 zł",
                                                     "Prognoza oszczędności / miesiąc: 321,00 zł brutto",
                                                     "Zapas baterii o północy:\r\nDziś 62% · jutro 64%"};
        // Giving Days[1] today's date makes it stale. Both tomorrow texts turn to "—", and the
        // monthly and decision texts wait, even though MonthlyValid stays true.
        TPlanSnapshot stale = both;
        stale.Days[1].Date = Today;
        QTest::newRow("day 1 dated today") << stale
                                           << QStringList{"12,35 zł", "12,35 zł", "—", "—",
                                                          "Prognoza miesięczna: oczekiwanie na wycenę obu dni",
                                                          "Zapas baterii: oczekiwanie na aktualny plan"};
        // An unpriced today hides only today's money texts. The battery line still shows both
        // days' charge.
        TPlanSnapshot unpriced = both;
        unpriced.Days[0].Priced = false;
        unpriced.MonthlyValid = false;
        QTest::newRow("today unpriced") << unpriced
                                        << QStringList{"—", "—", "-1,50 zł", "-1,50 zł",
                                                       "Prognoza miesięczna: oczekiwanie na wycenę obu dni",
                                                       "Zapas baterii o północy:\r\nDziś 62% · jutro 64%"};
        // A default snapshot holds no current day, so every text shows its waiting form.
        QTest::newRow("zero") << TPlanSnapshot{}
                              << QStringList{"—", "—", "—", "—", "Prognoza miesięczna: oczekiwanie na wycenę obu dni",
                                             "Zapas baterii: oczekiwanie na aktualny plan"};
    }
    void summary()
    {
        QFETCH(TPlanSnapshot, snapshot);
        QFETCH(QStringList, texts);
        // PlanSummaryTexts returns exactly six named texts in the fixed order listed in names.
        const QVector<TNamedText> shown = PlanSummaryTexts(snapshot, Today);
        const QStringList names{"AIPlanTodayValue", "AIKpiSavingsValue", "AIKpiSavingsTomorrowValue",
                                "AIPlanTomorrowValue", "AIPlanMonthly", "AIPlanDecision"};
        QCOMPARE(shown.size(), names.size());
        for (int i = 0; i < names.size(); ++i) QCOMPARE(shown[i], (TNamedText{names[i], texts[i]}));
    }

    void decision_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("gridCharge");
        QTest::addColumn<QString>("text");
        // A stale day shows the waiting text whatever its code or grid energy.
        QTest::newRow("not current") << false << 2 << 5.0 << "Oczekiwanie na aktualny plan.";
        QTest::newRow("battery off") << true << 2 << 5.0 << "Magazyn jest wyłączony w ustawieniach planu.";
        // 3.25 kWh is shown to one decimal as "3,2".
        QTest::newRow("grid charge") << true << 4 << 3.25 << "Planowane ładowanie baterii z sieci: 3,2 kWh.";
        // A grid charge of 0.01 with code 4 still counts as no charge and gets the no-charge text.
        QTest::newRow("at 0.01 no charge") << true << 4 << 0.01
                                           << "Bateria nie będzie ładowana z sieci. Dom pobierze część energii bezpośrednio z sieci.";
        QTest::newRow("other") << true << 0 << 0.0 << "Bez ładowania z sieci. Panele i bateria pokryją potrzeby domu.";
    }
    void decision()
    {
        QFETCH(bool, current);
        QFETCH(int, code);
        QFETCH(double, gridCharge);
        TPlanSnapshot s;
        // Index 1 is current only when dated Today + 1, so false dates it today to make it stale.
        s.Days[1] = CurrentDay(current ? Today.addDays(1) : Today);
        s.Days[1].DecisionCode = code;
        s.Days[1].GridChargeEnergy = gridCharge;
        QTEST(PlanDecisionText(s, 1, Today), "text");
    }

    void unpackRow()
    {
        // Packets with a zero time field and a right CRC, built from the CRC alone.
        auto packet = [](const QString &type, const QString &payload) {
            // The packet is laid out as "A501", then the two-character type, the four-digit time
            // field, the payload length as four hex digits, and the payload. The CRC of all of
            // that follows as four hex digits.
            const QString head = QStringLiteral("A501") + type + QStringLiteral("0000") + W(int(payload.size())) + payload;
            return head + W(PacketCrc(head));
        };
        TRDNRow row;
        const QString price = PricePayload({});
        row.TodayPrice = packet("11", price);
        row.TodayPrice.chop(1);
        // The replacement always differs from the last CRC digit, so the check fails whatever the
        // computed CRC is.
        row.TodayPrice += row.TodayPrice.endsWith(QLatin1Char('0')) ? "1" : "0";  // spoil the CRC
        row.TodayPV = packet("12", Series(1));
        row.TodayOut = packet("13", Series(1));
        row.TomorrowPrice = packet("21", price);
        row.TomorrowPV = packet("22", Series(2));
        row.TomorrowOut = packet("23", Series(3));
        row.Sun = packet("31", Series(4));
        // Only these seven packet fields are filled. Everything else in the row stays at its
        // default.
        const TRDNPackets p = UnpackRDNRow(row);
        // No configuration packet is given, so ConfigValid stays false.
        QVERIFY(!p.ConfigValid);
        QVERIFY(!p.Days[0].Valid);
        QVERIFY(p.Days[0].PV.isEmpty());  // not even unpacked after the bad price packet
        // The good tomorrow packets unpack even though today's price packet failed, so each day is
        // checked on its own.
        QVERIFY(p.Days[1].Valid);
        // Out holds the payload cut out of the packet, not the whole packet.
        QCOMPARE(p.Days[1].Out, Series(3));
        // The price is kept as the whole packet string, header and CRC included.
        QCOMPARE(p.Days[1].PricePacket, row.TomorrowPrice);
        // A sun packet alone does not make the weather valid.
        QVERIFY(!p.WeatherValid);
    }

    void status_data()
    {
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("text");
        // The seconds in 14:07:59 are dropped. The sun maximum 812 shows as an integer, and the
        // cloud maximum as a rounded percent.
        QTest::newRow("all") << true << true << 7 << "Dane 05.03 14:07 | max słońce 812 | max chmury 56%";
        QTest::newRow("no forecast") << true << false << 9 << "Konfiguracja gotowa - oczekiwanie na pierwszą prognozę";
        // With no configuration, the new-account text is shown even though all the data is valid.
        QTest::newRow("new account") << false << true << 7 << "Nowe konto - wybierz lokalizację i zapisz konfigurację AI";
        // Model 6 shows the inactive text even when configuration and data are complete.
        QTest::newRow("model 6") << true << true << 6 << "Wyjścia RDN: funkcja nieaktywna";
    }
    void status()
    {
        QFETCH(bool, config);
        QFETCH(bool, all);
        QFETCH(int, model);
        TRDNPackets p;
        p.ConfigValid = config;
        p.Days[0].Valid = p.Days[1].Valid = true;
        p.WeatherValid = all;
        TWeatherPoints w;
        w.SunMaximum = 812;
        w.CloudMaximum = 55.5;  // "%.0f", halves to even: 56
        QTEST(RDNStatusText(p, w, model, QDateTime(Today, QTime(14, 7, 59))), "text");
    }

    void dayView_data()
    {
        QTest::addColumn<int>("startMinute");
        QTest::addColumn<int>("warningBits");
        QTest::addColumn<QString>("decisionHead");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("firstSocHour");
        // 870 minutes is 14:30, so the header starts at 14:30. The state-of-charge line starts at
        // 16, the first even hour after it.
        QTest::newRow("from 14:30") << 870 << 0 << "06.03 · 14:30–24:00\r\n" << "" << 16;
        // 12 sets bits 4 and 8. Each of those sentences is prefixed by a space, so the text starts
        // with one when bit 1 is clear.
        QTest::newRow("warnings 2 and 3") << 0 << 12 << "06.03 · 00:00–24:00\r\n"
                                          << " Ustawiony limit ceny blokuje ładowanie. Brak kompletnej prognozy jutra." << 0;
        // 15 sets all four bits. Bit 1's sentence comes first with no leading space.
        QTest::newRow("all warnings") << 0 << 15 << "06.03 · 00:00–24:00\r\n"
                                      << "Brak kompletu cen — kwoty czekają na pełną wycenę. Ładowanie z sieci jest "
                                         "wyłączone. Ustawiony limit ceny blokuje ładowanie. Brak kompletnej prognozy jutra."
                                      << 0;
        // 1500 minutes lies past 24:00, so the start shows "--" and no curves are drawn.
        QTest::newRow("past the day's end") << 1500 << 0 << "06.03 · --–24:00\r\n" << "" << -1;
    }
    void dayView()
    {
        QFETCH(int, startMinute);
        QFETCH(int, warningBits);
        QFETCH(QString, decisionHead);
        QFETCH(QString, warning);
        QFETCH(int, firstSocHour);
        TPlanSnapshot s;
        // Generated is only shown in the Updated text when the day has no curves.
        s.Generated = QDateTime(Today, QTime(6, 5));
        s.Days[1] = CurrentDay(Today.addDays(1));
        s.Days[1].StartMinute = startMinute;
        s.Days[1].WarningBits = warningBits;
        s.Days[1].ReserveSOC = 25;
        s.Days[1].PVEnergy = 18.25;
        // Profile index i stands at hour 2i, so 13 entries cover 0 to 24. For example, hour 16 is
        // index 8 and holds 48.
        for (int i = 0; i <= 12; ++i) s.Days[1].SOCProfile[size_t(i)] = 40 + i;
        // Tomorrow's reserve: minimum 20, goal 40 at 15:00 only.
        const QString crc = QStringLiteral("BEEF");
        // The PV payload is 576 characters of series, then six characters, the eight-digit date,
        // the CRC, two characters, and 24 two-digit hourly entries starting at offset 596. "FF"
        // leaves an hour without a goal.
        QString pv = Series(0) + QStringLiteral("525601") + Today.addDays(1).toString("yyyyMMdd") + crc
                     + QStringLiteral("14") + QStringLiteral("FF").repeated(24);
        // Hour 15's entry is at 596 + 30. "28" is the goal of 40 named in the comment above.
        pv.replace(596 + 2 * 15, 2, QStringLiteral("28"));
        THourlyReserve reserve;
        // The reserve is parsed for day index 1. It is given the date the payload carries and a
        // header ending in the same CRC.
        reserve.ParseReserveDay(1, pv, Today.addDays(1).toString("yyyyMMdd"), QStringLiteral("A5012100") + crc);

        // The view is built for index 1, so tomorrow's button is disabled and today's is enabled,
        // letting the user switch back.
        const TPlanDayView v = PlanDayView(s, reserve, 1, Today);
        QVERIFY(v.TodayEnabled);
        QVERIFY(!v.TomorrowEnabled);
        QCOMPARE(v.Scope, QStringLiteral("Prognoza oszczędności · cała doba 06.03.2025"));
        QCOMPARE(v.Amount, QStringLiteral("12,35 zł brutto"));
        QCOMPARE(v.Components, QStringLiteral("Panele: 4,50 zł    •    Bateria: 7,25 zł"));
        QCOMPARE(v.Decision, decisionHead + QStringLiteral("Bez ładowania z sieci. Panele i bateria pokryją potrzeby domu."));
        QCOMPARE(v.Warning, warning);
        QCOMPARE(v.WarningVisible, !warning.isEmpty());
        // 18.25 kWh shows as "18,2". Usage was never set, so it reads "0,0".
        QVERIFY(v.Balance.startsWith(QStringLiteral("Produkcja PV: 18,2 kWh\r\nZużycie domu: 0,0 kWh\r\n")));
        // The midnight charge of 62.5 shows as 62%. The lowest level was never set, so it reads
        // 0%.
        QCOMPARE(v.Battery, QStringLiteral("Bateria o północy: 62%\r\nNajniższy poziom: 0%"));
        if (firstSocHour < 0) {
            QVERIFY(v.SOC.isEmpty());
            QVERIFY(v.Reserve.isEmpty());
            // Without curves, Updated falls back to the snapshot's generation time.
            QVERIFY(v.Updated.startsWith(QStringLiteral("Aktualizacja: 05.03.2025 06:05\r\n")));
            return;
        }
        QCOMPARE(v.SOC.first(), QPointF(firstSocHour, 40 + firstSocHour / 2));
        QCOMPARE(v.SOC.last(), QPointF(24, 52));
        // 870 / 60 gives 14.5, a fractional start hour.
        const double start = startMinute / 60.0;
        // The reserve line starts at the exact start and at ReserveSOC, 25.
        QCOMPARE(v.Reserve.first(), QPointF(start, 25));
        // There are two points per whole hour from int(start) to 24. For example, 14.5 gives 2 ×
        // 10 = 20 points.
        QCOMPARE(v.Reserve.size(), 2 * (24 - int(start)));
        // For the 14:30 row this is 2 × (15 - 14) = 2, and for a midnight start it is 30.
        const int at15 = 2 * (15 - int(start));
        QCOMPARE(v.Reserve[at15], QPointF(15, 40));
        QCOMPARE(v.Reserve[at15 + 1], QPointF(16, 40));
        // The step returns to ReserveSOC at 16, because only hour 15 carries a goal.
        QCOMPARE(v.Reserve[at15 + 2], QPointF(16, 25));
        // The 40% target is the minimum of 20 plus 20 points.
        QCOMPARE(v.Updated, QStringLiteral("Od 15:00 · Rezerwa 40% (min. 20% + 20 p.p.) · wznowienie 45%"));
    }

    void dayViewWaits()
    {
        TPlanSnapshot s;
        // Dated yesterday, day 0 is not current for Today.
        s.Days[0] = CurrentDay(Today.addDays(-1));
        // An empty reserve adds nothing. The waiting texts below come from the stale day alone.
        const TPlanDayView v = PlanDayView(s, THourlyReserve{}, 0, Today);
        QVERIFY(!v.TodayEnabled);
        QVERIFY(v.TomorrowEnabled);
        QCOMPARE(v.Amount, QStringLiteral("— brutto"));
        QCOMPARE(v.Decision, QStringLiteral("Oczekiwanie na aktualny plan."));
        QCOMPARE(v.Components, QStringLiteral("Brak pełnej wyceny"));
        QCOMPARE(v.Balance, QStringLiteral("Oczekiwanie na dane"));
        QCOMPARE(v.Battery, QStringLiteral("Poziom baterii: brak danych"));
        QCOMPARE(v.Updated, QStringLiteral("Brak aktualnego raportu z planera"));
        QVERIFY(!v.WarningVisible);
        QVERIFY(v.SOC.isEmpty());
    }
};


// Builds main() for a run without a GUI application, since these readers create no widgets.
QTEST_GUILESS_MAIN(TestRDNDataReader)
#include "tst_RDNDataReader.moc"
