#include "settings/RecuperatorText.h"

namespace vantorel {

namespace {

QString Flag(bool on)
{
    return on ? QStringLiteral("1_") : QStringLiteral("0_");
}

}  // namespace

QString BuildHostCommandText(const TRecuperatorValues &v)
{
    QString t;
    t += QString::number(v.modeIndex + 1) + QLatin1Char('_');
    t += Flag(v.bypass);
    t += Flag(v.autoBypass);
    const QString heater = Flag(v.heaterIndex == 0);
    t += heater + heater;
    t += v.ozone ? QStringLiteral("1R") : QStringLiteral("0R");
    t += Flag(v.rel1) + Flag(v.rel2) + Flag(v.ssr1) + Flag(v.ssr2);
    t += v.summerTemp + QLatin1Char('_');
    t += v.backlight.left(3).rightJustified(3, QLatin1Char('0')) + QLatin1Char('_');
    t += QString::number(v.screenSaverIndex) + QLatin1Char('_');
    t += QString::number(v.defrostIndex) + QLatin1Char('_');
    t += QString::number(v.summerModeIndex) + QLatin1Char('G');
    bool ok = false;
    const int heaterTemp = v.heaterTemp.left(2).toInt(&ok);
    t += QString::number(ok ? qAbs(heaterTemp) : 0).rightJustified(2, QLatin1Char('0')) + QLatin1Char('_');
    t += QString::number(v.languageIndex) + QLatin1Char('_');
    return t;
}

QString SummerTempCaption(const QString &summerTemp, bool english)
{
    return english ? QStringLiteral("If More Than ") + summerTemp + QStringLiteral(" C")
                   : QStringLiteral("Jesli wiecej niz ") + summerTemp + QStringLiteral("C");
}

}  // namespace vantorel
