#pragma once
// The name of the Wi-Fi network the computer is joined to. The operating system is asked
// through its command-line tool with a time limit; a query that does not answer counts as not
// joined.
#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace vantorel {

class Clock;

// What Windows answers when location access is off.
inline constexpr char kSsidLocalizationOff[] = "localization OFF";
inline constexpr char kConfigAccessPointSsid[] = "Vantorel_Config";

class IWiFiSsidSource {
public:
    virtual ~IWiFiSsidSource() = default;
    // Empty when not joined or unknown.
    virtual QString GetCurrentWiFiSSID() = 0;
};

class SystemWiFiSsidSource final : public IWiFiSsidSource {
public:
    explicit SystemWiFiSsidSource(int limitMs = 2000) : limitMs_(limitMs) {}
    QString GetCurrentWiFiSSID() override;

private:
    int limitMs_;
};

// Answers one name, given by the configuration (demo and tests).
class FixedWiFiSsidSource final : public IWiFiSsidSource {
public:
    explicit FixedWiFiSsidSource(QString ssid) : ssid_(std::move(ssid)) {}
    QString GetCurrentWiFiSSID() override { return ssid_; }

private:
    QString ssid_;
};

// What changes whenever the computer joins or leaves a network: each interface's name, flags and
// addresses. Costs microseconds, where asking the system for the network's name starts a process.
QByteArray NetworkInterfacesStamp();

// Asks `full` afresh only when the stamp changed since it last asked or its answer is older than
// kSsidRefreshMs, else gives that answer again. An empty stamp means "unknown": then every call
// asks. Safe to call from several threads.
class ChangeGatedWiFiSsidSource final : public IWiFiSsidSource {
public:
    // A change that the stamp could miss is still seen within this time.
    static constexpr qint64 kSsidRefreshMs = 30000;
    using Stamp = std::function<QByteArray()>;
    ChangeGatedWiFiSsidSource(std::shared_ptr<IWiFiSsidSource> full, Stamp stamp, const Clock &clock);
    QString GetCurrentWiFiSSID() override;

private:
    std::shared_ptr<IWiFiSsidSource> full_;
    Stamp stamp_;
    const Clock &clock_;
    QMutex mutex_;
    QByteArray askedAt_;
    qint64 askedMs_ = 0;
    QString answer_;
};

// The configured network when one is given (`device/joined_network`), else the system's answer,
// asked again only when the computer's networks changed.
std::shared_ptr<IWiFiSsidSource> ConfiguredWiFiSsidSource(const QString &joinedNetwork);

// Output of `nmcli -t -f active,ssid dev wifi`: the SSID of the line marked active.
QString ParseNmcliActiveSsid(const QString &output);
// Output of `netsh wlan show interfaces`.
QString ParseNetshSsid(const QString &output);

}  // namespace vantorel
