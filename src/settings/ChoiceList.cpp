/*
 * Builds and edits the state of a drop-down list. The builders `Of`, `WithCodes` and `Picking`
 * fill the items and then select through `SelectIndex` or `SelectOrAdd`. The selectors either only
 * move `index` or first append an item and then select it. Every selecting method here leaves
 * `index` at -1 or at a valid item position.
 */
#include "settings/ChoiceList.h"

namespace vantorel {

TChoiceList TChoiceList::Of(const QStringList &texts, int index)
{
    return WithCodes(texts, {}, index);
}

TChoiceList TChoiceList::WithCodes(const QStringList &texts, const QVector<int> &codes, int index)
{
    TChoiceList l;
    l.items.reserve(texts.size());
    // Codes pair with texts by position, so a shorter code list leaves the rest at -1: three texts
    // with codes {5} give the codes 5, -1 and -1.
    for (int i = 0; i < texts.size(); ++i) l.Add(texts.at(i), i < codes.size() ? codes.at(i) : -1);
    l.SelectIndex(index);
    return l;
}

TChoiceList TChoiceList::Picking(const QStringList &texts, const QString &text)
{
    TChoiceList l = Of(texts);
    // An empty text leaves nothing selected instead of appending an empty item.
    if (!text.isEmpty()) l.SelectOrAdd(text);
    return l;
}

QStringList TChoiceList::Texts() const
{
    QStringList out;
    out.reserve(items.size());
    for (const TCodeItem &item : items) out << item.text;
    return out;
}

QString TChoiceList::SelectedText() const
{
    return HasSelection() ? items.at(index).text : QString();
}

int TChoiceList::CodeAt(int i) const
{
    return (i >= 0 && i < items.size()) ? items.at(i).code : -1;
}

int TChoiceList::SelectedItemCode() const
{
    return HasSelection() ? CodeAt(index) : -1;
}

int TChoiceList::IndexOf(QStringView text) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).text == text) return i;
    }
    return -1;
}

void TChoiceList::SelectIndex(int i)
{
    index = (i >= 0 && i < items.size()) ? i : -1;
}

void TChoiceList::Add(const QString &text, int code)
{
    items.push_back({text, code});
}

bool TChoiceList::SelectText(QStringView text)
{
    SelectIndex(IndexOf(text));
    // The bool result reports whether the text was found, which `SelectOrAdd` uses to decide
    // whether to append.
    return index >= 0;
}

void TChoiceList::SelectOrAdd(const QString &text)
{
    if (!SelectText(text)) {
        Add(text);
        index = int(items.size()) - 1;
    }
}

void TChoiceList::SelectCodeOnly(int code)
{
    index = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).code == code) {
            index = i;
            return;
        }
    }
}

void TChoiceList::SelectItemByCode(int code)
{
    // Only codes up to 9 can be appended. An unmatched 7 appends and selects "Code 7", an
    // unmatched 12 leaves nothing selected, and a negative code clears the selection in
    // `SelectOrAddCode`.
    if (code <= 9) SelectOrAddCode(code);
    else SelectCodeOnly(code);
}

void TChoiceList::SelectOrAddCode(int code)
{
    if (code < 0) return SelectIndex(-1);
    SelectCodeOnly(code);
    if (index < 0 && code >= 0) {
        Add(QStringLiteral("Code %1").arg(code), code);
        index = int(items.size()) - 1;
    }
}

}  // namespace vantorel
