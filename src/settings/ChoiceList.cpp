#include "settings/ChoiceList.h"

namespace vantorel {

TChoiceList TChoiceList::Of(const QStringList &items, int index)
{
    TChoiceList l;
    l.items = items;
    l.SelectIndex(index);
    return l;
}

TChoiceList TChoiceList::WithCodes(const QStringList &items, const QVector<int> &codes, int index)
{
    TChoiceList l = Of(items, index);
    l.codes = codes;
    l.codes.resize(items.size(), -1);
    return l;
}

QString TChoiceList::SelectedText() const
{
    return HasSelection() ? items.at(index) : QString();
}

int TChoiceList::CodeAt(int i) const
{
    return (i >= 0 && i < codes.size()) ? codes.at(i) : -1;
}

int TChoiceList::SelectedCode() const
{
    return HasSelection() ? CodeAt(index) : -1;
}

int TChoiceList::IndexOf(QStringView text) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) == text) return i;
    }
    return -1;
}

void TChoiceList::SelectIndex(int i)
{
    index = (i >= 0 && i < items.size()) ? i : -1;
}

void TChoiceList::Add(const QString &text, int code)
{
    if (!codes.isEmpty() || code != -1) {
        codes.resize(items.size(), -1);
        codes.append(code);
    }
    items.append(text);
}

bool TChoiceList::SelectText(QStringView text)
{
    SelectIndex(IndexOf(text));
    return index >= 0;
}

void TChoiceList::SelectOrAdd(const QString &text)
{
    if (!SelectText(text)) {
        Add(text);
        index = int(items.size()) - 1;
    }
}

void TChoiceList::SelectItemByCode(int code)
{
    index = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (CodeAt(i) == code) {
            index = i;
            return;
        }
    }
    if (code >= 0 && code <= 9) {
        Add(QStringLiteral("Code %1").arg(code), code);
        index = int(items.size()) - 1;
    }
}

}  // namespace vantorel
