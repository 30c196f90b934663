// Texts of the server's version table: the files to fetch from the update server, named by
// their server paths, and the version digits shown beside them. A path names the local file the
// download replaces, so whatever it holds, that file must lie in the download folder.
#include "FuzzInput.h"
#include "setup/UpdateCheck.h"
#include "setup/UpdateRules.h"

#include <QDir>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const QStringList texts = fuzz::TextFrom(data + 1, size - 1, data[0] & 1).split(QLatin1Char('\n'));
    const QString path = texts.value(0);
    QString name = QStringLiteral("left over");
    if (LocalFileName(path, name)) {
        FUZZ_CHECK(!name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral(".."));
        FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        const QString folder = QStringLiteral("/tmp/vantorel-downloads");
        FUZZ_CHECK(QDir(folder).filePath(name) == folder + QLatin1Char('/') + name);
    } else {
        FUZZ_CHECK(name.isEmpty());
    }

    const QString digits = texts.value(1);
    const QString shown = GridVersionText(digits);
    FUZZ_CHECK(GridVersionKnown(digits) ? shown == digits.left(1) + QLatin1Char('.') + digits.mid(1)
                                        : shown == QStringLiteral("0"));
    const QString wifi = texts.value(2);
    const TEspChoice esp = EspChoice(digits, wifi);
    if (esp.enable) FUZZ_CHECK(digits.size() > 1 && wifi != QStringLiteral("0.0.0"));
    return 0;
}
