// The controller's answer to the login ping: only a JSON object whose "ok" is 1 lets a login on.
#include "monitoring/PinFormLogin.h"
#include "FuzzInput.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool accepted = PingReplyAccepted(200, body);
    FUZZ_CHECK(!PingReplyAccepted(500, body));
    if (accepted) {
        const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8());
        FUZZ_CHECK(doc.isObject());
        FUZZ_CHECK(doc.object().value(QStringLiteral("ok")).toDouble() == 1.0);
    }
    return 0;
}
