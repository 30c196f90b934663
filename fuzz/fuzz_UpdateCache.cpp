// The update cache F0..F12 in the settings store: written by an earlier run (or by hand), read
// when the update window opens. Any values must apply; values the program wrote must apply back
// to what it wrote them from.
#include "FuzzInput.h"
#include "setup/UpdateCheck.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    const bool loggedIn = data[0] & 1;
    const int liveFirmwareVer = data[0] & 2 ? 0 : 611;
    const QStringList texts = fuzz::TextFrom(data + 1, size - 1, false).split(QLatin1Char('\n'));

    TFData cache;
    for (int i = 0; i <= kFDataLast; ++i) cache[size_t(i)] = texts.value(i);
    TCachedUpdateView view;
    ApplyFData(cache, loggedIn, liveFirmwareVer, view);
    FUZZ_CHECK(view.wifiFlashMB >= 0 && view.wifiFlashMB <= 65535);

    // A cache built from values goes back to them.
    TUpdateInfo info;
    info.newver = int(data[1]) << 8 | data[2];
    info.vername_tmp = texts.value(0);
    info.remotefile = texts.value(1);
    info.FUpdateNewFunctions = texts.value(2);
    for (int row = 0; row < 3; ++row) {
        info.FirmVNum[size_t(row)] = texts.value(3 + row);
        info.FirmVFile[size_t(row)] = texts.value(6 + row);
    }
    const QString wifi = texts.value(9);
    const int flash = data[3] * 64;
    const int firmware = 500 + data[2];
    TCachedUpdateView back;
    ApplyFData(EncodeFData(firmware, info, wifi, flash), false, 0, back);
    FUZZ_CHECK(back.firmwareVer == firmware && back.info.newver == info.newver);
    if (!info.vername_tmp.isEmpty()) FUZZ_CHECK(back.info.vername_tmp == info.vername_tmp);
    if (!info.remotefile.isEmpty()) FUZZ_CHECK(back.info.remotefile == info.remotefile);
    FUZZ_CHECK(back.info.FirmVNum == info.FirmVNum && back.info.FirmVFile == info.FirmVFile);
    FUZZ_CHECK(back.wifiFirmwareVersion == wifi && back.newFunctions == info.FUpdateNewFunctions);
    return 0;
}
