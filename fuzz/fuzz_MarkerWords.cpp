// Tagged blocks sit in status and inverter texts; the marker and word count vary by caller.
#include "FuzzInput.h"
#include "common/DeviceTextFields.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    const int count = int(data[0] % 24) - 2;  // includes invalid counts
    const size_t markerLen = 1 + data[1] % 6;
    if (size < 2 + markerLen) return 0;
    const QString marker = fuzz::TextFrom(data + 2, markerLen, false);
    const QString text = fuzz::TextFrom(data + 2 + markerLen, size - 2 - markerLen, false);

    QVector<quint16> words{1, 2, 3};
    const bool ok = ParseMarkerWords(text, marker, count, words);
    if (!ok) return 0;
    FUZZ_CHECK(count >= 0 && words.size() == count);
    const qsizetype at = text.indexOf(marker);
    FUZZ_CHECK(at >= 0);
    FUZZ_CHECK(text.indexOf(marker, at + marker.size()) < 0);
    // The block read back is exactly what the writer would have produced.
    const QString block = BuildMarkerBlock(marker, words);
    FUZZ_CHECK(QStringView(text).mid(at, block.size()) == block);
    return 0;
}
