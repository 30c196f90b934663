// Texts of the server's version table and of the update file server: the files to fetch, named by
// their server paths, the version digits shown beside them, and the sizes the server states for
// a file beside what arrives. A path names the local file the download replaces, so whatever it
// holds (NUL, line ends, any control character), that file must lie in the download folder under
// a name the system reads whole.
#include "FuzzInput.h"
#include "platform/FtpClient.h"
#include "setup/UpdateCheck.h"
#include "setup/UpdateRules.h"

#include <QDir>
#include <algorithm>

using namespace vantorel;

namespace {

bool HasControl(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const QStringList texts = fuzz::TextFrom(data + 1, size - 1, data[0] & 1).split(QLatin1Char('\n'));
    const QString path = texts.value(0);
    QString name = QStringLiteral("left over");
    if (LocalFileName(path, name)) {
        FUZZ_CHECK(!name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral(".."));
        FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        FUZZ_CHECK(!HasControl(path));
        const QString folder = QStringLiteral("/tmp/vantorel-downloads");
        FUZZ_CHECK(QDir(folder).filePath(name) == folder + QLatin1Char('/') + name);
    } else {
        FUZZ_CHECK(name.isEmpty());
    }
    const QString folder = fuzz::ScratchFolder();
    const QString local = DownloadPath(folder, path);
    FUZZ_CHECK(local.isEmpty() == name.isEmpty());
    if (!local.isEmpty()) FUZZ_CHECK(local == folder + QLatin1Char('/') + name && !HasControl(local));
    FUZZ_CHECK(!RefusedNameText(path).contains(QChar(u'\0')));

    const QString digits = texts.value(1);
    const QString shown = GridVersionText(digits);
    FUZZ_CHECK(GridVersionKnown(digits) ? shown == digits.left(1) + QLatin1Char('.') + digits.mid(1)
                                        : shown == QStringLiteral("0"));
    if (FirmwareRowOffered(digits, path)) FUZZ_CHECK(GridVersionKnown(digits) && !local.isEmpty());
    // The Wi-Fi module's row: its cell as the grid shows it, chosen against the module's version.
    const TBiText cell = WiFiModuleCellText(digits);
    FUZZ_CHECK(cell.pl.isEmpty() == !WiFiModuleRowOffered(digits) && cell.en.isEmpty() == cell.pl.isEmpty());
    const QString wifi = texts.value(2);
    const TEspChoice esp = EspChoice(cell, wifi);
    if (esp.enable) FUZZ_CHECK(WiFiModuleRowOffered(digits) && wifi != QStringLiteral("0.0.0"));
    FUZZ_CHECK(esp.text.pl.isEmpty() == esp.text.en.isEmpty());

    // The reply opening a transfer, and the sizes stated against what arrived.
    const QByteArray reply = texts.value(3).toLatin1();
    const std::optional<qint64> told = StatedSizeInReply(reply);
    if (told) {
        FUZZ_CHECK(*told >= 0 && (reply.startsWith("150 ") || reply.startsWith("125 ")));
        FUZZ_CHECK(reply.contains(" bytes") && reply.contains('('));
    }
    const qint64 received = texts.value(4).size();
    const qint64 announced = qint64(texts.value(5).size()) - 1;  // -1: not stated
    const bool agree = (!told || *told == received) && (announced < 0 || announced == received);
    FUZZ_CHECK(SizeDisagreement(received, {announced, told.value_or(-1)}).isEmpty() == agree);
    return 0;
}
