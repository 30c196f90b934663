#include "SettingsTexts.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace vantorel::sim {

namespace {

// The protocol codes in protocol index order.
const char *const kCodes[26] = {"PI30", "MODB", "GROW", "VOLT", "PI18", "DEYE", "SOF1", "DEYS", "MODS",
                                "GRO6", "GOOD", "GROV", "SRNE", "PI3",  "HOYM", "SAND", "SOF3", "FOXT",
                                "FOXH", "SOLS", "SOLX", "JSDS", "HINE", "POWM", "FELI", "SLX1"};

// A report with its anchors in fixed places: the second "." at 14 (voltage base V = 14), the
// protocol code at P = 120 and the tariff block behind it. Ruler:
//          1         2         3         4         5         6         7         8         9         0
// 1234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890
const QString kInverterTemplate = QStringLiteral(
    "020_040_060_..0000_0000_0000_0000_0000_0000_0000_0000_000045.0_44.0_56.4_54.0__010__040_0000000000_0"
    "000000000_49.0_0000PI30_0_010_002_0000000000000000000000000_1_00000000_1_1_1_1_01_0_0_01_T_0000_0102"
    "_02_64_0000_0000_02_0A_0000_0304_02_64_0000_0000_02_0A_0000_0_");
constexpr int V = 14;
constexpr int Q = 110;
constexpr int P = 120;

void Put(QString &text, int position, const QString &field)
{
    text.replace(position - 1, field.size(), field);
}

int Int(const QString &field, int base = 10, int fallback = 0)
{
    bool ok = false;
    const int v = field.toInt(&ok, base);
    return ok ? v : fallback;
}

QString Padded(int value, int width, int base = 10)
{
    return QString::number(value, base).toUpper().rightJustified(width, QLatin1Char('0')).right(width);
}

// Volts × 100 as a controller shows them: four characters with a point ("56.4").
QString Volts(const QString &hundredths)
{
    const int v = Int(hundredths);
    return QString::number(v / 100.0, 'f', 1).rightJustified(4, QLatin1Char('0')).left(4);
}

QString PointVolts(const QString &commaText)
{
    QString t = commaText;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.rightJustified(4, QLatin1Char('0')).left(4);
}

// A report's place of a written field.
struct TPlace {
    int position;
    int width;
};

// Where fields 1..9 of a write text land in the report: mode, priority, maximum and utility
// charging current, charge, float and cut-off voltage, low and full return voltage.
const TPlace kBodyPlaces[] = {{Q - 12, 1}, {Q - 10, 1}, {85, 3}, {80, 3}, {V + 55, 4},
                              {V + 60, 4}, {V + 50, 4}, {V + 45, 4}, {Q + 1, 4}};
// Fields 10..12: the IFBAT switch, value and charging current.
const TPlace kIfbatPlaces[] = {{P + 5, 1}, {P + 7, 3}, {P + 11, 3}};

// Brands that carry their settings in a brand block are written nine fixed zero fields instead
// of fields 1..9 (Deye 3F when it is sent a Deye HV block); Hoymiles and FoxESS H3 also fixed
// fields 10..12. Those fields set nothing: the controller keeps what it had.
bool ZeroBody(int protocol, const QString &written)
{
    switch (protocol) {
    case 14: case 18: case 20: case 21: case 24: case 25: return true;
    case 5: return written.contains(QLatin1String("_DHW1_"));
    default: return false;
    }
}

bool FixedIfbat(int protocol)
{
    return protocol == 14 || protocol == 18;
}

// A SOC item written as index + 1 (hex) is reported in percent (hex).
QString SocPercent(const QString &item)
{
    return Padded(qBound(1, Int(item, 16, 1), 10) * 10, 2, 16);
}

QString Digit(const QString &field)
{
    return field.size() == 1 ? field : QStringLiteral("0");
}

// Tagged brand blocks of a previous report, from the first one on.
QString BrandTail(const QString &previous)
{
    static const char *const markers[] = {"_JS3", "_DH1_", "_FL1", "_FX1", "_FXR", "_SR2_", "_SX1", "_SN1", "_HB1", "_HY1"};
    qsizetype first = -1;
    for (const char *m : markers) {
        const qsizetype at = previous.indexOf(QLatin1String(m), P + 141);
        if (at >= 0 && (first < 0 || at < first)) first = at;
    }
    return first < 0 ? QString() : previous.mid(first);
}

// The hex words behind `marker` in `text`, or none when they are not all there.
QList<int> MarkerWords(const QString &text, const QString &marker, int count)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0 || text.size() < at + marker.size() + 4 * count) return {};
    QList<int> words;
    for (int k = 0; k < count; ++k) {
        const int w = Int(text.mid(at + marker.size() + 4 * k, 4), 16, -1);
        if (w < 0) return {};
        words << w;
    }
    return words;
}

// A Deye HV controller takes the voltages and currents of the write block it was sent into
// the block it reports; its mode, priority and bus address stay as they were.
QString ApplyDeyeHvBlock(const QString &tail, const QString &written)
{
    static const QString read = QStringLiteral("_DH1_"), write = QStringLiteral("_DHW1_");
    const QList<int> sent = MarkerWords(written, write, 10);
    if (sent.isEmpty() || MarkerWords(tail, read, 12).isEmpty()) return tail;
    // Reported word <- written word: charge, float, cut-off, to grid, to battery, charging
    // current, utility charging current.
    static const int places[][2] = {{1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 3}, {7, 4}};
    QString t = tail;
    const qsizetype start = t.indexOf(read) + read.size();
    for (const auto &p : places) t.replace(start + 4 * p[0], 4, Padded(sent.at(p[1]), 4, 16));
    return t;
}

}  // namespace

QString InverterReadText(const QString &written, const QString &previous)
{
    const QStringList f = written.split(QLatin1Char('_'));
    if (f.size() < 50) return {};  // 49 fields, each closed by "_"
    auto field = [&f](int n) { return f.at(n - 1); };

    const int protocol = Int(field(31), 16) - 1;
    const bool goodWe = protocol == 10;
    // A controller reports the values it took in the report it made before: what the write does
    // not set (the charging-current list, the characters between the fields) stays as it was.
    const bool sameLayout = previous.size() >= kInverterTemplate.size() && previous.mid(12, 2) == QLatin1String("..")
                            && previous.mid(P + 69, 2) == QLatin1String("T_");
    QString t = sameLayout ? previous.left(kInverterTemplate.size()) : kInverterTemplate;
    QString code = protocol >= 0 && protocol < 26 ? QLatin1String(kCodes[protocol]) : QStringLiteral("PI30");
    Put(t, P, code.leftJustified(4, QLatin1Char('_')));

    Put(t, V + 45, PointVolts(field(8)));
    Put(t, V + 50, goodWe ? field(7).left(4) : Volts(field(7)));
    Put(t, V + 55, goodWe ? field(5).left(4) : Volts(field(5)));
    Put(t, V + 60, goodWe ? field(6).left(4) : Volts(field(6)));
    Put(t, 80, Padded(Int(field(4)), 3));  // utility charging current after the "_" at V + 65
    Put(t, 85, Padded(Int(field(3)), 3));  // maximum charging current after the next run of "_"
    Put(t, Q - 12, Digit(field(1)));
    Put(t, Q - 10, Digit(field(2)));
    Put(t, Q + 1, PointVolts(field(9)));

    Put(t, P + 5, Digit(field(10)));
    Put(t, P + 7, Padded(Int(field(11)), 3));
    Put(t, P + 11, Padded(Int(field(12), 10, 2), 3));
    Put(t, P + 41, Digit(field(21)));
    Put(t, P + 50, Digit(field(24)));
    Put(t, P + 52, Digit(field(25)));
    Put(t, P + 54, Digit(field(23)));
    Put(t, P + 56, Digit(field(26)));
    Put(t, P + 58, Digit(field(27)));
    Put(t, P + 60, Padded(Int(field(28), 16, 1), 2, 16));
    Put(t, P + 63, Digit(field(29)));
    Put(t, P + 65, Digit(field(30)));
    Put(t, P + 67, Padded(protocol + 1, 2, 16));
    Put(t, P + 72, field(32).mid(1, 4));
    for (int k = 0; k < 2; ++k) {
        const int w = 33 + 8 * k;   // written fields of the tariff
        const int r = P + 77 + 32 * k;  // its place in the report
        Put(t, r, field(w).left(4));
        Put(t, r + 5, Padded(Int(field(w + 1), 16, 2), 2, 16));
        Put(t, r + 8, SocPercent(field(w + 2)));
        Put(t, r + 11, field(w + 3).left(4));
        Put(t, r + 16, field(w + 4).left(4));
        Put(t, r + 21, Padded(Int(field(w + 5), 16, 2), 2, 16));
        Put(t, r + 24, SocPercent(field(w + 6)));
        Put(t, r + 27, field(w + 7).left(4));
    }
    Put(t, P + 141, Digit(field(49)));

    // What the write left unset keeps the previous report's value (when there is a whole one).
    auto keep = [&t, &previous](const TPlace &place) {
        if (previous.size() >= P + 141) Put(t, place.position, previous.mid(place.position - 1, place.width));
    };
    if (ZeroBody(protocol, written)) std::for_each(std::begin(kBodyPlaces), std::end(kBodyPlaces), keep);
    if (FixedIfbat(protocol)) std::for_each(std::begin(kIfbatPlaces), std::end(kIfbatPlaces), keep);
    return t + ApplyDeyeHvBlock(BrandTail(previous), written);
}

QString BmsReadText(const QString &written, const QString &previous)
{
    const QStringList f = written.split(QLatin1Char('_'));
    if (f.size() < 16) return {};
    auto field = [&f](int n) { return f.at(n - 1); };

    // Ruler of the report: capacity at 1, cell limits at 7, 12, 17, 22, pack limits at 27, 32,
    // balancer off at 37, type at 53, maximum cell voltage at 57, switches at 61, 63, link at
    // 67, address at 69, expansion block at 72. A whole report made before keeps what the write
    // does not set (the type, the characters between the fields).
    const QString fresh = QStringLiteral("00000_0000_0000_0000_0000_0000_0000_000_000000000000002_000_0_0___0_00_");
    QString t = previous.size() >= fresh.size() ? previous.left(fresh.size()) : fresh;
    Put(t, 1, Padded(Int(field(9)), 5));
    for (int n = 1; n <= 6; ++n) Put(t, 7 + 5 * (n - 1), Padded(Int(field(n)), 4));
    Put(t, 37, Padded(Int(field(7)), 3));
    Put(t, 57, Padded(Int(field(12)), 3));
    Put(t, 61, Digit(field(10)));
    Put(t, 63, Digit(field(11)));
    Put(t, 67, Digit(field(14)));
    Put(t, 69, Padded(Int(field(15), 16, 1), 2, 16));
    // The expansion part is written as the report carries it: "X4", four addresses, "_", switch.
    const qsizetype x4 = written.indexOf(QStringLiteral("X4"));
    if (x4 >= 0) t += written.mid(x4);
    return t;
}

QString DefaultInverterWriteText(int index)
{
    static const int protocols[] = {0, 2, 1};  // PI30-2400, GROWATT 5x, MODBUS
    const int next = protocols[qBound(0, index, 2)] + 1;
    return QStringLiteral("0_0_040_010_5640_5400_4400_45,0_49,0_0_010_02_0_01_02_02_0_03_04_02_%1_0_2_0_3_1_1_01_1_0_"
                          "%2_T0000_0102_02_A_0000_0000_02_1_0000_0304_02_A_0000_0000_02_1_0000_0_")
        .arg(QString::number(next, 16).toUpper(), Padded(next, 2, 16));
}

QString DefaultBmsWriteText()
{
    return QStringLiteral("3650_3400_2800_3000_5760_5400_10_16_28000_1_0_350_1_1_01_");
}

}  // namespace vantorel::sim
