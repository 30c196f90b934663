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

void CompareWithSimulator(SimProcess &sim, const TBMSData &reading, const QString &login)
{
    // As it is now: the program reads on while this waits.
    const TBMSData r = reading;
    QVERIFY(r.IsValid);
    // The simulator prints its line once the server has answered its write, which may be after
    // the program read the text.
    std::optional<QJsonObject> line;
    QTRY_VERIFY2_WITH_TIMEOUT((line = SimLineForText(sim, r.ADATA)).has_value(),
                              "the decoded text is not one the simulator wrote", 10000);
    QCOMPARE(line->value("login").toString(), login);
    QCOMPARE(qRound(r.SOC * 10), qRound(line->value("soc").toDouble() * 10));
    QCOMPARE(r.PVPowerTotal, line->value("pvPower").toInt());
    QCOMPARE(qRound(r.CellMin * 1000), qRound(line->value("cellMin").toDouble() * 1000));
    QCOMPARE(qRound(r.Voltage * 100), qRound(line->value("bmsVoltage").toDouble() * 100));
    QCOMPARE(r.RSSI, line->value("rssi").toInt());
}

}  // namespace vantorel::test
