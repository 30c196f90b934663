/*
 * Reads the server's version table for the controller's family on a database worker, fetches the
 * firmware files it lists over FTP into the download folder, and records what was seen in the
 * F0..F12 update cache. UPD_Check drives the steps: family columns, the table read, then, only
 * while the session still asks, the previous cache, the new cache, each changed file, and the
 * save. A file that was refused or not fetched keeps its previous cache entries, so the next check
 * looks at it again. ApplyFData reads the cache back into the update window's view.
 */
#include "setup/UpdateCheck.h"

#include "common/SavesInFlight.h"
#include "common/SettingsStore.h"
#include "monitoring/DbConnection.h"
#include "monitoring/DbWorkers.h"
#include "monitoring/FirmwareVersionInfo.h"
#include "monitoring/WiFiModuleInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace {

// The prefixes mark a stored value: AfterPrefix rejects a value that is just the prefix, so "FRN_"
// alone leaves the view's earlier value in place.
const QString kFirmNumPrefix = QStringLiteral("FRN_");
const QString kFirmFilePrefix = QStringLiteral("FRF_");
const QString kWiFiPrefix = QStringLiteral("WFF_");
const QString kNewFunctionsPrefix = QStringLiteral("FRU_");
const QString kFlashPrefix = QStringLiteral("WFM_");

// The version table's firmware columns per controller family; nothing else names a column.
struct TFamilyColumns {
    int family;
    const char *ver;
    const char *file;
};
// Only families 4..7 have columns; any other family makes UPD_Check return before asking the
// server.
constexpr TFamilyColumns kFamilyColumns[] = {
    {4, "Firm_ver4", "Firm_File4"},
    {5, "Firm_ver5", "Firm_File5"},
    {6, "Firm_ver6", "Firm_File6"},
    {7, "Firm_ver7", "Firm_File7"},
};

const TFamilyColumns *ColumnsOf(int family)
{
    for (const auto &c : kFamilyColumns)
        if (c.family == family) return &c;
    return nullptr;
}

// The text after `prefix` when the value is longer than the prefix, else nothing.
bool AfterPrefix(const QString &value, const QString &prefix, QString &rest)
{
    // Example: "FRN_533" gives "533"; "FRN_", "" or "X_533" give false and leave `rest` untouched.
    if (value.size() <= prefix.size() || !value.startsWith(prefix)) return false;
    rest = value.mid(prefix.size());
    return true;
}

// One row of the version table; a missing row reads as empty values.
QSqlRecord RunRow(KeptConnection &connection, const TDatabaseConfig &database, const TReadSql &sql, int id)
{
    QSqlError error;
    // The row id is bound as :id; a failed query throws the driver's text, which UPD_Check puts in
    // `error`.
    const std::optional<TSqlRows> rows = connection.Run(database, sql, {{QStringLiteral(":id"), id}}, &error);
    if (!rows) throw std::runtime_error(error.text().toStdString());
    // An empty record yields invalid values, so a missing row reads as 0 and empty strings.
    return rows->rows.isEmpty() ? QSqlRecord() : rows->rows.first();
}

void ReadVersionTable(KeptConnection &connection, const TUpdateCheckInput &input, const TFamilyColumns &columns,
                      TUpdateInfo &info)
{
    const QString ver = QString::fromLatin1(columns.ver);
    const QString file = QString::fromLatin1(columns.file);
    {
        // The family's column names come only from kFamilyColumns and are substituted into the
        // query text for %1 and %2.
        const QSqlRecord r = RunRow(connection, input.database,
                                    TReadSql("SELECT last_ver, ver_name, file_name, new_functions, %1, "
                                             "%2, ESP_ver, ESP_FileName, ESP_details FROM vt_version WHERE ID = :id",
                                             {ver, file}),
                                    1);
        info.newver = r.value(0).toInt();
        info.vername_tmp = r.value(1).toString();
        info.remotefile = r.value(2).toString();
        info.FUpdateNewFunctions = r.value(3).toString();
        info.FirmVNum[0] = r.value(4).toString();
        info.FirmVFile[0] = r.value(5).toString();
        info.ESP_ver = r.value(6).toString();
        info.ESP_FileName = r.value(7).toString();
        info.ESP_details = r.value(8).toString();
    }
    // Table ids 2 and 3 fill FirmVNum and FirmVFile entries 1 and 2; id 1 filled entry 0 above.
    for (int row = 1; row < 3; ++row) {
        const QSqlRecord r = RunRow(connection, input.database,
                                    TReadSql("SELECT %1, %2 FROM vt_version WHERE ID = :id", {ver, file}),
                                    row + 1);
        info.FirmVNum[row] = r.value(0).toString();
        info.FirmVFile[row] = r.value(1).toString();
    }
}

// The version table read on a database worker's kept connection; what it raised is raised here.
void ReadVersionTable(const TUpdateCheckInput &input, const TFamilyColumns &columns, TUpdateInfo &info)
{
    // The read's exception is captured on the worker and rethrown here on the calling thread.
    std::exception_ptr failure;
    bool read = false;
    RunOnDbWorkerAndWait([&](KeptConnection &connection) {
        read = true;
        try {
            ReadVersionTable(connection, input, columns, info);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    // `read` stays false only when the worker returned without running the lambda.
    if (!read) throw std::runtime_error("the program is closing");
}

}  // namespace

QString FirmwareFolder()
{
    // APPDATA first, the generic data folder when it is unset.
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("Vantorel"));
    QDir().mkpath(folder);
    return folder;
}

bool LocalFileName(const QString &serverPath, QString &name)
{
    name.clear();
    // Control characters are tested before splitting, so a NUL cannot cut a name short.
    if (std::any_of(serverPath.cbegin(), serverPath.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return false;
    QString path = serverPath;
    // Both separators divide: "fw\\v5\\a.hex" gives "a.hex", and "a/../b.hex" is refused for its
    // "..".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral(".."))) return false;
    const QString last = parts.last();
    // QDir takes an absolute name (on any system, one beginning with ":") as it is.
    if (last.isEmpty() || last == QStringLiteral(".") || QDir::isAbsolutePath(last)) return false;
    name = last;
    return true;
}

QString DownloadPath(const QString &folder, const QString &serverPath)
{
    QString name;
    if (!LocalFileName(serverPath, name)) return {};
    const QString local = QDir(folder).filePath(name);
    const QFileInfo made(local);
    // Canonical paths resolve links, so the name's parent must be the very folder; an empty
    // canonical path means the folder does not exist, which is refused too.
    const QString inside = QFileInfo(made.absolutePath()).canonicalFilePath();
    if (local.contains(QChar(u'\0')) || made.fileName() != name || inside.isEmpty() ||
        inside != QFileInfo(folder).canonicalFilePath())
        return {};
    return local;
}

QString RefusedNameText(const QString &serverPath)
{
    QString shown;
    for (const QChar c : serverPath)
        shown += c.category() == QChar::Other_Control ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                                       : QString(c);
    return QStringLiteral("Refused file name on the update server: ") + shown;
}

TFData LoadFData(const TSettingsStore &store)
{
    const TSettingsStore cache = store.Group(kFDataGroup);
    TFData values;
    // Keys are "F0".."F12" in the "FData" group.
    for (int i = 0; i <= kFDataLast; ++i)
        values[i] = cache.ReadString(QStringLiteral("F%1").arg(i)).value_or(QString());
    return values;
}

bool SaveFData(TSettingsStore &store, const TFData &values)
{
    store.EnsureKey();
    TSettingsStore cache = store.Group(kFDataGroup);
    bool ok = true;
    {
        TSettingsWriteBatch batch(cache);
        for (int i = 0; i <= kFDataLast; ++i)
            ok = cache.WriteString(QStringLiteral("F%1").arg(i), values[i]) && ok;
        ok = batch.Finish() && ok;
    }
    return ok;
}

TFData EncodeFData(int firmwareVer, const TUpdateInfo &info, const QString &wifiFirmwareVersion,
                   int wifiFlashMB)
{
    TFData v;
    // F0 firmware version, F1 last_ver, F2 name, F3 remote file, F4..F9 version/file pairs of rows
    // 1..3, F10 Wi-Fi version, F11 new functions, F12 flash MB.
    v[0] = QString::number(firmwareVer);
    v[1] = QString::number(info.newver);
    v[2] = info.vername_tmp;
    v[3] = info.remotefile;
    for (int row = 0; row < 3; ++row) {
        v[4 + 2 * row] = kFirmNumPrefix + info.FirmVNum[row];
        v[5 + 2 * row] = kFirmFilePrefix + info.FirmVFile[row];
    }
    v[10] = kWiFiPrefix + wifiFirmwareVersion;
    v[11] = kNewFunctionsPrefix + info.FUpdateNewFunctions;
    v[12] = kFlashPrefix + QString::number(wifiFlashMB);
    return v;
}

void ApplyFData(const TFData &cache, bool loggedIn, int liveFirmwareVer, TCachedUpdateView &view)
{
    bool ok = false;
    // The cached firmware version is used only offline or while no live version is known.
    if (!loggedIn || liveFirmwareVer == 0) {
        const int fw = cache[0].toInt(&ok);
        if (ok) view.firmwareVer = fw;
    }
    // An F1 that is not a number leaves newver as it was.
    const int newver = cache[1].toInt(&ok);
    if (ok) view.info.newver = newver;
    if (!cache[2].isEmpty()) view.info.vername_tmp = cache[2];
    if (!cache[3].isEmpty()) view.info.remotefile = cache[3];
    for (int row = 0; row < 3; ++row) {
        AfterPrefix(cache[4 + 2 * row], kFirmNumPrefix, view.info.FirmVNum[row]);
        AfterPrefix(cache[5 + 2 * row], kFirmFilePrefix, view.info.FirmVFile[row]);
    }
    // Wi-Fi values come from the cache only when not logged in; flash is reset to 0 first so a
    // missing F12 reads as 0.
    if (!loggedIn) {
        AfterPrefix(cache[10], kWiFiPrefix, view.wifiFirmwareVersion);
        view.wifiFlashMB = 0;
        QString flash;
        if (AfterPrefix(cache[12], kFlashPrefix, flash)) view.wifiFlashMB = ValidFlashMB(flash.toLongLong());
    }
    AfterPrefix(cache[11], kNewFunctionsPrefix, view.newFunctions);
}

TUpdateCheckResult UPD_Check(const TUpdateCheckInput &input, const TFtpProgress &progress, TFtpCancel cancel)
{
    TUpdateCheckResult result;
    // Without login or firmware version, the result says nothing was asked.
    if (!input.loginOK || input.firmwareVer == 0) return result;
    const TFamilyColumns *columns = ColumnsOf(VersionMajor(input.firmwareVer));
    if (!columns) return result;
    result.asked = true;
    try {
        ReadVersionTable(input, *columns, result.info);
        result.tableRead = true;
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    // A newer application exists when the server's last_ver exceeds this program's version number.
    result.available = input.versionNr < result.info.newver;
    // An empty stillAsked never ends the session.
    const auto sessionEnded = [&input] { return input.stillAsked && !input.stillAsked(); };
    if (sessionEnded()) return result;

    // Files and cache are written from here on: the end of the program waits for them.
    const TSaveToken save = BeginSave();
    TSettingsStore store({}, input.settingsFolder);
    const TFData previous = LoadFData(store);
    TFData next = EncodeFData(input.firmwareVer, result.info, input.wifiFirmwareVersion, input.wifiFlashMB);

    QDir().mkpath(input.downloadFolder);
    TFtpClient ftp(input.updateServer, input.downloadLimits, std::move(cancel));
    bool transferFailed = false;
    for (int row = 0; row < 3; ++row) {
        const QString path = result.info.FirmVFile[row];
        QString before;
        AfterPrefix(previous[5 + 2 * row], kFirmFilePrefix, before);
        if (path.isEmpty()) continue;
        const QString local = DownloadPath(input.downloadFolder, path);
        // An unchanged path is skipped only while its file is still on disk; a deleted file is
        // fetched again.
        if (!local.isEmpty() && path == before && QFileInfo::exists(local)) continue;
        QString error;
        if (local.isEmpty()) {
            error = RefusedNameText(path);
        } else if (transferFailed) {
            // After one failed transfer no further file is tried this time.
            error = QStringLiteral("not fetched");  // after a failed transfer: next time
        } else {
            try {
                ftp.Download(path, local, progress);
                result.downloaded << local;
                continue;
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
                transferFailed = true;
            }
        }
        // The cache keeps the previous entry, so this file is looked at again next time.
        next[4 + 2 * row] = previous[4 + 2 * row];
        next[5 + 2 * row] = previous[5 + 2 * row];
        // Only the first error is reported.
        if (result.error.isEmpty()) result.error = error;
    }
    ftp.Disconnect();
    // A session that ended during the downloads keeps the fetched files but leaves the cache
    // unsaved.
    if (sessionEnded()) return result;
    // The cache counts as saved only when both the writes and the sync succeed.
    if (!(SaveFData(store, next) && store.Sync()) && result.error.isEmpty())
        result.error = QStringLiteral("Could not save the update cache: ") + store.Location();
    return result;
}

}  // namespace vantorel
