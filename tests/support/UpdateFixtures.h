#pragma once
// Small pieces the update and upload tests share: a valid Intel HEX image, a fixed network
// name, and whole-file reads and writes.
#include "platform/WiFiSsid.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantorel::test {

// `records` 16-byte data records from 0x08000000 and the end record, CR LF lines.
inline QByteArray HexImage(int records)
{
    auto line = [](int type, int address, const QByteArray &data) {
        QByteArray bytes;
        bytes += char(data.size());
        bytes += char(address >> 8);
        bytes += char(address & 0xFF);
        bytes += char(type);
        bytes += data;
        int sum = 0;
        for (char c : bytes) sum += quint8(c);
        bytes += char((256 - sum % 256) % 256);
        return ":" + bytes.toHex().toUpper() + "\r\n";
    };
    QByteArray text = line(4, 0, QByteArray::fromHex("0800"));
    for (int r = 0; r < records; ++r) text += line(0, r * 16, QByteArray(16, char(r)));
    return text + line(1, 0, {});
}

class FixedSsid final : public IWiFiSsidSource {
public:
    explicit FixedSsid(QString ssid) : ssid_(std::move(ssid)) {}
    QString GetCurrentWiFiSSID() override { return ssid_; }

private:
    QString ssid_;
};

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace vantorel::test
