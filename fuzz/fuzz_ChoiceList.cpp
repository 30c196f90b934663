// The drop-down lists the settings readers fill from the values a controller reported: made,
// refilled and selected in any order, with texts and codes from the fuzz bytes (a small alphabet,
// so texts repeat). After every step the selection is an item or none, and each step keeps its
// word: what it selects, what it adds and what it leaves.
#include "FuzzInput.h"
#include "settings/ChoiceList.h"

using namespace vantorel;

namespace {

// Hands out fuzz bytes in order; past the end Next gives 0, so when input runs out Text is empty,
// Texts is empty and Code is -3.
class TBytes {
public:
    TBytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    // A short text of a few characters that reported values hold.
    QString Text()
    {
        // Ten characters; sizeof minus one leaves out the terminator, so the index runs 0..9.
        static const char alphabet[] = "0125,.- aA";
        QString text;
        // Between zero and three characters.
        for (int n = Next() % 4; n > 0; --n) text += QLatin1Char(alphabet[Next() % (sizeof alphabet - 1)]);
        return text;
    }
    QStringList Texts()
    {
        QStringList texts;
        for (int n = Next() % 6; n > 0; --n) texts << Text();
        return texts;
    }
    // Around the codes the lists carry (0..9), and some past them.
    int Code() { return int(Next() % 16) - 3; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

// The first item with that text, or -1; texts can repeat, so only the first counts.
int FirstWith(const TChoiceList &l, const QString &text)
{
    return int(l.Texts().indexOf(text));
}

// The first item carrying that code, or -1.
int FirstCoded(const TChoiceList &l, int code)
{
    for (int i = 0; i < l.items.size(); ++i) {
        if (l.items.at(i).code == code) return i;
    }
    return -1;
}

// Run after every step: the index is an item or -1, and the selected text and code follow from it,
// with empty text and code -1 for no selection.
void CheckSelection(const TChoiceList &l)
{
    FUZZ_CHECK(l.index >= -1 && l.index < l.items.size());
    FUZZ_CHECK(l.HasSelection() == (l.index >= 0));
    FUZZ_CHECK(l.SelectedText() == (l.HasSelection() ? l.items.at(l.index).text : QString()));
    FUZZ_CHECK(l.SelectedItemCode() == (l.HasSelection() ? l.items.at(l.index).code : -1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TBytes in(data, size);
    TChoiceList list;
    while (in.More()) {
        // A copy kept to compare against what the step changed or left.
        const TChoiceList before = list;
        // The byte modulo 9 picks the step; 8 falls to the default, Add.
        switch (in.Next() % 9) {
        case 0: {
            const QStringList texts = in.Texts();
            const int index = in.Code();
            list = TChoiceList::Of(texts, index);
            // The first item's code is -1.
            FUZZ_CHECK(list.Texts() == texts && FirstCoded(list, -1) == (texts.isEmpty() ? -1 : 0));
            // An index is kept only in range: two texts and index 5 give -1.
            FUZZ_CHECK(list.index == (index >= 0 && index < texts.size() ? index : -1));
            break;
        }
        case 1: {
            const QStringList texts = in.Texts();
            QVector<int> codes;
            for (int n = in.Next() % 6; n > 0; --n) codes << in.Code();
            list = TChoiceList::WithCodes(texts, codes, in.Code());
            FUZZ_CHECK(list.Texts() == texts);
            // Missing codes are -1: three texts with one code give code0, -1, -1.
            for (int i = 0; i < texts.size(); ++i) FUZZ_CHECK(list.CodeAt(i) == (i < codes.size() ? codes.at(i) : -1));
            break;
        }
        case 2: {
            // A list refilled keeps the value it showed.
            const QStringList texts = in.Texts();
            const QString shown = in.Text();
            // When shown is absent from texts, it is appended and selected.
            list = TChoiceList::Picking(texts, shown);
            FUZZ_CHECK(list.Texts().mid(0, texts.size()) == texts);
            if (shown.isEmpty()) {
                FUZZ_CHECK(list.Texts() == texts && !list.HasSelection());
            } else {
                FUZZ_CHECK(list.items.size() == texts.size() + (texts.contains(shown) ? 0 : 1));
                FUZZ_CHECK(list.SelectedText() == shown && list.index == FirstWith(list, shown));
            }
            break;
        }
        case 3: {
            const QString text = in.Text();
            list.SelectOrAdd(text);
            FUZZ_CHECK(list.HasSelection() && list.SelectedText() == text && list.index == FirstWith(list, text));
            // The list grows by one only when the text was new.
            FUZZ_CHECK(list.items.size() == before.items.size() + (before.Texts().contains(text) ? 0 : 1));
            break;
        }
        case 4: {
            const QString text = in.Text();
            // Never changes items; selects the first match or clears the selection.
            const bool found = list.SelectText(text);
            FUZZ_CHECK(list.items == before.items && found == list.HasSelection());
            FUZZ_CHECK(list.index == FirstWith(before, text));
            break;
        }
        case 5: {
            const int index = in.Code();
            // An index out of range clears the selection.
            list.SelectIndex(index);
            FUZZ_CHECK(list.items == before.items);
            FUZZ_CHECK(list.index == (index >= 0 && index < list.items.size() ? index : -1));
            break;
        }
        case 6: {
            const int code = in.Code();
            // Selects the first item with that code, or none, and never adds.
            list.SelectCodeOnly(code);
            FUZZ_CHECK(list.items == before.items && list.index == FirstCoded(before, code));
            break;
        }
        case 7: {
            // An unexpected device code stays visible and is written back unchanged.
            const int code = in.Code();
            // Four cases: a negative code clears; a known code selects its first item; an unknown
            // code 0..9 is appended as "Code N"; an unknown 10..12 clears.
            list.SelectItemByCode(code);
            if (code < 0) {
                // No code read: nothing to show as read.
                FUZZ_CHECK(list.items == before.items && !list.HasSelection());
            } else if (FirstCoded(before, code) >= 0) {
                FUZZ_CHECK(list.items == before.items && list.index == FirstCoded(before, code));
            } else if (code >= 0 && code <= 9) {
                FUZZ_CHECK(list.items.mid(0, before.items.size()) == before.items);
                FUZZ_CHECK(list.items.size() == before.items.size() + 1 && list.index == before.items.size());
                FUZZ_CHECK(list.SelectedItemCode() == code && list.SelectedText() == QStringLiteral("Code %1").arg(code));
            } else {
                FUZZ_CHECK(list.items == before.items && !list.HasSelection());
            }
            break;
        }
        default: {
            const QString text = in.Text();
            const int code = in.Code();
            // Appends one item and leaves the selection where it was.
            list.Add(text, code);
            FUZZ_CHECK(list.items.mid(0, before.items.size()) == before.items && list.index == before.index);
            FUZZ_CHECK(list.items.size() == before.items.size() + 1 && list.items.last() == (TCodeItem{text, code}));
            break;
        }
        }
        CheckSelection(list);
    }
    return 0;
}
