/*
 * Free functions over `TItemList` that build plain lists and move the selection by code or by
 * text. A missing value is either left unselected or appended as a new item and then selected.
 * `selected` is -1 or a valid position after every function here.
 */
#include "settings/CodeItems.h"

namespace vantorel {

QStringList TItemList::Texts() const
{
    QStringList out;
    out.reserve(items.size());
    for (const TCodeItem &item : items) out << item.text;
    return out;
}

QString TItemList::SelectedText() const
{
    if (selected < 0 || selected >= items.size()) return {};
    return items[selected].text;
}

TItemList PlainItems(const QStringList &texts, int selected)
{
    TItemList list;
    list.items.reserve(texts.size());
    for (const QString &t : texts) list.items.push_back({t, -1});
    // An out-of-range `selected`, such as 5 for three texts, becomes -1 rather than pointing past
    // the items.
    list.selected = (selected >= 0 && selected < list.items.size()) ? selected : -1;
    return list;
}

void SelectCodeOnly(TItemList &list, int code)
{
    list.selected = -1;
    for (int i = 0; i < list.items.size(); ++i) {
        if (list.items[i].code == code) {
            list.selected = i;
            return;
        }
    }
}

void SelectItemByCode(TItemList &list, int code)
{
    SelectCodeOnly(list, code);
    if (list.selected >= 0) return;
    // Only an unmatched code from 0 to 9 is appended. A negative code or one above 9 stays
    // unselected, because `SelectCodeOnly` has already cleared the selection.
    if (code >= 0 && code <= 9) {
        list.items.push_back({QStringLiteral("Code %1").arg(code), code});
        list.selected = int(list.items.size()) - 1;
    }
}

int SelectedItemCode(const TItemList &list)
{
    if (list.selected < 0 || list.selected >= list.items.size()) return -1;
    return list.items[list.selected].code;
}

void SelectOrAddText(TItemList &list, const QString &text)
{
    for (int i = 0; i < list.items.size(); ++i) {
        if (list.items[i].text == text) {
            list.selected = i;
            return;
        }
    }
    // The appended item has code -1, so `SelectedItemCode` returns -1 while it is selected.
    list.items.push_back({text, -1});
    list.selected = int(list.items.size()) - 1;
}

}  // namespace vantorel
