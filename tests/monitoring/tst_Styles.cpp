// ctest-labels: gui
#include "common/LanguageTables.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace vantorel;

namespace {

// Fails the running test through QVERIFY if the file cannot be opened; QVERIFY then returns only
// from this helper, so the caller goes on. The default content is a one-rule sheet, so tests that
// need a recognisable sheet pass their own content.
void WriteFile(const QString &path, const QByteArray &content = "QLabel { color: #123456; }\n")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A style list with a temporary "Styles" folder and every outside effect recorded.
struct TStyleFixture {
    // Removed with its contents when the fixture is destroyed, so every test starts from a fresh
    // "Styles" folder.
    QTemporaryDir dir;
    QString folder;
    // Declared before `switcher`, so it is destroyed after it and the switcher's pointer to it
    // stays valid for the switcher's whole life.
    std::unique_ptr<QComboBox> combo = std::make_unique<QComboBox>();
    std::unique_ptr<TStyleSwitcher> switcher;
    // Each hook below records its effect here instead of acting: `messages` gets error texts,
    // `notices` gets notice texts, `writes` counts stored-register writes and `exits` counts
    // requests to end the program.
    QStringList messages;
    QStringList notices;
    int writes = 0;
    int exits = 0;
    // When true, the notice hook calls its `closed` callback at once, as if the user dismissed it
    // immediately; when false, the callback is kept in `pendingClose` so a test can decide when
    // the notice closes.
    bool autoCloseNotice = true;
    std::function<void()> pendingClose;

    explicit TStyleFixture(const QStringList &files = {"Air.style", "Dark.style", "Light.style"})
    {
        // Files are written into a "Styles" sub-folder of the temporary directory, created with
        // mkpath first so the writes below succeed.
        folder = QDir(dir.path()).filePath("Styles");
        QDir().mkpath(folder);
        for (const QString &file : files)
            WriteFile(QDir(folder).filePath(file));
        combo->setObjectName("ComboStyles");
        // The switcher is built after the combo gets its object name and before any hook is set.
        // Every hook is in place before a test can change the combo.
        switcher = std::make_unique<TStyleSwitcher>(combo.get());
        switcher->SetStylesFolder(folder);
        switcher->SetWriteRegisters([this] { ++writes; });
        switcher->SetMessage([this](const QString &text) { messages << text; });
        switcher->SetNotice([this](const QString &text, std::function<void()> closed) {
            notices << text;
            if (autoCloseNotice)
                closed();
            else
                pendingClose = closed;
        });
        switcher->SetExit([this] { ++exits; });
    }
    // The combo's item texts in order, used to check both which items the list holds and their
    // order.
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
};

}  // namespace

class TestStyles : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. Language 0 makes the switcher's messages Polish, as the expected
    // strings assume. Clearing the application sheet keeps a sheet left by an earlier test from
    // counting as already in force.
    void init()
    {
        LanguageState().SetIndex(0);
        qApp->setStyleSheet(QString());
    }

    // `kind` is stored as an int and compared as one. `extra` holds only the names beyond the
    // three design names (Air, Dark, Light): "Dark" and "Air" never appear in it, but a lower-case
    // "dark" does.
    void listing_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("empty folder") << QStringList{} << int(TStyleListingKind::NoFiles) << QStringList{};
        QTest::newRow("only other files") << QStringList{"readme.txt", "Dark.css"} << int(TStyleListingKind::NoFiles)
                                          << QStringList{};
        QTest::newRow("Dark and one other") << QStringList{"Dark.style", "Ocean.style"}
                                            << int(TStyleListingKind::Files) << QStringList{"Ocean"};
        QTest::newRow("design names are not repeated")
            << QStringList{"Air.style", "Dark.style", "Light.style"} << int(TStyleListingKind::Files) << QStringList{};
        // "Blue.Style" counts despite its capital extension. "My.night.style" keeps its inner dot,
        // and "Sub/Deep.style" is ignored because it lies in a sub-folder.
        QTest::newRow("sorted, capital extension, inner dots, no sub-folders")
            << QStringList{"Zen.style", "Blue.Style", "My.night.style", "notes.txt", "Sub/Deep.style"}
            << int(TStyleListingKind::Files) << QStringList{"Blue", "My.night", "Zen"};
        QTest::newRow("names compare exactly") << QStringList{"dark.style"} << int(TStyleListingKind::Files)
                                               << QStringList{"dark"};
    }
    void listing()
    {
        QFETCH(QStringList, files);
        QFETCH(int, kind);
        QFETCH(QStringList, extra);
        QTemporaryDir dir;
        // Made in every row so the row that writes "Sub/Deep.style" can create its file.
        QDir().mkpath(dir.filePath("Sub"));
        for (const QString &file : files)
            WriteFile(dir.filePath(file));
        const TStyleListing listing = ListStyleFolder(dir.path());
        QCOMPARE(int(listing.kind), kind);
        QCOMPARE(listing.extraNames, extra);
    }

    // With no folder, FillStyleList fails, yet the three design items are already in the combo and
    // nothing is stored.
    void missingFolderStopsCreation()
    {
        TStyleFixture f;
        f.switcher->SetStylesFolder(QDir(f.dir.path()).filePath("NoSuchFolder"));
        QCOMPARE(ListStyleFolder(f.switcher->StylesFolder()).kind, TStyleListingKind::NoFolder);
        QVERIFY(!f.switcher->FillStyleList());
        QCOMPARE(f.Items(), (QStringList{"Air", "Dark", "Light"}));
        QCOMPARE(f.writes, 0);
    }

    // Extras follow the design items. A design file that exists ("Dark") is not listed a second
    // time.
    void filledListKeepsDesignItemsFirst()
    {
        TStyleFixture f({"Dark.style", "Ocean.style"});
        QVERIFY(f.switcher->FillStyleList());
        QCOMPARE(f.Items(), (QStringList{"Air", "Dark", "Light", "Ocean"}));
        QCOMPARE(f.writes, 0);
        QCOMPARE(f.messages, QStringList());
    }

    // With no style files, "Default" is added after the design items and index 0 stays selected.
    // FirstStyleChanged starts false.
    void emptyFolderStoresNothingAndReportsNothing()
    {
        TStyleFixture f(QStringList{});
        QVERIFY(!f.switcher->FillStyleList());
        QCOMPARE(f.Items(), (QStringList{"Air", "Dark", "Light", "Default"}));
        QCOMPARE(f.combo->currentIndex(), 0);
        QCOMPARE(f.writes, 0);
        QCOMPARE(f.messages, QStringList());
        QVERIFY(!f.switcher->FirstStyleChanged());
        // The show sequence's selection is then the first change: no notice, no end.
        f.switcher->SelectStoredStyle(1);
        QCOMPARE(f.messages, QStringList{"Nie znaleziono pliku stylu: Dark"});
        QCOMPARE(f.writes, 1);
        QCOMPARE(f.notices, QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(f.exits, 0);
    }

    // Dark is rewritten with distinct content so the sheet comparison below proves the file itself
    // was read and applied.
    void firstChangeQuietLaterChangeEnds()
    {
        TStyleFixture f;
        QVERIFY(f.switcher->FillStyleList());
        WriteFile(QDir(f.folder).filePath("Dark.style"), "QLabel { color: #0a0b0c; }\n");
        f.switcher->SelectStoredStyle(1);
        QCOMPARE(f.writes, 1);
        QCOMPARE(f.notices, QStringList());
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: #0a0b0c; }\n"));
        QVERIFY(f.switcher->FirstStyleChanged());

        // The second change stores again and shows the notice, but the exit only happens once
        // events are processed.
        f.combo->setCurrentIndex(2);
        QCOMPARE(f.writes, 2);
        QCOMPARE(f.notices, QStringList{"Po zmianie stylu nastąpi zamknięcie aplikacji. Uruchom aplikację ponownie."});
        // The end is queued: it happens after the notice, from the event loop.
        QCOMPARE(f.exits, 0);
        QCoreApplication::processEvents();
        QCOMPARE(f.exits, 1);
        QCOMPARE(f.messages, QStringList());
    }

    // Any language index other than 0, including -1 for no selection, gives the English text.
    void noticeLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("notice");
        const QString en = "After changing the style, the application will close. Please restart the application.";
        QTest::newRow("Polski") << 0 << "Po zmianie stylu nastąpi zamknięcie aplikacji. Uruchom aplikację ponownie.";
        QTest::newRow("English") << 1 << en;
        QTest::newRow("no selection") << -1 << en;
    }
    void noticeLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, notice);
        QCOMPARE(StyleChangeNotice(language), notice);
    }

    // Selecting the stored style is the first change and the combo change is the second.
    // Processing events alone does not end the program while the notice is open; ending waits for
    // `pendingClose`.
    void exitWaitsForTheNoticeToClose()
    {
        TStyleFixture f;
        f.autoCloseNotice = false;
        QVERIFY(f.switcher->FillStyleList());
        LanguageState().SetIndex(1);
        f.switcher->SelectStoredStyle(1);
        f.combo->setCurrentIndex(0);
        QCOMPARE(f.notices.size(), 1);
        QCOMPARE(f.notices[0],
                 QStringLiteral("After changing the style, the application will close. Please restart the application."));
        QCoreApplication::processEvents();
        QCOMPARE(f.exits, 0);
        QVERIFY(f.pendingClose);
        f.pendingClose();
        QCoreApplication::processEvents();
        QCOMPARE(f.exits, 1);
    }

    // "Default" has no file even when chosen, so the not-found message appears and the value is
    // still stored (writes goes from 1 to 2). As a later change, it shows the notice and ends the
    // program.
    void defaultChosenLaterIsReportedStoredAndEnds()
    {
        TStyleFixture f(QStringList{});
        QVERIFY(!f.switcher->FillStyleList());
        f.switcher->SelectStoredStyle(2);  // first change
        f.messages.clear();
        f.combo->setCurrentIndex(f.combo->findText("Default"));
        QCOMPARE(f.messages, QStringList{"Nie znaleziono pliku stylu: Default"});
        QCOMPARE(f.writes, 2);
        QCOMPARE(f.notices.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.exits, 1);
    }

    // QComboBox emits no index change when the index already stands there, so nothing is stored
    // and the first change is still to come.
    void storedIndexAlreadySelected()
    {
        TStyleFixture f;
        QVERIFY(f.switcher->FillStyleList());
        f.switcher->SelectStoredStyle(0);  // the list already stands there: no change event
        QCOMPARE(f.writes, 0);
        f.combo->setCurrentIndex(1);  // the user's first change: no notice
        QCOMPARE(f.notices, QStringList());
        f.combo->setCurrentIndex(2);
        QCOMPARE(f.notices.size(), 1);
    }

    // When both spellings exist, the ".Style" file is returned; a name with no file gives an empty
    // string.
    void capitalExtensionIsPreferred()
    {
        TStyleFixture f({"Ocean.Style", "Ocean.style"});
        QCOMPARE(FindStyleFile(f.folder, "Ocean"), QDir(f.folder).filePath("Ocean.Style"));
        QCOMPARE(FindStyleFile(f.folder, "Nothing"), QString());
    }

    // Without SetNotice, the switcher opens its own information box and returns at once. The box
    // is found among the top-level widgets.
    void defaultNoticeDoesNotBlock()
    {
        QComboBox combo;
        TStyleSwitcher switcher(&combo);
        QTemporaryDir dir;
        switcher.SetStylesFolder(dir.path());
        switcher.SetMessage([](const QString &) {});
        int exits = 0;
        switcher.SetExit([&] { ++exits; });
        // The first change is quiet, so only this second one raises the notice.
        combo.setCurrentIndex(1);
        combo.setCurrentIndex(2);  // returns although the notice is open
        QMessageBox *box = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *candidate = qobject_cast<QMessageBox *>(widget))
                box = candidate;
        }
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Po zmianie stylu nastąpi zamknięcie aplikacji. Uruchom aplikację ponownie."));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(exits, 0);
        box->button(QMessageBox::Ok)->click();
        // QTRY_COMPARE keeps processing events until the queued exit runs or its timeout passes.
        QTRY_COMPARE(exits, 1);
    }

    // A missing style reports the Polish not-found text and leaves the sheet already in force
    // untouched.
    void loginWindowStyle()
    {
        TStyleFixture f;
        WriteFile(QDir(f.folder).filePath("Light.style"), "QWidget { color: #101010; }\n");
        QStringList messages;
        LoadLoginStyle(f.folder, "Light", [&](const QString &text) { messages << text; });
        QCOMPARE(messages, QStringList());
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: #101010; }\n"));
        LoadLoginStyle(f.folder, "Gone", [&](const QString &text) { messages << text; });
        QCOMPARE(messages, QStringList{"Nie znaleziono pliku stylu: Gone"});
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QWidget { color: #101010; }\n"));
    }

    // The sheet in force is never set again: setting one re-polishes every widget of every
    // window. The login window loads the stored style, then the main window's show selects it.
    void sameSheetIsNotAppliedAgain()
    {
        // The event filter counts StyleChange events on a shown label, and each real re-polish
        // produces one.
        TStyleFixture f;
        WriteFile(QDir(f.folder).filePath("Dark.style"), "QLabel { color: #202020; }\n");
        QLabel label(QStringLiteral("Vantorel"));
        label.show();
        struct StyleChanges : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::StyleChange) ++count;
                return false;
            }
        } changes;
        label.installEventFilter(&changes);
        LoadLoginStyle(f.folder, "Dark", [](const QString &) {});
        QVERIFY(changes.count > 0);
        changes.count = 0;
        // After Dark is loaded for the login window, selecting Dark still stores the choice
        // (writes becomes 1) but causes no StyleChange.
        f.combo->setCurrentIndex(1);
        LoadLoginStyle(f.folder, "Dark", [](const QString &) {});
        QCoreApplication::processEvents();
        QCOMPARE(f.combo->currentText(), QStringLiteral("Dark"));
        QCOMPARE(f.writes, 1);
        QCOMPARE(changes.count, 0);
        // Another sheet is applied as before.
        f.combo->setCurrentIndex(2);
        QVERIFY(changes.count > 0);
        QCOMPARE(f.notices.size(), 1);
    }

    // The stored style is read once, before the windows exist: the login window's show and the
    // main window's selection find it in force without reading the file again; with another
    // sheet in force the file is looked for as before.
    void styleInForceIsNotReadAgain()
    {
        // Deleting the file after the quiet load shows that the later login load and selection
        // take the sheet in force without reading the file.
        TStyleFixture f;
        const QString path = QDir(f.folder).filePath("Dark.style");
        WriteFile(path, "QLabel { color: #303030; }\n");
        QVERIFY(f.switcher->FillStyleList());
        ApplyStoredStyleQuietly(f.folder, "Dark");
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: #303030; }\n"));
        QVERIFY(QFile::remove(path));
        QStringList messages;
        LoadLoginStyle(f.folder, "Dark", [&](const QString &text) { messages << text; });
        f.switcher->SelectStoredStyle(1);
        QCOMPARE(messages, QStringList());
        QCOMPARE(f.messages, QStringList());
        QCOMPARE(f.writes, 1);
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: #303030; }\n"));

        // Once the sheet is cleared, the deleted file is looked for again and reported as missing.
        qApp->setStyleSheet(QString());
        LoadLoginStyle(f.folder, "Dark", [&](const QString &text) { messages << text; });
        QCOMPARE(messages, QStringList{"Nie znaleziono pliku stylu: Dark"});
    }

    // Only the exact name "Light" gives image 6; "light" in lower case and every other name give
    // 5.
    void gridImage_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("image");
        QTest::newRow("Light") << "Light" << 6;
        QTest::newRow("Dark") << "Dark" << 5;
        QTest::newRow("light lower case") << "light" << 5;
        QTest::newRow("other") << "Ocean" << 5;
    }
    void gridImage()
    {
        QFETCH(QString, style);
        QFETCH(int, image);
        QCOMPARE(GridImageIndex(style), image);
    }

    // Polish because `init` sets language 0; the path is embedded as given.
    void loadFailureMessage()
    {
        QCOMPARE(StyleLoadFailedMessage("/x/Styles/Dark.style"),
                 QStringLiteral("Nie udało się załadować stylu: /x/Styles/Dark.style"));
    }
};

// QTEST_MAIN creates the application object that the widget and qApp calls need, then runs each
// private slot. The moc include below is required because the Q_OBJECT class is declared in this
// .cpp file.
QTEST_MAIN(TestStyles)
#include "tst_Styles.moc"
