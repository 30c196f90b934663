// Status texts come from the server database, written by controllers in the field.
#include "FuzzInput.h"
#include "monitoring/StatusFrame.h"
#include "setup/UpdateRules.h"

#include <algorithm>

using namespace vantorel;

// Byte 0 holds the flags, byte 1 the cell count, byte 2 the source, and the rest is the status
// text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    TStatusFrameSettings s;
    s.PhaseCount = flags & 0x01 ? 3 : 1;
    s.StringCount = flags & 0x02 ? 1 : 2;
    s.GeneratorEnabled = flags & 0x04;
    s.DeyeHighVoltage = flags & 0x08;
    // Bits 4 and 5 give 0..3, so the invalid account 0 is also reached.
    const int account = (flags >> 4) & 0x03;  // 0 is outside 1..3
    s.CellCount = int(data[1] % 20);  // also 0 and 17..19
    // The int8_t cast makes the byte signed, so % 6 yields -5..5: 0xFF gives -1.
    const int source = int(int8_t(data[2])) % 6;
    const QString text = fuzz::TextFrom(data + 3, size - 3, flags & 0x80);

    TBMSData rec;
    ParseStatusFrame(text, account, source, s, rec);

    // The expansion board's version on the update button: digits and points only.
    const QString x4 = X4VersionText(text);
    FUZZ_CHECK(x4 == QStringLiteral("?") || std::all_of(x4.begin(), x4.end(), [](QChar c) {
                   return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
               }));

    FUZZ_CHECK(rec.ADATA == text);
    FUZZ_CHECK(rec.NRGDataFrom == source);
    // A frame is rejected exactly when its text is blank or begins with "NAKs"; every other text
    // must parse as valid.
    const bool rejected = text.trimmed().isEmpty() || text.startsWith(u"NAKs");
    FUZZ_CHECK(rec.IsValid == !rejected);
    FUZZ_CHECK(rec.IsOnline == rec.IsValid);
    if (!rec.IsValid) return 0;
    // Even a set count of 0 or 17..19 must end up within 1..16.
    FUZZ_CHECK(rec.CellCount >= 1 && rec.CellCount <= 16);
    if (rec.HasBMSData) {
        FUZZ_CHECK(rec.CellMinNr >= 1 && rec.CellMinNr <= rec.CellCount);
        FUZZ_CHECK(rec.CellMaxNr >= 1 && rec.CellMaxNr <= rec.CellCount);
        // Cells are numbered from 1, and each one lies between the recorded minimum and maximum.
        for (int i = 1; i <= rec.CellCount; ++i) {
            FUZZ_CHECK(rec.CellVoltage[i] >= rec.CellMin);
            FUZZ_CHECK(rec.CellVoltage[i] <= rec.CellMax);
        }
        for (float t : {rec.Temperature1, rec.Temperature2, rec.Temperature3, rec.Temperature4})
            FUZZ_CHECK(t <= rec.TemperatureMax);
        FUZZ_CHECK(rec.Temperature4 == 0 || (rec.Temperature4 >= -30 && rec.Temperature4 <= 80));
    } else {
        // Without BMS data, these fields stay at zero.
        FUZZ_CHECK(rec.CellMinNr == 0 && rec.Voltage == 0 && rec.NRGTemp4 == 0);
    }
    // Slots past the cell count, up to 16, stay zero, so the array holds at least 17 entries.
    for (int i = rec.CellCount + 1; i <= 16; ++i) FUZZ_CHECK(rec.CellVoltage[i] == 0);
    FUZZ_CHECK(rec.WiFiFlashMB >= 0 && rec.WiFiFlashMB <= 65535);
    FUZZ_CHECK(rec.WiFiFirmwareVerText.isEmpty() || rec.WiFiFirmwareVerText.size() == 5);
    if (!rec.HasInvData && !rec.FoxDataValid) FUZZ_CHECK(rec.FoxMeterPower == 0);
    // The phase sum is checked only for accounts 1..3 set to three phases, and never for sources 2
    // and 4.
    const bool threePhase = account >= 1 && account <= 3 && s.PhaseCount == 3;
    if (threePhase && rec.HasInvData && source != 2 && source != 4) {
        // A total and L1 that are both zero count as off and skip the sum check.
        const bool solaxOff = rec.OutputPowerTotal == 0 && rec.OutputPowerL1 == 0;
        FUZZ_CHECK(solaxOff
                   || rec.OutputPowerTotal == rec.OutputPowerL1 + rec.OutputPowerL2 + rec.OutputPowerL3);
    }
    FUZZ_CHECK(rec.NRG_Total_IN == rec.PVPowerTotal);

    // A reused record must come out the same as a fresh one.
    TBMSData again = rec;
    // Parsing into a copy of a filled record must give the same record, so nothing left over from
    // the earlier parse may leak into the result.
    ParseStatusFrame(text, account, source, s, again);
    FUZZ_CHECK(again == rec);
    return 0;
}
