/*
 * Style sheet files are looked up by name in a folder under either extension. ApplyNamedStyle
 * loads one through ApplyStyleSheetFile and records folder, name and resulting sheet in
 * AppliedStyle, and LoadWindowStyle skips the disk while that record still matches the
 * application's sheet. TStyleSwitcher fills ComboStyles with the design names followed by the
 * folder's extra files. m_filling keeps the change handler from running during those programmatic
 * fills. ComboStylesChange applies the chosen style and stores the settings, and from the second
 * change of a run on it shows a notice and then exits in a queued call.
 */
#include "widgets/Styles.h"

#include "common/LanguageTables.h"
#include "widgets/WindowSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace vantorel {

namespace {

const QStringList &DesignStyleNames()
{
    // The switcher adds these first and any extra files after them, so a stored index counts Air
    // as 0, Dark as 1 and Light as 2.
    static const QStringList names{QStringLiteral("Air"), QStringLiteral("Dark"), QStringLiteral("Light")};
    return names;
}

void DefaultNotice(const QString &text, std::function<void()> closed)
{
    QMessageBox *box = OpenMessageBox(nullptr, QMessageBox::Information, QStringLiteral("Vantorel"), text);
    // The box is the context, so the slot goes with it; closed runs on finished whatever button
    // ended the box.
    QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
}

// The style file last applied, so a window's show finds its style in force without the disk.
struct TAppliedStyle {
    QString folder;
    QString name;
    QString sheet;
};

TAppliedStyle &AppliedStyle()
{
    static TAppliedStyle applied;
    return applied;
}

QApplication *Application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

bool StyleInForce(const QString &folder, const QString &name)
{
    const TAppliedStyle &applied = AppliedStyle();
    QApplication *app = Application();
    // The application's current sheet is compared too, so a sheet replaced since, such as the one
    // cleared in FillStyleList, counts as not in force; an empty record never counts.
    return app && !applied.sheet.isEmpty() && applied.folder == folder && applied.name == name
           && app->styleSheet() == applied.sheet;
}

// Applies the named style's file; its path when that worked, else why not.
enum class TStyleLoad { Applied, NotFound, Unreadable };
TStyleLoad ApplyNamedStyle(const QString &folder, const QString &name, QString *path)
{
    *path = FindStyleFile(folder, name);
    // On NotFound path stays empty; on Unreadable it holds the found file for the failure message.
    if (path->isEmpty()) return TStyleLoad::NotFound;
    if (!ApplyStyleSheetFile(*path)) return TStyleLoad::Unreadable;
    // The record is made only on success, so a failed name is tried and reported again by the next
    // load.
    if (QApplication *app = Application()) AppliedStyle() = {folder, name, app->styleSheet()};
    return TStyleLoad::Applied;
}

}  // namespace

QString DefaultStylesFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Styles"));
}

QString FindStyleFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // ".Style" is tried first; where names ignore case, that first probe already finds either
    // spelling.
    for (const char *extension : {".Style", ".style"}) {
        const QString path = dir.filePath(name + QLatin1String(extension));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

TStyleListing ListStyleFolder(const QString &folder)
{
    TStyleListing listing;
    const QDir dir(folder);
    // An empty name or a missing folder leaves kind at NoFolder.
    if (folder.isEmpty() || !dir.exists())
        return listing;
    // Name filters compare without case, as the file system of the original platform does.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.style")}, QDir::Files | QDir::Hidden,
                                                  QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty()) {
        listing.kind = TStyleListingKind::NoFiles;
        return listing;
    }
    listing.kind = TStyleListingKind::Files;
    // Design names are skipped because the combo already holds them.
    for (const QFileInfo &file : files) {
        const QString name = file.completeBaseName();
        // "X.style" and "X.Style" can both exist where names are case-sensitive: one item.
        if (!DesignStyleNames().contains(name) && !listing.extraNames.contains(name))
            listing.extraNames.append(name);
    }
    return listing;
}

bool ApplyStyleSheetFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString sheet = QString::fromUtf8(file.readAll());
    // A read error after a successful open returns false and leaves the application's sheet as it
    // was.
    if (file.error() != QFileDevice::NoError)
        return false;
    // Setting a sheet re-polishes every widget of every window, even when it is the same sheet.
    if (QApplication *app = Application(); app && app->styleSheet() != sheet)
        app->setStyleSheet(sheet);
    return true;
}

void ApplyStoredStyleQuietly(const QString &folder, const QString &name)
{
    QString path;
    // The result is ignored: with nothing recorded on failure, LoadLoginStyle tries the same name
    // again and reports it.
    ApplyNamedStyle(folder, name, &path);
}

int GridImageIndex(const QString &styleName)
{
    return styleName == QLatin1String("Light") ? 6 : 5;
}

QString StyleNotFoundMessage(const QString &name, bool english)
{
    return (english ? QStringLiteral("Style file not found: ") : QStringLiteral("Nie znaleziono pliku stylu: ")) + name;
}

QString StyleLoadFailedMessage(const QString &path, bool english)
{
    return (english ? QStringLiteral("Could not load style: ") : QStringLiteral("Nie udało się załadować stylu: ")) +
           path;
}

QString StyleChangeNotice(int languageIndex)
{
    // Item 0 gives the Polish text; any other index, negative included, gives English.
    return languageIndex != 0
               ? QStringLiteral("After changing the style, the application will close. Please restart the application.")
               : QStringLiteral("Po zmianie stylu nastąpi zamknięcie aplikacji. Uruchom aplikację ponownie.");
}

void ShowStyleMessage(const QString &text)
{
    // A style that was not found or not read: a failure.
    OpenMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Vantorel"), text);
}

void LoadLoginStyle(const QString &folder, const QString &name, const TShowMessage &message)
{
    // The login window always reports in Polish.
    LoadWindowStyle(folder, name, false, message);
}

void LoadWindowStyle(const QString &folder, const QString &name, bool english, const TShowMessage &message)
{
    // Read once, before the windows were created: a window's show does not go to the disk again.
    if (StyleInForce(folder, name))
        return;
    QString path;
    const TStyleLoad load = ApplyNamedStyle(folder, name, &path);
    // An empty message function makes both failures silent.
    if (load == TStyleLoad::NotFound && message)
        message(StyleNotFoundMessage(name, english));
    else if (load == TStyleLoad::Unreadable && message)
        message(StyleLoadFailedMessage(path, english));
}

TStyleSwitcher::TStyleSwitcher(QComboBox *comboStyles, QObject *parent)
    : QObject(parent),
      m_combo(comboStyles),
      m_folder(DefaultStylesFolder()),
      m_message(ShowStyleMessage),
      m_notice(DefaultNotice),
      m_exit([] { QCoreApplication::exit(0); })
{
    // With no combo nothing is added or connected, and each later method checks m_combo again.
    if (!m_combo)
        return;
    if (m_combo->count() == 0) {
        // Adding the first items to an empty combo moves its index from -1 to 0 and emits the
        // signal; the flag keeps that from counting as a change.
        m_filling = true;
        m_combo->addItems(DesignStyleNames());
        m_filling = false;
    }
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int) {
        // currentIndexChanged fires for changes made by code as well as by the user; m_filling is
        // the only filter.
        if (!m_filling)
            ComboStylesChange();
    });
}

void TStyleSwitcher::SetStylesFolder(const QString &folder)
{
    m_folder = folder;
}

void TStyleSwitcher::SetWriteRegisters(std::function<void()> writeRegisters)
{
    m_writeRegisters = std::move(writeRegisters);
}

void TStyleSwitcher::SetMessage(TShowMessage message)
{
    m_message = std::move(message);
}

void TStyleSwitcher::SetNotice(TNotice notice)
{
    m_notice = std::move(notice);
}

void TStyleSwitcher::SetExit(std::function<void()> exit)
{
    m_exit = std::move(exit);
}

bool TStyleSwitcher::FillStyleList()
{
    const TStyleListing listing = ListStyleFolder(m_folder);
    // With no folder the combo is left untouched and creation stops.
    if (listing.kind == TStyleListingKind::NoFolder || !m_combo)
        return false;
    m_filling = true;
    if (listing.kind == TStyleListingKind::NoFiles) {
        // Selecting item 0 here is not a user's choice: it must neither store the controls'
        // design values over the stored settings nor report a missing "Air" file.
        m_combo->addItem(QStringLiteral("Default"));
        m_combo->setCurrentIndex(0);
        // No style file exists, so any sheet applied earlier is cleared.
        if (QApplication *app = Application())
            app->setStyleSheet(QString());
        m_filling = false;
        return false;
    }
    m_combo->addItems(listing.extraNames);
    m_filling = false;
    return true;
}

void TStyleSwitcher::SelectStoredStyle(int index)
{
    // Qt emits currentIndexChanged only when the index differs, so selecting the current item runs
    // nothing.
    if (m_combo)
        m_combo->setCurrentIndex(index);
}

void TStyleSwitcher::ComboStylesChange()
{
    if (!m_combo)
        return;
    // The style is applied and the settings are written before the first-change check, so the
    // first change takes effect at once with no notice.
    LoadWindowStyle(m_folder, m_combo->currentText(), false, m_message);
    if (m_writeRegisters)
        m_writeRegisters();
    // The first change of a run only sets the flag; each later one shows the notice.
    if (!m_firstChanged) {
        m_firstChanged = true;
        return;
    }
    // The switcher may be destroyed before the notice closes; the exit is queued so that it runs
    // after the box's finished handling has returned.
    const QPointer<TStyleSwitcher> self(this);
    m_notice(StyleChangeNotice(LanguageState().Index()), [self] {
        if (!self)
            return;
        QMetaObject::invokeMethod(self, [self] {
            if (self && self->m_exit)
                self->m_exit();
        }, Qt::QueuedConnection);
    });
}

}  // namespace vantorel
