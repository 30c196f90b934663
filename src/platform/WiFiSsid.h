#pragma once
// The name of the Wi-Fi network the computer is joined to. The operating system is asked
// through its command-line tool with a time limit; a query that does not answer counts as not
// joined.
#include <QString>

#include <memory>

namespace vantorel {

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

// The configured network when one is given (`device/joined_network`), else the system's answer.
std::shared_ptr<IWiFiSsidSource> ConfiguredWiFiSsidSource(const QString &joinedNetwork);

// Output of `nmcli -t -f active,ssid dev wifi`: the SSID of the line marked active.
QString ParseNmcliActiveSsid(const QString &output);
// Output of `netsh wlan show interfaces`.
QString ParseNetshSsid(const QString &output);

}  // namespace vantorel
