#pragma once
// The AI planner's configuration payload (packet type "01"): the fields the RDN tab edits, the
// relay-map section, the options section at its end, and the rules of the save that builds a
// new payload from the stored one.
#include <QString>
#include <QStringList>
#include <array>

namespace vantorel {

// Options section "444F01": the last 14 characters of a payload.
struct TOptionsSplit {
    QString Rest;
    QString Tail;  // empty when the payload ends without one
};
TOptionsSplit SplitOptionsTail(const QString &text);
QString AppendOptionsTail(const QString &text, int distribution, int distributionOperator);
struct TOptionsTail {
    int Distribution = 0;          // 0..2
    int DistributionOperator = 1;  // 1..6
};
TOptionsTail ReadOptionsTail(const QString &payload);

// The stored payload from offset 204 on, without its relay and sensor sections.
QString StripRelaySection(const QString &text);

}  // namespace vantorel
