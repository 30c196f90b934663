#pragma once
// The state of a drop-down list as the settings codecs see it: its items, the device code each
// item carries (lists of some brands are matched by code, not by position) and the selection.
#include <QString>
#include <QStringList>
#include <QVector>

namespace vantorel {

struct TChoiceList {
    QStringList items;
    QVector<int> codes;  // parallel to items; -1 for an item without a code; empty when none has
    int index = -1;      // -1: nothing selected

    static TChoiceList Of(const QStringList &items, int index = -1);
    static TChoiceList WithCodes(const QStringList &items, const QVector<int> &codes,
                                 int index = -1);

    bool HasSelection() const { return index >= 0 && index < items.size(); }
    QString SelectedText() const;  // empty when nothing is selected
    int SelectedCode() const;      // -1 when nothing is selected or the item has no code
    int IndexOf(QStringView text) const;
    int CodeAt(int i) const;

    // Selects `i` when it is an item, otherwise clears the selection.
    void SelectIndex(int i);
    void Add(const QString &text, int code = -1);
    // Selects the first item with exactly this text; clears the selection when there is none.
    bool SelectText(QStringView text);
    // Selects the item with this text, appending it first when it is missing.
    void SelectOrAdd(const QString &text);
    // Clears the selection, selects the first item with this code; when none has it and the code
    // is 0..9 an item "Code <n>" carrying it is appended and selected.
    void SelectItemByCode(int code);

    bool operator==(const TChoiceList &) const = default;
};

}  // namespace vantorel
