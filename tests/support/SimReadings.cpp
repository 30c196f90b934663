#include "support/SimReadings.h"

#include <QTest>

namespace vantorel::test {

std::optional<QJsonObject> SimLineForText(SimProcess &sim, const QString &eData)
{
    const QList<QJsonObject> lines = sim.linesWhere(QStringLiteral("eData"), eData);
    if (lines.isEmpty()) return std::nullopt;
    return lines.first();
}

QString ShownValue(const QJsonObject &line, const char *key, int decimals)
{
    return QString::number(line.value(QLatin1String(key)).toDouble(), 'f', decimals).replace('.', ',');
}

void CompareWithSimulator(SimProcess &sim, const TBMSData &r, const QString &login)
{
    QVERIFY(r.IsValid);
    const auto line = SimLineForText(sim, r.ADATA);
    QVERIFY2(line, "the decoded text is not one the simulator wrote");
    QCOMPARE(line->value("login").toString(), login);
    QCOMPARE(qRound(r.SOC * 10), qRound(line->value("soc").toDouble() * 10));
    QCOMPARE(r.PVPowerTotal, line->value("pvPower").toInt());
    QCOMPARE(qRound(r.CellMin * 1000), qRound(line->value("cellMin").toDouble() * 1000));
    QCOMPARE(qRound(r.Voltage * 100), qRound(line->value("bmsVoltage").toDouble() * 100));
    QCOMPARE(r.RSSI, line->value("rssi").toInt());
}

}  // namespace vantorel::test
