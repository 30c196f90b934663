#pragma once
// The look of the windows: Qt style sheets in a "Styles" folder beside the program, chosen in
// the main window's list ComboStyles and stored as "EStyle" and "EStyle_Name". A change of the
// style after the first one in a run ends the program after a notice; the new style applies
// at the next start.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;

namespace vantorel {

// "Styles" in the program's folder.
QString DefaultStylesFolder();
// The file of style name: name + ".Style", else name + ".style"; empty when neither exists.
QString FindStyleFile(const QString &folder, const QString &name);

enum class TStyleListingKind { NoFolder, NoFiles, Files };
struct TStyleListing {
    TStyleListingKind kind = TStyleListingKind::NoFolder;
    QStringList extraNames;  // style names beyond "Air", "Dark" and "Light", in listing order
};
// The "*.style" files of the folder itself, not of its sub-folders.
TStyleListing ListStyleFolder(const QString &folder);

// Loads a style sheet file into the application, unless that sheet is in force already; false
// when it cannot be read.
bool ApplyStyleSheetFile(const QString &path);
// The stored style applied before the windows are created, so each widget is styled once; a
// missing or unreadable file is left for the login window to report.
void ApplyStoredStyleQuietly(const QString &folder, const QString &name);

// Item of the data module's image list that the main window's grid image shows for a style.
int GridImageIndex(const QString &styleName);

// The messages of a style that cannot be loaded; Polish in both languages unless `english`
// asks for the English text (the windows that speak both).
QString StyleNotFoundMessage(const QString &name, bool english = false);
QString StyleLoadFailedMessage(const QString &path, bool english = false);
// The notice before the program ends: English unless the language list's item is 0.
QString StyleChangeNotice(int languageIndex);

using TShowMessage = std::function<void(const QString &text)>;
// Shows a message box without waiting for it; the default for the functions below.
void ShowStyleMessage(const QString &text);

// The login window's style: loads the stored name's file, or tells why it could not.
void LoadLoginStyle(const QString &folder, const QString &name, const TShowMessage &message = ShowStyleMessage);
// The same for a window that tells it in the user's language.
void LoadWindowStyle(const QString &folder, const QString &name, bool english,
                     const TShowMessage &message = ShowStyleMessage);

class TStyleSwitcher : public QObject {
    Q_OBJECT
public:
    // closed is run when the notice is dismissed.
    using TNotice = std::function<void(const QString &text, std::function<void()> closed)>;

    // The list ComboStyles; its design items are added when it is empty.
    explicit TStyleSwitcher(QComboBox *comboStyles, QObject *parent = nullptr);

    void SetStylesFolder(const QString &folder);
    QString StylesFolder() const { return m_folder; }
    void SetWriteRegisters(std::function<void()> writeRegisters);
    void SetMessage(TShowMessage message);
    // Default: a non-blocking information box with one OK button.
    void SetNotice(TNotice notice);
    // Ends the program; default QCoreApplication::exit(0). The main window connects its orderly
    // shutdown here. Called queued, after the notice is closed.
    void SetExit(std::function<void()> exit);

    // Fills the list at the main window's creation. Returns false when creation stops here:
    // no style folder, or no style file in it (then the list gets "Default" and item 0 is
    // selected without running the change handler, so nothing is stored or reported).
    bool FillStyleList();
    // The show sequence selects the stored index; a different index runs the change handler.
    void SelectStoredStyle(int index);
    // OnChange of ComboStyles.
    void ComboStylesChange();

    bool FirstStyleChanged() const { return m_firstChanged; }

private:
    QPointer<QComboBox> m_combo;
    QString m_folder;
    std::function<void()> m_writeRegisters;
    TShowMessage m_message;
    TNotice m_notice;
    std::function<void()> m_exit;
    bool m_filling = false;
    bool m_firstChanged = false;  // First_Stale_Changed
};

}  // namespace vantorel
