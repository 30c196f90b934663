#pragma once
// The state of a drop-down list as the settings codecs see it: its items, the device code each
// item carries (lists of some brands are matched by code, not by position) and the selection.
// Kept as plain data so the codecs fill it and the options tab only copies it into its boxes.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

namespace vantorel {

// An item without a code has code -1.
struct TCodeItem {
    QString text;
    int code = -1;

    bool operator==(const TCodeItem &) const = default;
};

struct TChoiceList {
    QVector<TCodeItem> items;
    int index = -1;  // -1: nothing selected

    // Items without codes; an index that is not an item selects nothing.
    static TChoiceList Of(const QStringList &texts, int index = -1);
    // Items with the codes in order; items past the end of `codes` have none.
    static TChoiceList WithCodes(const QStringList &texts, const QVector<int> &codes,
                                 int index = -1);
    // Items without codes with `text` selected, appended first when it is missing; nothing
    // selected for an empty text. A list refilled this way keeps the value it showed: one the
    // new items lack stays in view rather than giving way to another that a save would send.
    static TChoiceList Picking(const QStringList &texts, const QString &text);

    QStringList Texts() const;
    bool HasSelection() const { return index >= 0 && index < items.size(); }
    QString SelectedText() const;  // empty when nothing is selected
    int SelectedItemCode() const;  // -1 when nothing is selected or the item has no code
    int IndexOf(QStringView text) const;
    int CodeAt(int i) const;

    // Selects `i` when it is an item, otherwise clears the selection.
    void SelectIndex(int i);
    void Add(const QString &text, int code = -1);
    // Selects the first item with exactly this text; clears the selection when there is none.
    bool SelectText(QStringView text);
    // Selects the item with this text, appending it first when it is missing.
    void SelectOrAdd(const QString &text);
    // Selects the first item carrying `code` without adding anything; no selection when none does.
    void SelectCodeOnly(int code);
    // Clears the selection, then selects the first item with `code`. When none has it and the
    // code is 0..9, an item "Code <n>" carrying it is appended and selected, so an unexpected
    // device value stays visible and is written back unchanged.
    void SelectItemByCode(int code);
    // Selects the first item with `code`; when none has it, an item "Code <n>" carrying it is
    // appended and selected. A negative code selects nothing.
    void SelectOrAddCode(int code);

    bool operator==(const TChoiceList &) const = default;
};

}  // namespace vantorel
