#pragma once
// Small field helpers shared by the settings text readers and builders.
#include <QChar>
#include <QString>
#include <QStringView>

namespace vantorel::settings_text {

// The character at 1-based `pos`; no character outside the text.
inline QChar CharAt(QStringView t, qsizetype pos)
{
    return (pos >= 1 && pos <= t.size()) ? t[pos - 1] : QChar();
}

// Every "." turned into "," (the decimal separator the editors show).
inline QString Commas(QStringView s)
{
    QString r = s.toString();
    r.replace(QLatin1Char('.'), QLatin1Char(','));
    return r;
}

// "0" put in front until the text has at least n characters.
inline QString PadZeros(QString s, int n)
{
    while (s.size() < n) s.prepend(QLatin1Char('0'));
    return s;
}

// A whole number with at least n digits after its sign.
inline QString Digits(qint64 v, int n)
{
    const QString body = PadZeros(QString::number(v < 0 ? -v : v), n);
    return v < 0 ? QLatin1Char('-') + body : body;
}

inline QString Bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace vantorel::settings_text
