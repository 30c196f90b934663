#pragma once
// Readers and writers for the controller's fixed-position texts (status text, settings texts,
// tagged option blocks). Positions are 1-based; a field that reaches past the end of the text
// is shortened to what is there, possibly to nothing.
//
// Accepted forms, deliberately narrow so a garbled field falls back to its default instead of
// being half-read:
// - dec:  leading blanks, an optional "+" or "-" directly before the digits, then digits only
//         (no trailing blanks, no hexadecimal prefix).
// - real: like dec, with at most one "." or "," as the decimal mark; no exponent.
// - word: hexadecimal digits of either case, at most 8, the value cut to 16 bits.
#include <QString>
#include <QStringView>
#include <QVector>
#include <cstdint>

namespace vantorel {

// The field at 1-based `pos` of length `len`, shortened at the end of the text.
QStringView FieldAt(QStringView text, int pos, int len);

// A field holds no value when it is blank, "____", "NAKs" or contains "_" anywhere.
bool IsEmptyField(QStringView field);

// Strict readers of a field's own text (no empty-field rule); false when not of the form above.
bool ParseDecStrict(QStringView field, int &value);
bool ParseRealStrict(QStringView field, double &value);
bool ParseHexStrict(QStringView field, quint32 &value);

// Field kinds of the status and settings texts: the empty-field rule, then the strict reader,
// `def` (0 for word) when either fails.
int FieldDec(QStringView text, int pos, int len, int def);
quint16 FieldWord(QStringView text, int pos, int len);
double FieldReal(QStringView text, int pos, int len, double def);
// Four characters read as hexadecimal, no empty-field rule, 0 when not hexadecimal, signed.
qint16 FieldHex16(QStringView text, int pos);

// The integer cut to 16 bits and read as two's complement.
qint16 ToSigned16(qint64 value);

// A tagged block: `marker` occurring exactly once, then `count` words of four upper-case hex
// digits, then "_". False on any deviation; `words` is meaningful only on success.
bool ParseMarkerWords(QStringView text, QStringView marker, int count, QVector<quint16> &words);

// Four upper-case hexadecimal digits.
QString HexWord(quint16 value);
// A write block: the marker, each value as HexWord, then "_".
QString BuildMarkerBlock(const QString &marker, const QVector<quint16> &words);

}  // namespace vantorel
