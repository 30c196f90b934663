/*
 * Finds the name of the joined Wi-Fi network by running the platform's tool under a time limit and
 * parsing its text. On Windows that tool is cmd.exe running netsh; elsewhere it is nmcli.
 * RunCaptured gives empty text when the tool fails to start or does not finish in time, and each
 * parser turns that into an empty name. ChangeGatedWiFiSsidSource sits in front of any source and
 * asks it again only when the interface stamp is empty or has changed, or when 30 seconds have
 * passed. ConfiguredWiFiSsidSource chooses between that cached system source and a fixed name from
 * the configuration.
 */
#include "platform/WiFiSsid.h"

#include "common/Clock.h"
#include "platform/ChildProcess.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

namespace vantorel {

namespace {

// Runs a fixed command and returns its output, or nothing when it does not finish in time.
QString RunCaptured(QProcess &process, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    process.setProcessChannelMode(QProcess::MergedChannels);
    StartWithoutInheritance(process);
    process.start();
    // A tool that cannot be started also gives empty text, and so reads the same as not joined.
    if (!process.waitForStarted(limitMs)) return {};
    // Time spent starting is taken off the wait for finishing, so the two waits together stay
    // within limitMs, clamped at zero; e.g. a limit of 2000 with 300 ms spent starting leaves
    // 1700.
    const int left = int(qMax<qint64>(0, limitMs - elapsed.elapsed()));
    if (!process.waitForFinished(left)) {
        // On timeout the process is killed and then waited on for up to 500 ms, so it has ended
        // before the local QProcess is destroyed.
        process.kill();
        process.waitForFinished(500);
        return {};
    }
    return QString::fromUtf8(process.readAll());
}

}  // namespace

QString ParseNmcliActiveSsid(const QString &output)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // The terse output has one "active:ssid" row per network; only a row whose active column
        // is "yes" counts, and the first such row wins.
        if (!line.startsWith(QLatin1String("yes:"))) continue;
        // Terse output escapes ':' and '\' in values with a backslash.
        QString ssid;
        const QString raw = line.mid(4);
        for (int i = 0; i < raw.size(); ++i) {
            // A backslash is dropped and the character after it kept as it is, so "yes:Cafe\:5G"
            // gives "Cafe:5G"; a lone backslash at the end stays.
            if (raw.at(i) == QLatin1Char('\\') && i + 1 < raw.size()) ++i;
            ssid += raw.at(i);
        }
        return ssid;
    }
    return {};
}

QString ParseNetshSsid(const QString &output)
{
    static const QRegularExpression ssidLine(QStringLiteral("^\\s*SSID\\s*:\\s*(.+)$"));
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // The location-permission notice is matched case-insensitively and answers
        // kSsidLocalizationOff, so callers can tell it apart from an empty "not joined".
        if (line.toLower().contains(QLatin1String("network shell commands need location permission")))
            return QString::fromLatin1(kSsidLocalizationOff);
        // Lines naming BSSID are passed over, so only the network name line can match the pattern.
        if (line.contains(QLatin1String("BSSID"))) continue;
        const auto match = ssidLine.match(line);
        // The first matching line wins, and its value is trimmed of surrounding spaces.
        if (match.hasMatch()) return match.captured(1).trimmed();
    }
    return {};
}

QString SystemWiFiSsidSource::GetCurrentWiFiSSID()
{
    QProcess process;
#ifdef Q_OS_WIN
    process.setProgram(QStringLiteral("cmd.exe"));
    // "chcp 65001" switches the console to UTF-8 before netsh runs, matching the fromUtf8 decoding
    // in RunCaptured; native arguments reach cmd unquoted, so "&" and ">NUL" keep their meaning,
    // and /D skips cmd's AutoRun commands.
    process.setNativeArguments(
        QStringLiteral("/D /C chcp 65001 >NUL & netsh wlan show interfaces"));
    return ParseNetshSsid(RunCaptured(process, limitMs_));
#else
    process.setProgram(QStringLiteral("nmcli"));
    process.setArguments({QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("active,ssid"),
                          QStringLiteral("dev"), QStringLiteral("wifi")});
    // "yes"/"no" must not come translated.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    return ParseNmcliActiveSsid(RunCaptured(process, limitMs_));
#endif
}

QByteArray NetworkInterfacesStamp()
{
    QByteArray stamp;
    for (const QNetworkInterface &face : QNetworkInterface::allInterfaces()) {
        // Each interface adds "name:flags addr addr;", so joining, leaving, an up/down flag or a
        // new address changes the stamp.
        stamp += face.name().toUtf8() + ':' + QByteArray::number(int(face.flags()));
        for (const QNetworkAddressEntry &entry : face.addressEntries()) stamp += ' ' + entry.ip().toString().toLatin1();
        stamp += ';';
    }
    return stamp;
}

ChangeGatedWiFiSsidSource::ChangeGatedWiFiSsidSource(std::shared_ptr<IWiFiSsidSource> full, Stamp stamp,
                                                     const Clock &clock)
    : full_(std::move(full)), stamp_(std::move(stamp)), clock_(clock)
{
}

QString ChangeGatedWiFiSsidSource::GetCurrentWiFiSSID()
{
    // The lock is held across the whole query, so concurrent callers wait for one process instead
    // of each starting their own.
    QMutexLocker lock(&mutex_);
    // Without a stamp function the stamp is empty, which forces a fresh query on every call.
    const QByteArray stamp = stamp_ ? stamp_() : QByteArray();
    const qint64 now = clock_.MonotonicMs();
    // askedAt_ starts empty and askedMs_ at 0; e.g. with the same stamp, asked at 10000 and now
    // 40000, the elapsed 30000 reaches kSsidRefreshMs and the source is asked again.
    if (stamp.isEmpty() || stamp != askedAt_ || now - askedMs_ >= kSsidRefreshMs) {
        // Whatever the source answers, an empty name included, is kept and repeated until the next
        // query.
        answer_ = full_->GetCurrentWiFiSSID();
        askedAt_ = stamp;
        askedMs_ = now;
    }
    return answer_;
}

std::shared_ptr<IWiFiSsidSource> ConfiguredWiFiSsidSource(const QString &joinedNetwork)
{
    // An empty configured name means none was given, so the system is asked through the
    // change-gated cache.
    if (joinedNetwork.isEmpty())
        return std::make_shared<ChangeGatedWiFiSsidSource>(std::make_shared<SystemWiFiSsidSource>(),
                                                           NetworkInterfacesStamp, Clock::System());
    return std::make_shared<FixedWiFiSsidSource>(joinedNetwork);
}

}  // namespace vantorel
