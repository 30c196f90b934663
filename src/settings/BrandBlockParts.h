#pragma once
// Pieces shared by the brand block readers and builders; not for use outside them.
#include "settings/BrandOptionBlocks.h"
#include "settings/InverterTextFields.h"

#include <QVector>
#include <optional>
#include <span>

namespace vantorel::brand {

// An integer typed in a control; `def` when the text is not one.
qint64 IntOr(QStringView text, qint64 def = -1);

// Logins are compared trimmed on both sides.
bool LoginMatches(const QString &stored, const QString &optionsLogin);
// Edit_Inv_Addr and the port choice still match the address and port words of the read block.
bool AddressMatches(const TBrandTabValues &values, int addrWord, int portWord);
bool AddressMatches(const QString &invAddrText, int portIndex, int addrWord, int portWord);

// Tenths shown with one decimal ("54,0").
QString TenthsText(qint64 tenths);
// Tenths shown in the shortest form ("54", "54,5").
QString ShortTenthsText(qint64 tenths);

// Whole numbers from..to in steps of `step`, as texts.
QStringList IntRangeTexts(int from, int to, int step = 1);
// Tenths from..to (in tenths) in steps of one tenth, with one decimal.
QStringList TenthsRangeTexts(int fromTenths, int toTenths);

// The block after the first occurrence of `marker`: `count` words of four hexadecimal digits
// (upper case only unless `anyCase`). The character after the words must exist, and must be "_"
// when `needUnderscore`. Nothing on any deviation.
std::optional<QVector<quint16>> WordsAtFirst(QStringView data, QStringView marker, int count,
                                             bool anyCase, bool needUnderscore);

struct TWordRange {
    int min;
    int max;
};
// The block after `marker` (ParseMarkerWords, one word per range) when every word lies within
// its range; nothing otherwise.
std::optional<QVector<quint16>> RangedMarkerWords(QStringView data, QStringView marker,
                                                  std::span<const TWordRange> ranges);

// A write block from values the builder has already checked to lie in 0..65535.
QString WriteBlock(const QString &marker, const QVector<qint64> &values);

// Why a builder gives no block, said where the caller asks for it: the field named, with what it
// may hold. Each answer is the builder's empty text.
class TRefusal {
public:
    explicit TRefusal(TBiText *out) : out_(out) {}

    QString Because(const TBiText &why);
    // A value outside from..to; `decimals` as the page shows it, `unit` after the range.
    QString Range(const TBiText &field, double from, double to, int decimals, const char *unit);
    QString Choose(const TBiText &field);
    // Edit_Inv_Addr or the port choice no longer match what the block was read for.
    QString Address(int addrWord, int portWord);
    // The brand's block was not read for the account shown.
    QString Unread(const char *brand);

private:
    TBiText *out_;
};

}  // namespace vantorel::brand
