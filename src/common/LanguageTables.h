#pragma once
// Language of the user interface: the chosen item of the language list (0 Polish, 1 English,
// -1 none) kept where code without widgets can read it, the text picker L, and the caption
// and hint tables of the main window as data.
#include "common/BiText.h"

#include <QString>
#include <QStringView>
#include <atomic>
#include <optional>
#include <span>
#include <utility>

namespace vantorel {

// Mirrors the selection of ComboBoxLanguage; its design item is Polish.
class TLanguageState {
public:
    int Index() const { return m_index.load(); }
    void SetIndex(int index) { m_index.store(index); }

private:
    std::atomic<int> m_index{0};
};

TLanguageState &LanguageState();

// English exactly when item 1 is selected; item 0 and no selection are Polish.
bool IsEN();
QString L(const QString &polish, const QString &english);
inline QString L(const TBiText &text) { return L(text.pl, text.en); }

struct TBilingualRow {
    const char *objectName;
    const char *polish;
    const char *english;

    QString Name() const { return QString::fromLatin1(objectName); }
    QString Polish() const { return QString::fromUtf8(polish); }
    QString English() const { return QString::fromUtf8(english); }
};

// Captions of the main window's controls, switched by the language change.
std::span<const TBilingualRow> CaptionTable();
// Texts of the AI plan host, kept as "Polish|English" hints.
std::span<const TBilingualRow> HintTable();
// A caption another window shows in both languages, set by the window's object name and the
// control's, since the windows reuse control names such as Label1.
struct TWindowCaptionRow {
    const char *windowName;
    TBilingualRow caption;

    QString Window() const { return QString::fromLatin1(windowName); }
};

// Fixed bilingual captions outside the caption table: the main window's NRG time labels and
// the captions of the other windows that depend on the language only.
std::span<const TWindowCaptionRow> WindowCaptionTable();

// The hint of a control of the plan host ("Polish|English"), empty when it has none.
QString BilingualHint(QStringView objectName);

// A hint divided at its first "|" into the Polish and the English part; nullopt without "|".
std::optional<std::pair<QString, QString>> SplitBilingual(const QString &hint);

// The 17-line instruction shown after a Wi-Fi configuration, lines joined by CR LF.
QString LabelConeText(bool english);

}  // namespace vantorel
