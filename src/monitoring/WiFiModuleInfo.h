#pragma once
// The Wi-Fi module's firmware version and flash size as the controller reports them.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace vantorel {

// The value when it is a plausible flash size (1..65535 MB), else 0.
int ValidFlashMB(qint64 value);
// The size after "_WFMB=", 0 when there is none or it is malformed.
int ParseFlashMB(QStringView text);
// "hi.mid.lo" from the three bytes of `packed`; older modules send the digits as characters.
QString WiFiVersionText(quint32 packed);
// The version with " (<n>MB)" appended when both are known.
QString WiFiVersionWithFlash(const QString &version, qint64 flashMB);

}  // namespace vantorel
