#pragma once
// The texts a controller puts into its vt_data row: the fixed-position status text (e_data)
// and the hexadecimal frames of the expansion board's BMS modules (bms2_data..bms5_data).
// Built from this simulator's own field tables, never with the program's decoders, so a test
// that compares the two checks both.
#include "SimModel.h"

#include <QString>
#include <QStringList>

namespace vantorel::sim {

enum class TFieldKind {
    Dec,     // decimal, zero-padded, "-" first when negative
    Tenths,  // a value in tenths written as a decimal number with one decimal, zero-padded
    Hex,     // four upper-case hexadecimal digits of the low 16 bits
};

struct TStatusField {
    int pos;  // 1-based character position
    int len;
    TFieldKind kind;
    int (*value)(const TSimReading &, int arg);
    int arg;
    const char *name;
};

// The fields of the status text, in position order.
const QList<TStatusField> &StatusFields();

// The status text for a reading. `unfit` (optional) receives the names of fields whose value
// did not fit and was clamped.
QString BuildStatusText(const TSimReading &reading, QStringList *unfit = nullptr);

// One expansion module as a frame text: 120 characters for a module with data, 14 for a
// status-only frame.
QString BuildExpansionFrame(const TExpansionModule &module);

// The text written for a field, exposed for the simulator's own checks.
QString FormatField(TFieldKind kind, int len, int value, bool *fits = nullptr);

}  // namespace vantorel::sim
