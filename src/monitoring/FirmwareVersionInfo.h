#pragma once
// Controller firmware version numbers. Below 1000 a number is major x 100 + minor (6.12 is 612);
// from 1000 on it is major x 1000 + minor (7.123 is 7123), for minors of three digits.
#include <QString>
#include <QStringView>
#include <cstdint>

namespace vantorel {

int VersionMajor(int number);
int VersionMinor(int number);
int ComposeVersion(int major, int minor);
// "major.minor", both without leading zeros.
QString VersionText(int number);
// "major.minor" with major 4..9 and a minor of one to three digits.
bool TryParseVersionText(QStringView text, int &number);
// The version from the 16-bit field (high byte major, low byte minor), replaced by the "_FW="
// text when that is well formed and agrees on the major: a byte cannot hold minors above 255.
int VersionFromDeviceText(QStringView text, quint16 raw16);
bool VersionAtLeast(int number, int major, int minor);

}  // namespace vantorel
