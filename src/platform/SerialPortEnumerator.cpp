/*
 * Lists serial ports through QSerialPortInfo and wraps such listings. One wrapper repeats its last
 * listing until a cheap change stamp moves; another appends a fixed extra entry carrying the
 * controller's ids. The stamp is built either from the Windows registry key of serial ports or
 * from the modification times of two /dev folders.
 */
#include "platform/SerialPortEnumerator.h"

#include <QSerialPortInfo>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <sys/stat.h>
#endif

#include <algorithm>

namespace vantorel {

bool IsControllerPort(const TSerialPortEntry &entry)
{
    return entry.hasUsbIds && entry.vendorId == kControllerVendorId
           && entry.productId == kControllerProductId;
}

QList<TSerialPortEntry> QtSerialPortEnumerator::Ports()
{
    QList<TSerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        TSerialPortEntry entry;
#ifdef Q_OS_WIN
        // Windows opens a port by its short name (COM3), other systems by its device path.
        entry.name = info.portName();
#else
        entry.name = info.systemLocation();
#endif
        // Ids count only as a pair; a port reporting just one of them is treated as having none.
        entry.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        entry.vendorId = info.vendorIdentifier();
        entry.productId = info.productIdentifier();
        ports.append(entry);
    }
    // Shorter names come first, then alphabetical order: COM9 (4 characters) precedes COM10 (5).
    // stable_sort keeps equal names in the order they were listed.
    std::stable_sort(ports.begin(), ports.end(), [](const auto &a, const auto &b) {
        if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
        return a.name < b.name;
    });
    return ports;
}

QByteArray SerialPortsStamp()
{
#ifdef Q_OS_WIN
    const QSettings ports(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"), QSettings::NativeFormat);
    QByteArray stamp("ports:");
    for (const QString &key : ports.allKeys()) stamp += (key + u'=' + ports.value(key).toString() + u';').toUtf8();
    return stamp;
#else
    QByteArray stamp;
    for (const char *folder : {"/dev", "/dev/serial/by-id"}) {
        struct stat info {};
        if (::stat(folder, &info) != 0) {
            // A missing folder still adds a fixed marker, so its appearing later changes the
            // stamp.
            stamp += "-;";
            continue;
        }
#ifdef Q_OS_DARWIN
        const timespec &changed = info.st_mtimespec;
#else
        const timespec &changed = info.st_mtim;
#endif
        stamp += QByteArray::number(qint64(changed.tv_sec)) + '.' + QByteArray::number(qint64(changed.tv_nsec)) + ';';
    }
    return stamp;
#endif
}

QList<TSerialPortEntry> ChangeGatedPortEnumerator::Ports()
{
    const QByteArray stamp = stamp_ ? stamp_() : QByteArray();
    // An absent stamp function gives an empty stamp, which forces a fresh listing on every call.
    if (stamp.isEmpty() || stamp != listedAt_) {
        listed_ = full_->Ports();
        listedAt_ = stamp;
    }
    return listed_;
}

QList<TSerialPortEntry> ExtraPortEnumerator::Ports()
{
    QList<TSerialPortEntry> ports = system_->Ports();
    // Appended after the sorted system ports with the controller's ids, so IsControllerPort
    // accepts it.
    ports.append({extra_, true, kControllerVendorId, kControllerProductId});
    return ports;
}

}  // namespace vantorel
