#pragma once
// One controller as the set-up functions meet it: on a pty (ping, identity, the Wi-Fi frames,
// the module type and the PIN change) and on a loopback access point (identity, the Wi-Fi
// frames, the network scan), with one identity for both. Frames that depend on what the user
// types are accepted once the test names them.
#include "support/FakeAccessPoint.h"
#include "support/PtySerialDevice.h"

#include "setup/DeviceIdentity.h"

namespace vantorel::test {

class FakeSetupController {
public:
    explicit FakeSetupController(const TWizardIdentity &identity = {4242, 7, 27, 3});

    PtySerialDevice &Usb() { return usb_; }
    FakeAccessPoint &AccessPoint() { return ap_; }

    // The 20-byte identity frame of either path.
    static QByteArray IdentityFrame(const TWizardIdentity &identity, bool accessPoint);
    void SetIdentity(const TWizardIdentity &identity);

    // The wizard's credentials, acknowledged on both paths.
    void AcceptWizardWifi(const QString &ssid, const QString &password);
    // The networks the scan lists: "NET2" answered with header and records.
    void AnswerScan(const QList<QPair<QString, int>> &networks);
    // The module's identification text over USB, in 34-byte frames.
    void AnswerModuleType(const QString &text);

private:
    PtySerialDevice usb_;
    FakeAccessPoint ap_;
};

}  // namespace vantorel::test
