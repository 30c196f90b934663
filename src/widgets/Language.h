#pragma once
// Switches the user interface between Polish and English. The captions and the AI plan hints are
// applied by object name, so a control that is built after a change gets its text from
// ApplyTo (or from the next change). Captions set with SetBilingualCaption keep both texts and
// follow every change in every window; a window applies its fixed captions when it shows.
#include "common/LanguageTables.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;

namespace vantorel {

class TControlIndex;

// The caption of a control: label or button text, group title, or the tab text of a tab page.
void SetControlCaption(QWidget *control, const QString &text);
// Captions of the table (and the instruction label) for the controls under root; index 0
// Polish, 1 English, anything else changes nothing.
void ApplyCaptionTable(QWidget *root, int languageIndex);
// Walks the host depth first: labels, buttons and check boxes whose hint holds "Polish|English"
// show the part of the language; check boxes get font size 12. The hint is kept, so the switch
// can be repeated. A control without a hint property takes its hint from the table.
void ApplyBilingualTextsTo(QWidget *host, bool english);

// A caption given in both languages: shown in the language of L and kept on the control, so
// every later change shows it again in the new language.
void SetBilingualCaption(QWidget *control, const TBiText &text);
// A caption in no particular language (a name, a number, a device's text): drops a kept pair.
void SetPlainCaption(QWidget *control, const QString &text);
// The pair kept on a control; empty when it has none.
TBiText BilingualCaption(const QWidget *control);
// A window's fixed captions of WindowCaptionTable (matched by the window's object name) and
// every kept pair under it, in the language of L.
void ApplyWindowLanguage(QWidget *window);
// Qt's own texts (the buttons of message boxes, the file dialogs, the edit menus) in the
// language of L: Qt's Polish translation while Polish is chosen, Qt's English otherwise.
// Qt retranslates the dialogs already open.
void ApplyQtLanguage();

class TLanguageSwitcher : public QObject {
    Q_OBJECT
public:
    explicit TLanguageSwitcher(QWidget *mainWindow, QObject *parent = nullptr);

    // ComboBoxLanguage (found in the main window when not given): it shows the language in force,
    // and its selection feeds the language state; "activated", which fires also for the same
    // item, runs the close handler.
    void BindLanguageCombo(QComboBox *combo = nullptr);
    void SetWriteRegisters(std::function<void()> writeRegisters);
    void SetUpdateInverterModeLabels(std::function<void()> update);

    // The main window's captions, then every window's fixed captions and kept pairs.
    void ChangeLanguage();
    // The two halves of a change, for a main window about to show while the others stay hidden.
    void ApplyToMainWindow();
    // The same with the main window's controls already indexed by the caller.
    void ApplyToMainWindow(const TControlIndex &controls);
    void ApplyToOtherWindows();
    void ApplyBilingualTexts();
    // For a page or control built after the last change: its captions and the plan texts.
    void ApplyTo(QWidget *subtree);
    // The language list closed: store the settings, then switch the captions.
    void ComboBoxLanguageClosePopup();

private:
    QPointer<QWidget> m_main;
    std::function<void()> m_writeRegisters;
    std::function<void()> m_updateInverterModeLabels;
};

}  // namespace vantorel
