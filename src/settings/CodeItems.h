#pragma once
// Lists whose items carry a device code (mode and priority choices of some inverters), kept as
// plain data so the codecs can fill them and the options tab only copies them into its boxes.
#include <QString>
#include <QStringList>
#include <QVector>

namespace vantorel {

// An item without a code has code -1.
struct TCodeItem {
    QString text;
    int code = -1;

    bool operator==(const TCodeItem &) const = default;
};

struct TItemList {
    QVector<TCodeItem> items;
    int selected = -1;  // -1: no selection

    bool operator==(const TItemList &) const = default;

    QStringList Texts() const;
    // Text of the selected item, empty when nothing is selected.
    QString SelectedText() const;
};

// Items without codes, in order.
TItemList PlainItems(const QStringList &texts, int selected = -1);

// Clears the selection, then selects the first item with `code`. When none has it and the code
// is 0..9, an item "Code <n>" carrying it is appended and selected, so an unexpected device value
// stays visible and is written back unchanged.
void SelectItemByCode(TItemList &list, int code);
// Code of the selected item; -1 when nothing is selected.
int SelectedItemCode(const TItemList &list);

// Selects the first item carrying `code` without adding anything; no selection when none does.
void SelectCodeOnly(TItemList &list, int code);
// Selects the item with exactly this text; appends it first when no item has it.
void SelectOrAddText(TItemList &list, const QString &text);

}  // namespace vantorel
