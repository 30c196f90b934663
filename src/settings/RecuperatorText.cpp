/*
 * Turns the recuperator tab's values into the controller's settings text, and gives the tab its
 * bilingual caption and save status lines. BuildHostCommandText appends its fields in a fixed
 * order, so moving or dropping one shifts every later field. The end-text functions map a save
 * outcome to Polish and English words.
 */
#include "settings/RecuperatorText.h"

namespace vantorel {

namespace {

QString Flag(bool on)
{
    // Each flag carries its own "_" closer, so callers append it without a separator.
    return on ? QStringLiteral("1_") : QStringLiteral("0_");
}

}  // namespace

QString BuildHostCommandText(const TRecuperatorValues &v)
{
    QString t;
    // The combo index is zero-based but the field counts from one: index 0 goes out as "1".
    t += QString::number(v.modeIndex + 1) + QLatin1Char('_');
    t += Flag(v.bypass);
    t += Flag(v.autoBypass);
    // The heater is on only for item 0, and its flag is written into two consecutive fields with
    // the same value.
    const QString heater = Flag(v.heaterIndex == 0);
    t += heater + heater;
    t += v.ozone ? QStringLiteral("1R") : QStringLiteral("0R");
    t += Flag(v.rel1) + Flag(v.rel2) + Flag(v.ssr1) + Flag(v.ssr2);
    t += v.summerTemp + QLatin1Char('_');
    // The backlight is cut to three characters and zero-padded on the left: "75" becomes "075",
    // "1000" becomes "100", and empty becomes "000".
    t += v.backlight.left(3).rightJustified(3, QLatin1Char('0')) + QLatin1Char('_');
    t += QString::number(v.screenSaverIndex) + QLatin1Char('_');
    t += QString::number(v.defrostIndex) + QLatin1Char('_');
    t += QString::number(v.summerModeIndex) + QLatin1Char('G');
    bool ok = false;
    // Only the first two characters are read. "-5" gives -5 and goes out as "05", "7" goes out as
    // "07", and text that is not a number goes out as "00".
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

TBiText HostWriteEndText(THostSaveEnd end)
{
    switch (end) {
    case THostSaveEnd::Confirmed: return {QStringLiteral("Wykonano."), QStringLiteral("Done.")};
    case THostSaveEnd::NotConfirmed:
        return {QStringLiteral("Nie potwierdzono zapisu. Sprawdz polaczenie i stan urzadzenia."),
                QStringLiteral("Write not confirmed. Check the connection and device state.")};
    case THostSaveEnd::MayBeWritten:
        return {QStringLiteral("Połączenie przerwane po wysłaniu zapisu; sterownik może jeszcze zastosować parametry."),
                QStringLiteral("The connection was lost after the write was sent; the controller may still apply "
                               "the parameters.")};
    // NotWritten leaves the switch to reach the failure text below, as does any value not listed.
    case THostSaveEnd::NotWritten: break;
    }
    return {QStringLiteral("Nie zapisano parametrów. Sprawdź połączenie i spróbuj ponownie."),
            QStringLiteral("Parameters not written. Check the connection and try again.")};
}

TBiText FilterResetEndText(THostSaveEnd end, const QString &error)
{
    switch (end) {
    case THostSaveEnd::Confirmed: return TBiText::Same(QStringLiteral("Wykonano."));
    case THostSaveEnd::NotConfirmed:
        return {QStringLiteral("Reset filtrów wysłany; sterownik go nie potwierdził."),
                QStringLiteral("Filter reset sent; the controller has not confirmed it.")};
    case THostSaveEnd::MayBeWritten:
        return {QStringLiteral("Połączenie przerwane po wysłaniu resetu filtrów; sterownik może go jeszcze wykonać."),
                QStringLiteral("The connection was lost after the filter reset was sent; the controller may still "
                               "carry it out.")};
    case THostSaveEnd::NotWritten: break;
    }
    // The save's error is appended unchanged to both languages; an empty error leaves the text
    // ending at the colon.
    return {QStringLiteral("Reset filtrów nieudany: ") + error, QStringLiteral("Filter reset failed: ") + error};
}

}  // namespace vantorel
