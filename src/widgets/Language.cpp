#include "widgets/Language.h"

#include "common/DebugLog.h"
#include "widgets/ControlLookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMetaProperty>
#include <QTabWidget>
#include <QTranslator>
#include <optional>

namespace vantorel {

namespace {

const char *const kHintProperty = "hint";
const char *const kPairProperty = "bilingualCaption";

// The controls of one window by name, walked at the first lookup: a window without a caption
// row is never walked, and the main window is walked once for its rows and the caption table.
class TLazyControls {
public:
    explicit TLazyControls(QWidget *root) : root_(root) {}
    // Controls a caller has indexed already.
    explicit TLazyControls(const TControlIndex &known) : known_(&known) {}
    const TControlIndex &Get()
    {
        if (known_)
            return *known_;
        if (!index_)
            index_.emplace(root_);
        return *index_;
    }

private:
    QWidget *root_ = nullptr;
    const TControlIndex *known_ = nullptr;
    std::optional<TControlIndex> index_;
};

// The fixed captions of the window named windowName for its controls.
void ApplyWindowCaptions(TLazyControls &controls, const QString &windowName)
{
    for (const TWindowCaptionRow &row : WindowCaptionTable()) {
        if (row.Window() != windowName)
            continue;
        const QString text = L(row.caption.Polish(), row.caption.English());
        for (QWidget *control : controls.Get().Find(row.caption.Name()))
            SetControlCaption(control, text);
    }
}

void ApplyKeptPairs(QWidget *root)
{
    auto apply = [](QWidget *control) {
        const TBiText pair = BilingualCaption(control);
        if (!pair.IsEmpty())
            SetControlCaption(control, L(pair));
    };
    apply(root);
    for (QWidget *control : root->findChildren<QWidget *>())
        apply(control);
}

void ApplyBilingualNode(QWidget *widget, bool english)
{
    const bool isCheckBox = qobject_cast<QCheckBox *>(widget) != nullptr;
    if (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget))
        return;
    if (isCheckBox) {
        QFont font = widget->font();
        font.setPointSize(12);
        widget->setFont(font);
    }
    QVariant hint = widget->property(kHintProperty);
    if (!hint.isValid()) {
        const QString fromTable = BilingualHint(widget->objectName());
        if (fromTable.isEmpty())
            return;
        widget->setProperty(kHintProperty, fromTable);
        hint = fromTable;
    }
    if (const auto parts = SplitBilingual(hint.toString()))
        SetControlCaption(widget, english ? parts->second : parts->first);
}

void WalkDepthFirst(QWidget *parent, bool english)
{
    for (QObject *child : parent->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            ApplyBilingualNode(widget, english);
            WalkDepthFirst(widget, english);
        }
    }
}

void ApplyCaptionRows(TLazyControls &controls, int languageIndex)
{
    if (languageIndex != 0 && languageIndex != 1)
        return;
    const bool english = languageIndex == 1;
    for (const TBilingualRow &row : CaptionTable()) {
        const QString text = english ? row.English() : row.Polish();
        for (QWidget *control : controls.Get().Find(row.Name()))
            SetControlCaption(control, text);
    }
    // Qt labels break lines at LF; the CR of the stored text would show as a glyph.
    QString cone = LabelConeText(english);
    cone.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QWidget *control : controls.Get().Find(QStringLiteral("LabelCone")))
        SetControlCaption(control, cone);
}

void ApplyWindowLanguageWith(QWidget *window, TLazyControls &controls)
{
    ApplyWindowCaptions(controls, window->objectName());
    ApplyKeptPairs(window);
}

// Qt's Polish texts, read from Qt's translations folder the first time Polish is chosen.
struct TQtPolish {
    QTranslator translator;
    bool tried = false;
    bool loaded = false;
    bool installed = false;
    std::optional<bool> english;  // the language last applied
};

TQtPolish &QtPolish()
{
    static TQtPolish polish;
    return polish;
}

}  // namespace

void SetControlCaption(QWidget *control, const QString &text)
{
    if (!control)
        return;
    // A tab page: its caption is the tab's text.
    if (QWidget *stack = control->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            const int index = tabs->indexOf(control);
            if (index >= 0) {
                // Qt lays the tab bar out again even for the same text.
                if (tabs->tabText(index) != text)
                    tabs->setTabText(index, text);
                return;
            }
        }
    }
    if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(text);
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        group->setTitle(text);
    } else {
        const QMetaObject *meta = control->metaObject();
        const int property = meta->indexOfProperty("text");
        if (property >= 0 && meta->property(property).isWritable())
            control->setProperty("text", text);
    }
}

void ApplyCaptionTable(QWidget *root, int languageIndex)
{
    if (!root)
        return;
    TLazyControls controls(root);
    ApplyCaptionRows(controls, languageIndex);
}

void ApplyBilingualTextsTo(QWidget *host, bool english)
{
    if (host)
        WalkDepthFirst(host, english);
}

void SetBilingualCaption(QWidget *control, const TBiText &text)
{
    if (!control)
        return;
    control->setProperty(kPairProperty, QStringList{text.pl, text.en});
    SetControlCaption(control, L(text));
}

void SetPlainCaption(QWidget *control, const QString &text)
{
    if (!control)
        return;
    control->setProperty(kPairProperty, QVariant());
    SetControlCaption(control, text);
}

TBiText BilingualCaption(const QWidget *control)
{
    const QStringList pair = control ? control->property(kPairProperty).toStringList() : QStringList();
    return pair.size() == 2 ? TBiText{pair[0], pair[1]} : TBiText{};
}

void ApplyWindowLanguage(QWidget *window)
{
    if (!window)
        return;
    TLazyControls controls(window);
    ApplyWindowLanguageWith(window, controls);
}

void ApplyQtLanguage()
{
    TQtPolish &polish = QtPolish();
    const bool english = IsEN();
    if (polish.english == english)
        return;
    polish.english = english;
    if (!english && !polish.tried) {
        polish.tried = true;
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        polish.loaded = polish.translator.load(QStringLiteral("qtbase_pl"), folder);
        if (!polish.loaded)
            qCDebug(lcVantorel) << "Qt's Polish texts not found in" << folder;
    }
    const bool install = !english && polish.loaded;
    if (install == polish.installed) {
        // Qt tells its widgets of the change when its translation changes; without one, the
        // windows that name texts in the language chosen hear of it the same way.
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
        return;
    }
    polish.installed = install;
    if (install)
        QCoreApplication::installTranslator(&polish.translator);
    else
        QCoreApplication::removeTranslator(&polish.translator);
}

TLanguageSwitcher::TLanguageSwitcher(QWidget *mainWindow, QObject *parent)
    : QObject(parent), m_main(mainWindow)
{
}

void TLanguageSwitcher::BindLanguageCombo(QComboBox *combo)
{
    if (!combo)
        combo = FindControl<QComboBox>(m_main, QStringLiteral("ComboBoxLanguage"));
    if (!combo)
        return;
    // The list shows the language in force: the one chosen last, taken at the program's start.
    combo->setCurrentIndex(LanguageState().Index());
    connect(combo, &QComboBox::currentIndexChanged, this, [](int index) { LanguageState().SetIndex(index); });
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
        // A selection made with signals blocked never reached the state.
        LanguageState().SetIndex(combo->currentIndex());
        ComboBoxLanguageClosePopup();
    });
}

void TLanguageSwitcher::SetWriteRegisters(std::function<void()> writeRegisters)
{
    m_writeRegisters = std::move(writeRegisters);
}

void TLanguageSwitcher::SetUpdateInverterModeLabels(std::function<void()> update)
{
    m_updateInverterModeLabels = std::move(update);
}

void TLanguageSwitcher::ChangeLanguage()
{
    ApplyToMainWindow();
    ApplyToOtherWindows();
}

void TLanguageSwitcher::ApplyToOtherWindows()
{
    if (!m_main)
        return;
    // Every window, shown or not: a hidden one shows what it last showed when it comes back.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != m_main)
            ApplyWindowLanguage(window);
    }
}

void TLanguageSwitcher::ApplyToMainWindow()
{
    if (!m_main)
        return;
    ApplyToMainWindow(TControlIndex(m_main));
}

void TLanguageSwitcher::ApplyToMainWindow(const TControlIndex &controls)
{
    if (!m_main)
        return;
    ApplyQtLanguage();
    TLazyControls mainControls(controls);
    ApplyWindowLanguageWith(m_main, mainControls);
    ApplyBilingualTexts();
    ApplyCaptionRows(mainControls, LanguageState().Index());
    if (m_updateInverterModeLabels)
        m_updateInverterModeLabels();
}

void TLanguageSwitcher::ApplyBilingualTexts()
{
    for (QWidget *host : FindControls(m_main, QStringLiteral("AIForecastHost")))
        ApplyBilingualTextsTo(host, IsEN());
}

void TLanguageSwitcher::ApplyTo(QWidget *subtree)
{
    if (!subtree)
        return;
    // A page of the main window, perhaps not placed in it yet.
    TLazyControls controls(subtree);
    ApplyWindowCaptions(controls, m_main ? m_main->objectName() : subtree->window()->objectName());
    ApplyKeptPairs(subtree);
    ApplyCaptionRows(controls, LanguageState().Index());
    for (QWidget *host : FindControls(subtree, QStringLiteral("AIForecastHost")))
        ApplyBilingualTextsTo(host, IsEN());
    ApplyBilingualTexts();
}

void TLanguageSwitcher::ComboBoxLanguageClosePopup()
{
    if (m_writeRegisters)
        m_writeRegisters();
    ChangeLanguage();
}

}  // namespace vantorel
