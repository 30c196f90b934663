#include "charts/RDNConfig.h"

#include "charts/PlanPackets.h"

namespace vantorel {

namespace {

const QString OptionsMarker = QStringLiteral("444F01");
const QString RelayMarker = QStringLiteral("524D01");
const QString SensorMarker = QStringLiteral("435701");
constexpr int OptionsLength = 14;

}  // namespace

TOptionsSplit SplitOptionsTail(const QString &text)
{
    if (text.size() >= OptionsLength
        && QStringView(text).right(OptionsLength).startsWith(OptionsMarker, Qt::CaseInsensitive)) {
        return {text.left(text.size() - OptionsLength), text.right(OptionsLength)};
    }
    return {text, QString()};
}

QString AppendOptionsTail(const QString &text, int distribution, int distributionOperator)
{
    return SplitOptionsTail(text).Rest + OptionsMarker
           + HexWordClamped(qBound(0, distribution, 2), 1)
           + HexWordClamped(qBound(1, distributionOperator, 6), 1);
}

TOptionsTail ReadOptionsTail(const QString &payload)
{
    const QString tail = SplitOptionsTail(payload).Tail;
    TOptionsTail t;
    if (tail.isEmpty()) return t;
    t.Distribution = qBound(0, HexWordAt(tail, 6), 2);
    t.DistributionOperator = qBound(1, HexWordAt(tail, 10), 6);
    return t;
}

QString StripRelaySection(const QString &text)
{
    QString rest = text;
    if (rest.size() > 21 && rest.startsWith(RelayMarker, Qt::CaseInsensitive)) {
        rest.remove(0, 22);
        if (rest.startsWith(QStringLiteral("00")) || rest.startsWith(QStringLiteral("01"))) rest.remove(0, 2);
        if (rest.size() > 7 && rest.startsWith(SensorMarker, Qt::CaseInsensitive)) rest.remove(0, 8);
    }
    return rest;
}

}  // namespace vantorel
