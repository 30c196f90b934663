/*
 * Builds the fixed list of notification controls once, derives default values from it, and turns a
 * value map into the settings JSON text and back. The control list drives every step: building
 * writes one member per control in list order, parsing reads only those members and only of each
 * control's kind, and validation parses every number control before checking ranges and pairs. The
 * save path comes from a hash of the installation id, and saving goes through a temporary file, a
 * rename and a read-back comparison. Every failure is raised as a CodecError carrying a message
 * for the user.
 */
#include "charts/NotificationSettings.h"

#include "charts/CodecError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace vantorel {

namespace {

// Never returns, so the line after a failed check is reached only when the check passed.
[[noreturn]] void Raise(const QString &message)
{
    throw CodecError(message);
}

// Builds the controls in the order the document lists them. Each helper appends to c, so the order
// of the calls below is the order of the JSON members.
std::vector<TNotificationControl> MakeControls()
{
    using K = TNotificationKind;
    std::vector<TNotificationControl> c;
    // A switch's Initial is a bool, off unless given. A number's Initial is its value as text,
    // e.g. 60 becomes "60", since number edits hold QString values.
    auto sw = [&](const QString &name, const QString &section, bool on = false) {
        c.push_back({name, K::Switch, on, {}, section});
    };
    auto num = [&](const QString &name, const QString &section, int value) {
        c.push_back({name, K::Number, QString::number(value), {}, section});
    };
    auto text = [&](const QString &name, const QString &section, const QString &value = QString()) {
        c.push_back({name, K::Text, value, {}, section});
    };
    const QString conn = QStringLiteral("Connectivity"), temp = QStringLiteral("Temperature"),
                  bat = QStringLiteral("Battery"), grid = QStringLiteral("Grid"), out = QStringLiteral("Outputs"),
                  price = QStringLiteral("Prices"), upd = QStringLiteral("Updates"), quiet = QStringLiteral("Quiet");
    sw(QStringLiteral("MasterCheck"), conn, true);
    sw(QStringLiteral("OfflineCheck"), conn, true);
    sw(QStringLiteral("OnlineCheck"), conn, true);
    // Five sensors give three controls each, e.g. "T1Check" (off), "T1Limit" ("60") and "T1Name"
    // (empty).
    for (const char *n : {"T1", "T2", "T3", "BatteryTemp", "InverterTemp"}) {
        sw(QLatin1String(n) + QStringLiteral("Check"), temp);
        num(QLatin1String(n) + QStringLiteral("Limit"), temp, 60);
        text(QLatin1String(n) + QStringLiteral("Name"), temp);
    }
    num(QStringLiteral("TempDelay"), temp, 60);
    sw(QStringLiteral("CWUCheck"), temp);
    num(QStringLiteral("CWULimit"), temp, 50);
    // A combo's Initial is the int index 0, its first item.
    c.push_back({QStringLiteral("CWUSensor"), K::Combo, 0,
                 {QStringLiteral("Temperatura 1"), QStringLiteral("Temperatura 2"), QStringLiteral("Temperatura 3")}, temp});
    sw(QStringLiteral("LowSOCCheck"), bat);
    num(QStringLiteral("LowSOCLimit"), bat, 20);
    sw(QStringLiteral("HighSOCCheck"), bat);
    num(QStringLiteral("HighSOCLimit"), bat, 95);
    sw(QStringLiteral("GridLostCheck"), grid);
    sw(QStringLiteral("GridRestoredCheck"), grid);
    num(QStringLiteral("GridDelay"), grid, 30);
    // Each phase gets a switch and a low and a high voltage bound, e.g. "L2Low" 207 and "L2High"
    // 253.
    for (const char *l : {"L1", "L2", "L3"}) {
        sw(QLatin1String(l) + QStringLiteral("Check"), grid);
        num(QLatin1String(l) + QStringLiteral("Low"), grid, 207);
        num(QLatin1String(l) + QStringLiteral("High"), grid, 253);
    }
    // Outputs 1 to 11, each with an off switch, an on switch and a name.
    for (int n = 1; n <= 11; ++n) {
        sw(QStringLiteral("Output%1Off").arg(n), out);
        sw(QStringLiteral("Output%1On").arg(n), out);
        text(QStringLiteral("Output%1Name").arg(n), out);
    }
    sw(QStringLiteral("PriceLowCheck"), price);
    num(QStringLiteral("PriceLowLimit"), price, 0);
    sw(QStringLiteral("PriceHighCheck"), price);
    num(QStringLiteral("PriceHighLimit"), price, 500);
    sw(QStringLiteral("BuyCheck"), price);
    sw(QStringLiteral("SellCheck"), price);
    c.push_back({QStringLiteral("PriceSource"), K::Combo, 0,
                 {QStringLiteral("RCE"), QStringLiteral("RDN Fixing I"), QStringLiteral("RDN Fixing II"), QStringLiteral("Pstryk")},
                 price});
    sw(QStringLiteral("UpdateCheck"), upd, true);
    sw(QStringLiteral("QuietCheck"), quiet);
    text(QStringLiteral("QuietFrom"), quiet, QStringLiteral("22:00"));
    text(QStringLiteral("QuietTo"), quiet, QStringLiteral("07:00"));
    for (const char *q : {"QuietConnectivity", "QuietTemperature", "QuietBattery", "QuietGrid"}) sw(QLatin1String(q), quiet);
    sw(QStringLiteral("RecoveryCheck"), quiet, true);
    return c;
}

QByteArray JsonString(const QString &text)
{
    QByteArray out("\"");
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '"') out += "\\\"";
        else if (u == '\\') out += "\\\\";
        else if (u < 32 || u > 127) out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toLatin1();
        else out += char(u);
    }
    return out + '"';
}

// A missing name yields an invalid QVariant, which reads as false, so an absent switch counts as
// off.
bool Flag(const TNotificationValues &v, const char *name)
{
    return v.value(QLatin1String(name)).toBool();
}

// A number edit's value; raises for anything that is not a plain finite number.
double Number(const TNotificationValues &v, const QString &name)
{
    // Takes an optional sign and digits with "." or "," as the decimal mark, including a leading
    // or trailing mark. "12," and ",5" pass, while "1e3", "0x10" and an empty text do not.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString text = v.value(name).toString();
    const QString t = text.trimmed();
    bool ok = plain.match(t).hasMatch();
    // The comma becomes a dot so the C locale parses it, e.g. " 2,5 " trims to "2,5" and reads as
    // 2.5. When the pattern fails, ok stays false and the text is not parsed.
    const double value = ok ? QLocale::c().toDouble(QString(t).replace(QLatin1Char(','), QLatin1Char('.')), &ok) : 0;
    // Values beyond a million either way are refused as well. The message quotes the untrimmed
    // text.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1000000) {
        Raise(QStringLiteral("Niepoprawna wartość liczbowa: ") + text);
    }
    return value;
}

// Calls Number first, so a non-numeric text raises the number message before any range message.
// Both bounds are inclusive.
void Range(const TNotificationValues &v, const QString &name, const QString &caption, int low, int high)
{
    const double value = Number(v, name);
    if (value < low || value > high) {
        Raise(QStringLiteral("%1: dozwolony zakres %2–%3.").arg(caption).arg(low).arg(high));
    }
}

// Requires a two-digit hour 00–23 and minutes 00–59, so "7:00" and "24:00" both fail.
bool IsClock(const QString &text)
{
    static const QRegularExpression hhmm(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    return hhmm.match(text).hasMatch();
}

}  // namespace

const std::vector<TNotificationControl> &NotificationControls()
{
    // Built once on the first call and shared. Every function below walks this same list.
    static const std::vector<TNotificationControl> controls = MakeControls();
    return controls;
}

const QStringList &NotificationSections()
{
    // Same names and order as the sections MakeControls assigns.
    static const QStringList sections{QStringLiteral("Connectivity"), QStringLiteral("Temperature"),
                                      QStringLiteral("Battery"),      QStringLiteral("Grid"),
                                      QStringLiteral("Outputs"),      QStringLiteral("Prices"),
                                      QStringLiteral("Updates"),      QStringLiteral("Quiet")};
    return sections;
}

TNotificationValues DefaultNotificationValues()
{
    TNotificationValues values;
    for (const TNotificationControl &c : NotificationControls()) values.insert(c.Name, c.Initial);
    return values;
}

QByteArray BuildNotificationDocument(const TNotificationValues &values)
{
    // The members before "settings" are written unchanged for every document; only the settings
    // object depends on values.
    QByteArray doc("{\"schema\":1,\"server_connected\":false,\"offline_seconds\":600,\"timezone\":\"Europe/Warsaw\",\"settings\":{");
    bool first = true;
    for (const TNotificationControl &c : NotificationControls()) {
        if (!first) doc += ',';
        first = false;
        doc += JsonString(c.Name) + ':';
        // A control absent from values falls back to its Initial, so the output has a member for
        // every control.
        const QVariant value = values.value(c.Name, c.Initial);
        switch (c.Kind) {
        case TNotificationKind::Switch: doc += value.toBool() ? "true" : "false"; break;
        case TNotificationKind::Combo: doc += QByteArray::number(value.toInt()); break;
        // Number and Text controls both land here and are written as JSON strings, e.g. a
        // TempDelay of "60" becomes "TempDelay":"60".
        default: doc += JsonString(value.toString()); break;
        }
    }
    return doc + "}}";
}

// Updates values in place instead of clearing it. A member that is missing, of another JSON type
// or unknown leaves the map as it was, so a caller starting from DefaultNotificationValues keeps
// the defaults for whatever the file lacks.
void ParseNotificationDocument(const QByteArray &document, TNotificationValues &values)
{
    // Malformed text and a top-level array both fail isObject and raise the first message.
    const QJsonDocument json = QJsonDocument::fromJson(document);
    if (!json.isObject()) Raise(QStringLiteral("Niepoprawny plik ustawień."));
    const QJsonValue settings = json.object().value(QStringLiteral("settings"));
    if (!settings.isObject()) Raise(QStringLiteral("Brak ustawień w pliku."));
    const QJsonObject members = settings.toObject();
    for (const TNotificationControl &c : NotificationControls()) {
        const QJsonValue v = members.value(c.Name);
        switch (c.Kind) {
        case TNotificationKind::Switch:
            if (v.isBool()) values[c.Name] = v.toBool();
            break;
        case TNotificationKind::Combo:
            // Takes only an index from 0 to the last item, e.g. 0..3 for a four-item combo; -1 or
            // 4 is ignored.
            if (v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= c.Items.size() - 1) values[c.Name] = int(v.toDouble());
            break;
        default:
            if (v.isString()) values[c.Name] = v.toString();
            break;
        }
    }
}

// Checks run in a fixed order and the first failure raises, so the user sees the earliest rule
// broken.
void ValidateNotificationValues(const TNotificationValues &v)
{
    // Every number control must parse before any range is tested, including the price limits,
    // which have no range rule below.
    for (const TNotificationControl &c : NotificationControls()) {
        if (c.Kind == TNotificationKind::Number) Number(v, c.Name);
    }
    // Both SOC limits must lie in 0..100 whether or not their switches are on.
    Range(v, QStringLiteral("LowSOCLimit"), QStringLiteral("SOC"), 0, 100);
    Range(v, QStringLiteral("HighSOCLimit"), QStringLiteral("SOC"), 0, 100);
    // A missing combo value reads as -1 here and raises.
    if (v.value(QStringLiteral("CWUSensor"), -1).toInt() < 0) Raise(QStringLiteral("Wybierz czujnik temperatury CWU."));
    if (v.value(QStringLiteral("PriceSource"), -1).toInt() < 0) Raise(QStringLiteral("Wybierz źródło ceny energii."));
    // Applies only when both switches are on. Equal limits also fail, e.g. LowSOCLimit 95 with
    // HighSOCLimit 95 raises.
    if (Flag(v, "LowSOCCheck") && Flag(v, "HighSOCCheck")
        && Number(v, QStringLiteral("LowSOCLimit")) >= Number(v, QStringLiteral("HighSOCLimit"))) {
        Raise(QStringLiteral("Próg niskiego SOC musi być mniejszy od poziomu docelowego."));
    }
    for (const char *n : {"T1Limit", "T2Limit", "T3Limit", "BatteryTempLimit", "InverterTempLimit"}) {
        Range(v, QLatin1String(n), QStringLiteral("Temperatura"), -50, 200);
    }
    Range(v, QStringLiteral("CWULimit"), QStringLiteral("Temperatura CWU"), 1, 100);
    Range(v, QStringLiteral("TempDelay"), QStringLiteral("Czas przekroczenia"), 1, 3600);
    Range(v, QStringLiteral("GridDelay"), QStringLiteral("Czas potwierdzenia"), 1, 3600);
    for (const char *l : {"L1", "L2", "L3"}) {
        const QString low = QLatin1String(l) + QStringLiteral("Low"), high = QLatin1String(l) + QStringLiteral("High");
        Range(v, low, QStringLiteral("Dolny próg napięcia"), 1, 500);
        Range(v, high, QStringLiteral("Górny próg napięcia"), 1, 500);
        // As with SOC, low must be strictly below high, but only for a phase whose switch is on.
        if (v.value(QLatin1String(l) + QStringLiteral("Check")).toBool() && Number(v, low) >= Number(v, high)) {
            Raise(QStringLiteral("Dolny próg napięcia musi być mniejszy od górnego."));
        }
    }
    if (Flag(v, "PriceLowCheck") && Flag(v, "PriceHighCheck")
        && Number(v, QStringLiteral("PriceLowLimit")) >= Number(v, QStringLiteral("PriceHighLimit"))) {
        Raise(QStringLiteral("Dolny próg ceny musi być mniejszy od górnego."));
    }
    const QString from = v.value(QStringLiteral("QuietFrom")).toString(), to = v.value(QStringLiteral("QuietTo")).toString();
    // Both times must be well formed even while quiet hours are off; equal times are refused only
    // when they are on.
    if (!IsClock(from) || !IsClock(to)) Raise(QStringLiteral("Godziny ciszy wpisz jako HH:MM, np. 22:00."));
    if (Flag(v, "QuietCheck") && from == to) Raise(QStringLiteral("Początek i koniec ciszy muszą być różne."));
}

// Trims the id and names the file after its SHA-256 in hex (64 characters), so the id's own
// characters never reach the path. " abc " and "abc" share a file.
QString NotificationFilePath(const QString &documentsDir, const QString &installationId)
{
    const QString id = installationId.trimmed();
    if (id.isEmpty()) Raise(QStringLiteral("Wybierz instalację przed zapisaniem ustawień."));
    const QByteArray hash = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(documentsDir).filePath(QStringLiteral("Vantorel_NotificationDrafts/") + QString::fromLatin1(hash)
                                       + QStringLiteral(".json"));
}

void SaveNotificationFile(const QString &path, const QByteArray &document)
{
    const QString failed = QStringLiteral("Nie udało się zapisać ustawień: ");
    // Creates the drafts directory first; mkpath also succeeds when it already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) Raise(failed + QFileInfo(path).absolutePath());
    const QString temporary = path + QStringLiteral(".tmp");
    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) Raise(failed + file.errorString());
        // The write must take every byte. flush pushes Qt's buffer to the system and fsync pushes
        // it to the disk, both before the rename, so the renamed file holds the whole document.
        const bool written = file.write(document) == document.size() && file.flush() && ::fsync(file.handle()) == 0;
        if (!written) {
            // Takes the reason before closing, then deletes the partial temporary file.
            const QString why = file.errorString();
            file.close();
            QFile::remove(temporary);
            Raise(failed + why);
        }
    }
    // rename() replaces the old file in one step: a reader sees the old or the new text.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        // A failed rename leaves the file at path as it was; only the temporary file is removed.
        QFile::remove(temporary);
        Raise(failed + QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Reads the file back and compares it byte for byte with the document; a mismatch or a failed
    // open raises a message of its own.
    QFile check(path);
    if (!check.open(QIODevice::ReadOnly) || check.readAll() != document) {
        Raise(QStringLiteral("Nie udało się potwierdzić zapisu ustawień."));
    }
}

// A count of zero or less gives the off suffix, e.g. ("X", 3) gives "X · wybrane: 3".
QString NotificationSectionSubtitle(const QString &designText, int switchedOn)
{
    return designText + (switchedOn > 0 ? QStringLiteral(" · wybrane: %1").arg(switchedOn) : QStringLiteral(" · wyłączone"));
}

// When on, the text is just the two times, e.g. "22:00 – 07:00"; when off, it is a fixed text.
QString QuietSectionSubtitle(bool quietOn, const QString &from, const QString &to)
{
    return quietOn ? from + QStringLiteral(" – ") + to : QStringLiteral("Wyłączone · harmonogram i wyjątki");
}

}  // namespace vantorel
