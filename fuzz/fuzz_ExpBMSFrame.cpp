// Expansion BMS frames come from the server database as hexadecimal texts.
#include "FuzzInput.h"
#include "common/DeviceTextFields.h"
#include "monitoring/ExpBMSCodec.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two leading bytes set the address the decoder must match and whether the rest is
    // hex-encoded; inputs shorter than that are skipped.
    if (size < 2) return 0;
    const int expected = int(data[0] % 8);
    const bool encode = data[1] & 1;
    data += 2;
    size -= 2;
    // Either raw characters, or the bytes themselves hex-encoded so the frame's content is
    // explored directly.
    QString text;
    QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    if (encode) text = QString::fromLatin1(raw.toHex().toUpper());
    else text = QString::fromLatin1(raw);

    TExpBMSFrame f;
    // A nonzero Cycles fails the later zero check unless every decode that returns true resets it.
    f.Cycles = 7;  // must be cleared
    const bool ok = DecodeExpBMSFrame(text, expected, f);
    if (!ok) return 0;
    FUZZ_CHECK(text.size() == 14 || text.size() == 120);
    // Expected addresses 0, 1, 6 or 7 must therefore be refused.
    FUZZ_CHECK(f.Address == expected && f.Address >= 2 && f.Address <= 5);
    FUZZ_CHECK(f.State >= 0 && f.State <= 4 && f.BmsType <= 12 && f.CellCount <= 16);
    // Any state other than data must come from a 14-character frame.
    if (f.State != ExpStateData) {
        FUZZ_CHECK(text.size() == 14 && f.Cycles == 0 && f.Cells[1] == 0);
        return 0;
    }
    FUZZ_CHECK(text.size() == 120 && f.DataAge < 120 && f.CellCount > 0 && f.BmsType > 0);
    // 120 hex characters give 60 bytes; fields are checked against the words read at byte offsets
    // 57, 39 and 51.
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    FUZZ_CHECK(bytes.size() == 60);
    FUZZ_CHECK(f.Cycles == ExpWordAt(bytes, 57));
    FUZZ_CHECK(f.BalanceBits == ExpWordAt(bytes, 39));
    FUZZ_CHECK(f.Current == float(ToSigned16(ExpWordAt(bytes, 51)) / 100.0));
    for (int j = 1; j <= 4; ++j) FUZZ_CHECK(f.Temperatures[j] >= -273.1f && f.Temperatures[j] < 6281);
    FUZZ_CHECK(quint8(bytes[59]) <= 3);
    return 0;
}
