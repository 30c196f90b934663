/*
 * Turns the options tab's inverter controls and brand state into a compact JSON document, reads
 * such a document back, and keeps one copy per login in a file. EncodeInverterOptions builds the
 * text by hand through TJsonWriter and JsonString, so all of it stays ASCII. DecodeInverterOptions
 * parses with QJsonDocument and keeps only the controls that InverterOptionsControls names, taking
 * each control's kind from that list. It gives nothing when a required member is missing. The file
 * helpers derive the file name from the login, and they add or strip a UTF-8 byte order mark
 * around the JSON.
 */
#include "settings/InverterOptionsSnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vantorel {

namespace {

using K = TOptionsControlKind;

// The protocol list's items are fixed, so its element carries only the index, both when written
// and when read back.
const QString ProtocolList = QStringLiteral("ComboINVProtocol");

QByteArray JsonString(const QString &text)
{
    QByteArray out;
    // A list of thousands of items is one text of tens of kilobytes: room for it at once.
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (u < 32 || u > 127) out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
            else out += char(u);
        }
    }
    return out + '"';
}

// Writes one object's members in call order, with a comma before every member but the first. A
// QByteArray value is written raw, so a caller must pass text that is already valid JSON, such as
// the controls array or the codes array.
class TJsonWriter {
public:
    void Member(const char *name, const QByteArray &value)
    {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += JsonString(QString::fromLatin1(name)) + ':' + value;
    }
    void Member(const char *name, bool value) { Member(name, QByteArray(value ? "true" : "false")); }
    void Member(const char *name, int value) { Member(name, QByteArray::number(value)); }
    void Member(const char *name, const QString &value) { Member(name, JsonString(value)); }
    // Each word of a fixed-size array becomes its own member, named prefix plus index: the prefix
    // "j" gives "j0", "j1" and so on. ReadWords reads back the same names.
    template <typename Words>
    void Numbered(const char *prefix, const Words &words)
    {
        for (size_t i = 0; i < words.size(); ++i) {
            const QByteArray name = QByteArray(prefix) + QByteArray::number(qulonglong(i));
            Member(name.constData(), int(words[i]));
        }
    }
    QByteArray Object() const { return '{' + out_ + '}'; }

private:
    QByteArray out_;
    bool first_ = true;
};

// Items are joined with CRLF and end with a trailing CRLF, so ["A","B"] goes out as "A\r\nB\r\n".
// An empty list goes out as "".
QByteArray EncodeControl(const TOptionsControlState &c)
{
    TJsonWriter w;
    w.Member("name", c.name);
    switch (c.kind) {
    case K::List:
        if (c.name != ProtocolList) {
            w.Member("items", c.items.isEmpty() ? QString() : c.items.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
            // The member is left out when no item has a code, which the decoder reads back as an
            // empty codes vector.
            if (!c.codes.isEmpty()) {
                QByteArray codes("[");
                for (int i = 0; i < c.codes.size(); ++i) codes += (i ? "," : "") + QByteArray::number(c.codes[i]);
                w.Member("codes", codes + ']');
            }
        }
        w.Member("index", c.index);
        break;
    case K::Edit: w.Member("text", c.text); break;
    case K::Check: w.Member("checked", c.checked); break;
    }
    return w.Object();
}

// Reading with the required members of the document: a missing one throws.
struct TMissing {};

// Throwing lets DecodeInverterOptions stop at the first absent member, at any depth, and return
// nothing. A member that is present but null still counts as present.
QJsonValue Required(const QJsonObject &o, const QString &name)
{
    const QJsonValue v = o.value(name);
    if (v.isUndefined()) throw TMissing{};
    return v;
}

// When `required` is set, a missing word aborts the decode. Otherwise a missing word, or a value
// that is not an integer, reads as 0.
template <typename Words>
void ReadWords(const QJsonObject &o, const char *prefix, Words &words, bool required)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const QString name = QString::fromLatin1(prefix) + QString::number(qulonglong(i));
        const QJsonValue v = required ? Required(o, name) : o.value(name);
        words[i] = typename Words::value_type(v.toInteger(0));
    }
}

}  // namespace

// This list is both the set of controls a document may restore and the table of their kinds. The
// lookup searches it linearly.
const QVector<TOptionsControlName> &InverterOptionsControls()
{
    static const QVector<TOptionsControlName> controls{
        {"ComboMode", K::List},
        {"ComboPriority", K::List},
        {"EditChargeVoltage", K::Edit},
        {"EditFloatVoltage", K::Edit},
        {"EditCutOFF", K::Edit},
        {"ComboMaxChargingCurrent", K::List},
        {"ComboMaxUtilityChargingCurrent", K::List},
        {"CheckBoxInverter", K::Check},
        {"ComboLowReturn", K::List},
        {"ComboFullReturn", K::List},
        {"EditIFBAT", K::Edit},
        {"ComboMaxChargingCurrentIFBAT", K::List},
        {"ComboMaxUtilityChargingCurrentTaryfa1", K::List},
        {"CheckBoxTaryfa1", K::Check},
        {"CheckBoxTaryfa2", K::Check},
        {"ComboMaxUtilityChargingCurrentTaryfa2", K::List},
        {"CheckBoxIFBAT", K::Check},
        {"ComboCharge1ON", K::List},
        {"ComboCharge1OFF", K::List},
        {"ComboCharge2ON", K::List},
        {"ComboCharge2OFF", K::List},
        {"Combo_INV_Voltage", K::List},
        {"ComboINVProtocol", K::List},
        {"ComboStringCount", K::List},
        {"CheckBoxPUA", K::Check},
        {"ComboPhaseCount", K::List},
        {"Edit_Inv_Addr", K::Edit},
        {"ComboINV0_232_1_485", K::List},
        {"CheckBoxGenEnabled", K::Check},
        {"ComboT1BuySOC", K::List},
        {"CheckBoxT1BuySOC", K::Check},
        {"CheckBoxT1Sell", K::Check},
        {"CheckBoxT1SellSOC", K::Check},
        {"ComboT1SellFrom", K::List},
        {"ComboT1SellSOC", K::List},
        {"ComboT1SellTo", K::List},
        {"CheckBoxT1BuyPrice", K::Check},
        {"EditT1BuyPrice", K::Edit},
        {"CheckBoxT1SellPrice", K::Check},
        {"EditT1SellPrice", K::Edit},
        {"ComboT1SellCurrent", K::List},
        {"CheckBoxT2BuySOC", K::Check},
        {"CheckBoxT2BuyPrice", K::Check},
        {"CheckBoxT2Sell", K::Check},
        {"CheckBoxT2SellSOC", K::Check},
        {"CheckBoxT2SellPrice", K::Check},
        {"EditT2BuyPrice", K::Edit},
        {"ComboT2BuySOC", K::List},
        {"ComboT2SellFrom", K::List},
        {"ComboT2SellTo", K::List},
        {"EditT2SellPrice", K::Edit},
        {"ComboT2SellSOC", K::List},
        {"ComboT2SellCurrent", K::List},
        {"CheckBoxSOCfromInv", K::Check},
    };
    return controls;
}

// Nothing is returned for an unknown name, and the decoder then skips that element instead of
// failing.
std::optional<TOptionsControlKind> InverterOptionsControlKind(const QString &name)
{
    for (const TOptionsControlName &c : InverterOptionsControls()) {
        if (name == QLatin1String(c.name)) return c.kind;
    }
    return std::nullopt;
}

// Controls keep the order of state.controls. The SRNE codes are written only while SRNE is ready;
// otherwise they are absent and decode to -1.
QByteArray EncodeInverterOptions(const TInverterOptionsState &state)
{
    QByteArray controls("[");
    for (int i = 0; i < state.controls.size(); ++i) controls += (i ? "," : "") + EncodeControl(state.controls[i]);
    controls += ']';

    const TBrandState &b = state.brand;
    TJsonWriter w;
    w.Member("controls", controls);
    w.Member("deyeHvReady", b.FDeyeHvReady);
    w.Numbered("dh", b.FDeyeHvConfig);
    w.Member("felicityReady", b.FFelicityReady);
    w.Numbered("fl", b.FFelicityConfig);
    w.Member("jsdReady", b.FJsdReady);
    w.Member("foxReady", b.FFoxConfigReady);
    w.Member("neoProtocol", b.FNeoProtocol);
    w.Member("neoReady", b.FNeoReady);
    w.Numbered("sn", b.FNeoConfig);
    w.Member("hoymReady", b.FHoymConfigReady);
    w.Member("srneReady", b.FSrneReady);
    if (b.FSrneReady) {
        w.Member("srneModeCode", state.srneModeCode);
        w.Member("srnePriorityCode", state.srnePriorityCode);
    }
    w.Numbered("j", b.FJsdConfig);
    w.Numbered("f", b.FFoxConfig);
    return w.Object();
}

std::optional<TInverterOptionsState> DecodeInverterOptions(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    TInverterOptionsState s;
    try {
        // A "controls" member that is not an array counts as present but yields no elements.
        for (const QJsonValue element : Required(o, QStringLiteral("controls")).toArray()) {
            const QJsonObject e = element.toObject();
            TOptionsControlState c;
            c.name = Required(e, QStringLiteral("name")).toString();
            const std::optional<K> kind = InverterOptionsControlKind(c.name);
            // An unlisted name, such as "CheckBoxRDNInverterControl", drops only its own element.
            if (!kind) continue;
            c.kind = *kind;
            switch (c.kind) {
            case K::List:
                if (c.name != ProtocolList) {
                    c.items = Required(e, QStringLiteral("items")).toString().split(QStringLiteral("\r\n"));
                    // Splitting "A\r\nB\r\n" gives {"A","B",""}, and the empty last piece is
                    // removed. "" splits into one empty piece, so an empty list decodes with no
                    // items.
                    if (!c.items.isEmpty() && c.items.last().isEmpty()) c.items.removeLast();
                    // A code that is not an integer becomes -1. If any codes were read, the vector
                    // is padded with -1 or cut to the item count: three items with codes [5] give
                    // [5,-1,-1].
                    for (const QJsonValue code : e.value(QStringLiteral("codes")).toArray()) c.codes << code.toInt(-1);
                    c.codes.resize(c.codes.isEmpty() ? 0 : c.items.size(), -1);
                }
                c.index = Required(e, QStringLiteral("index")).toInt(-1);
                break;
            case K::Edit: c.text = Required(e, QStringLiteral("text")).toString(); break;
            case K::Check: c.checked = Required(e, QStringLiteral("checked")).toBool(); break;
            }
            s.controls << c;
        }
        TBrandState &b = s.brand;
        // A member read with value() may be absent: it then gives false, -1 or zero words. Only
        // jsdReady, foxReady, hoymReady and the j and f words are required.
        b.FDeyeHvReady = o.value(QStringLiteral("deyeHvReady")).toBool(false);
        ReadWords(o, "dh", b.FDeyeHvConfig, false);
        b.FFelicityReady = o.value(QStringLiteral("felicityReady")).toBool(false);
        ReadWords(o, "fl", b.FFelicityConfig, false);
        b.FJsdReady = Required(o, QStringLiteral("jsdReady")).toBool();
        b.FFoxConfigReady = Required(o, QStringLiteral("foxReady")).toBool();
        b.FNeoProtocol = o.value(QStringLiteral("neoProtocol")).toInt(-1);
        b.FNeoReady = o.value(QStringLiteral("neoReady")).toBool(false);
        ReadWords(o, "sn", b.FNeoConfig, false);
        b.FHoymConfigReady = Required(o, QStringLiteral("hoymReady")).toBool();
        b.FSrneReady = o.value(QStringLiteral("srneReady")).toBool(false);
        s.srneModeCode = o.value(QStringLiteral("srneModeCode")).toInt(-1);
        s.srnePriorityCode = o.value(QStringLiteral("srnePriorityCode")).toInt(-1);
        ReadWords(o, "j", b.FJsdConfig, true);
        ReadWords(o, "f", b.FFoxConfig, true);
    } catch (const TMissing &) {
        return std::nullopt;
    }
    return s;
}

// Because the login is trimmed before it is hashed, " user " and "user" name the same file. The
// hex digest keeps the login's own text out of the file name.
QString InverterOptionsFilePath(const QString &documentsDir, const QString &login)
{
    const QString trimmed = login.trimmed();
    if (documentsDir.isEmpty() || trimmed.isEmpty()) return {};
    const QByteArray hash = QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(documentsDir).filePath(QStringLiteral("Vantorel_InverterOptions/") + QString::fromLatin1(hash)
                                       + QStringLiteral(".json"));
}

bool WriteInverterOptionsFile(const QString &path, const QByteArray &json)
{
    // mkpath creates the Vantorel_InverterOptions folder when it is missing.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // previous file in place. Errors from the writes surface as a false commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write("\xEF\xBB\xBF");
    file.write(json);
    return file.commit();
}

// Only a leading byte order mark is removed. The bytes are not otherwise checked;
// DecodeInverterOptions judges them.
std::optional<QByteArray> ReadInverterOptionsFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return bytes;
}

}  // namespace vantorel
