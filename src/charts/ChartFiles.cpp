/*
 * Saves and loads two binary chart files, the year tables (signature "VTRL") and a one-day chart
 * (signature "ODCH"). Each file is a four-byte signature, the version byte 1, and then fixed
 * fields as little-endian 32-bit integers or 64-bit doubles. Writes go through QSaveFile, so the
 * target file is replaced only when the commit succeeds. Reads take at most the size a valid file
 * can have and parse it with a Reader that throws CodecError on short data, so any bytes past that
 * size are ignored. Also proposes file names and builds Polish/English status texts.
 */
#include "charts/ChartFiles.h"

#include "charts/CodecError.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>

namespace vantorel {

namespace {

// One message for every read that runs past the end of the data.
const QString ReadErrorText = QStringLiteral("Stream read error");

// Keeps a reference, not a copy, so the byte array must outlive the Reader; Take throws for a
// negative count or when fewer bytes remain.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) {}
    const char *Take(int count)
    {
        if (count < 0 || bytes_.size() - pos_ < count) throw CodecError(ReadErrorText);
        const char *p = bytes_.constData() + pos_;
        pos_ += count;
        return p;
    }
    quint8 Byte() { return quint8(*Take(1)); }
    qint32 Int32() { return qFromLittleEndian<qint32>(Take(4)); }
    // Copies the eight bytes into the double bit for bit, so NaN and infinities load as saved.
    double Float64()
    {
        const quint64 bits = qFromLittleEndian<quint64>(Take(8));
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const QByteArray &bytes_;
    qsizetype pos_ = 0;
};

void PutInt32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void PutFloat64(QByteArray &out, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// Any failure to open, write in full or commit throws with the path and Qt's error text.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw CodecError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    }
}

// Reads no more than a valid file can hold, so a huge file is never loaded whole.
QByteArray ReadFile(const QString &path, qint64 limit)
{
    // Bytes past the limit are left unread; a shorter file fails later in Reader.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw CodecError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    }
    return file.read(limit);
}

}  // namespace

// Layout: "VTRL", 1, Year, Series1, Series2, every Days row, then every Months row, all as 32-bit
// integers.
QByteArray WriteChartData(const TChartDataFile &data)
{
    QByteArray out;
    out.reserve(ChartDataFileSize);
    out.append("VTRL", 4);
    out.append(char(1));
    PutInt32(out, data.Year);
    PutInt32(out, data.Series1);
    PutInt32(out, data.Series2);
    for (const auto &row : data.Days) {
        for (qint32 v : row) PutInt32(out, v);
    }
    for (const auto &row : data.Months) {
        for (qint32 v : row) PutInt32(out, v);
    }
    return out;
}

// Fields are read in the same order as they are written; the reader rejects series codes that
// ChartSeries does not know, though the writer does not check them.
TChartDataFile ReadChartData(const QByteArray &bytes)
{
    Reader r(bytes);
    if (QByteArray(r.Take(4), 4) != "VTRL") throw CodecError(QStringLiteral("Invalid VTRL file (wrong signature)"));
    if (r.Byte() != 1) throw CodecError(QStringLiteral("Unsupported VTRL file version"));
    TChartDataFile data;
    data.Year = r.Int32();
    data.Series1 = r.Int32();
    data.Series2 = r.Int32();
    if (!ChartSeries(data.Series1) || !ChartSeries(data.Series2)) {
        throw CodecError(QStringLiteral("Invalid VTRL file (wrong series code)"));
    }
    for (auto &row : data.Days) {
        for (qint32 &v : row) v = r.Int32();
    }
    for (auto &row : data.Months) {
        for (qint32 &v : row) v = r.Int32();
    }
    return data;
}

// The point count comes from the first series; other series are cut to it or padded with zeros.
QByteArray WriteOneDayChart(const TOneDayChartFile &chart)
{
    const int n = int(chart.Series[0].size());
    QByteArray out;
    out.reserve(OneDayFileSize(n));
    out.append("ODCH", 4);
    out.append(char(1));
    PutInt32(out, chart.Year);
    PutInt32(out, chart.WeekDay);
    PutFloat64(out, chart.LeftMax);
    PutFloat64(out, chart.BottomMax);
    PutInt32(out, n);
    for (const QVector<double> &series : chart.Series) {
        for (int j = 0; j < n; ++j) PutFloat64(out, j < series.size() ? series[j] : 0.0);
    }
    return out;
}

TOneDayChartFile ReadOneDayChart(const QByteArray &bytes)
{
    Reader r(bytes);
    if (QByteArray(r.Take(4), 4) != "ODCH") {
        throw CodecError(QStringLiteral("Invalid One-Day-Chart file (wrong signature)."));
    }
    if (r.Byte() != 1) throw CodecError(QStringLiteral("Unsupported One-Day-Chart file version."));
    TOneDayChartFile chart;
    chart.Year = r.Int32();
    chart.WeekDay = r.Int32();
    // Only weekdays 1..7 are accepted.
    if (chart.WeekDay < 1 || chart.WeekDay > 7) {
        throw CodecError(QStringLiteral("Invalid One-Day-Chart file (wrong weekday)."));
    }
    chart.LeftMax = r.Float64();
    chart.BottomMax = r.Float64();
    const qint32 n = r.Int32();
    // Any point count other than OneDayPoints is refused, which keeps the file within the read
    // limit used when loading.
    if (n != OneDayPoints) throw CodecError(QStringLiteral("Invalid One-Day-Chart file (wrong point count)."));
    for (QVector<double> &series : chart.Series) {
        series.resize(n);
        for (double &v : series) v = r.Float64();
    }
    return chart;
}

void SaveChartDataToFile(const QString &path, const TChartDataFile &data)
{
    WriteFile(path, WriteChartData(data));
}

TChartDataFile LoadChartDataFromFile(const QString &path)
{
    return ReadChartData(ReadFile(path, ChartDataFileSize));
}

void Save_OneDay_Chart_ToFile(const QString &path, const TOneDayChartFile &chart)
{
    WriteFile(path, WriteOneDayChart(chart));
}

TOneDayChartFile Load_OneDay_Chart_FromFile(const QString &path)
{
    // The limit is the size of a file with OneDayPoints points.
    return ReadOneDayChart(ReadFile(path, OneDayFileSize(OneDayPoints)));
}

QString ProposedChartDataName(int year)
{
    return QStringLiteral("ChartData_%1.vtrl").arg(year);
}

QString ProposedOneDayName(const QDate &day)
{
    // The day is written as yyyy-MM-dd, e.g. OneDay_2024-03-05.vtday.
    return QStringLiteral("OneDay_%1.vtday").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString WithDefaultExtension(const QString &path, const QString &extension)
{
    // The ending is matched without regard to case, so "a.VTRL" keeps its name while "Wykres
    // 14.12" gains ".vtday".
    const QString ending = QLatin1Char('.') + extension;
    // A dot in the name ("Wykres 14.12") is part of the name: only the extension itself counts.
    if (path.endsWith(ending, Qt::CaseInsensitive)) return path;
    return path + ending;
}

// Each text pair is Polish first, then English, with the path appended.
TBiText ChartDataSavedText(const QString &path)
{
    return {QStringLiteral("Dane zapisano do pliku: ") + path, QStringLiteral("Chart data saved to: ") + path};
}

TBiText ChartDataLoadedText()
{
    // Data loaded from a file is never written back ("Set" stays off), so the text says so.
    return {QStringLiteral("Dane zostały przywrócone z pliku tylko w aplikacji.\r\n"
                           "Przycisk \"Set\" pozostaje nieaktywny dla danych wczytanych z pliku; "
                           "następny odczyt z serwera je zastąpi."),
            QStringLiteral("Data has been restored from the file into the application only.\r\n"
                           "The \"Set\" button stays disabled for data loaded from a file; "
                           "the next server read replaces it.")};
}

TBiText ChartDataLoadErrorText(const QString &message)
{
    // The codec's message is appended unchanged to both texts.
    return {QStringLiteral("Błąd podczas odczytu pliku VTRL: ") + message,
            QStringLiteral("Error while loading VTRL file: ") + message};
}

TBiText OneDaySavedText(const QString &path)
{
    return {QStringLiteral("Wykres jednodniowy zapisany do pliku: ") + path,
            QStringLiteral("One Day Chart saved to file: ") + path};
}

TBiText OneDayLoadedText()
{
    return {QStringLiteral("Wykres jednodniowy przywrócony z pliku (tylko lokalnie, bez zapisu na serwer)."),
            QStringLiteral("One Day Chart restored from file. (Local view only, no server update).")};
}

TBiText OneDayLoadErrorText(const QString &message)
{
    return {QStringLiteral("Błąd podczas wczytywania pliku wykresu jednodniowego: ") + message,
            QStringLiteral("Error loading One Day Chart file: ") + message};
}

}  // namespace vantorel
