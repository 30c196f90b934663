#pragma once
// The per-account snapshot of the options tab's inverter controls and brand state: the state
// document (compact ASCII JSON), the fixed list of controls it may carry, and the per-login
// files in the documents folder.
#include "settings/BrandOptionBlocks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace vantorel {

enum class TOptionsControlKind { List, Edit, Check };

struct TOptionsControlState {
    QString name;
    TOptionsControlKind kind = TOptionsControlKind::Edit;
    QStringList items;    // list (not written for the protocol list, whose items are fixed)
    QVector<int> codes;   // device codes of a coded list's items (-1: none); empty when none has one
    int index = -1;       // list
    QString text;         // edit
    bool checked = false; // check box

    bool operator==(const TOptionsControlState &) const = default;
};

struct TInverterOptionsState {
    QVector<TOptionsControlState> controls;
    TBrandState brand;
    int srneModeCode = -1;  // selected codes of the SRNE lists (written only while SRNE is ready)
    int srnePriorityCode = -1;

    bool operator==(const TInverterOptionsState &) const = default;
};

// The controls a snapshot holds, in document order, with their kind. Nothing else is ever
// restored from a document.
struct TOptionsControlName {
    const char *name;
    TOptionsControlKind kind;
};
const QVector<TOptionsControlName> &InverterOptionsControls();
std::optional<TOptionsControlKind> InverterOptionsControlKind(const QString &name);

// Compact JSON with every character outside printable ASCII escaped.
QByteArray EncodeInverterOptions(const TInverterOptionsState &state);
// Nothing when the text is not a JSON object or a required member is missing. Elements naming
// a control outside the list, or of another kind than the list says, are dropped, as is
// "CheckBoxRDNInverterControl". The brand logins are left empty for the caller to set.
std::optional<TInverterOptionsState> DecodeInverterOptions(const QByteArray &json);

// <documents>/Vantorel_InverterOptions/<SHA-256 of the trimmed login>.json; empty without a
// documents folder or a login.
QString InverterOptionsFilePath(const QString &documentsDir, const QString &login);
// Written to a temporary file beside it and renamed over it, preceded by the UTF-8 byte order
// mark; false on any error.
bool WriteInverterOptionsFile(const QString &path, const QByteArray &json);
// The file's bytes without a byte order mark; nothing when it cannot be read.
std::optional<QByteArray> ReadInverterOptionsFile(const QString &path);

}  // namespace vantorel
