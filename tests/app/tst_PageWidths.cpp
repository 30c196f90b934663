// ctest-labels: gui
// Every tab page of the real main window fits the width the window gives it, in both languages
// and every style, with the blocks that make a page widest shown; every row of every page and
// window can be scrolled into view on the screen; the status line shows a long text whole without
// widening the window, and a longer one in its own height; an answer shown under the button the
// user pressed stays in view when the page is laid out again.
#include "app/Vantore.h"
#include "charts/HourlyReserve.h"
#include "charts/ui/ChartEdit.h"
#include "charts/RDNPlanSnapshot.h"
#include "charts/ui/MobilePlanDetails.h"
#include "charts/ui/RDNConfigSection.h"
#include "monitoring/Accounts.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/ui/FlowPictures.h"
#include "monitoring/ui/PinForm.h"
#include "settings/InverterProtocols.h"
#include "settings/ui/NRGTab.h"
#include "settings/ui/OptionsTab.h"
#include "setup/ui/Networks.h"
#include "setup/ui/RegisterVT.h"
#include "setup/ui/Update_checkVT.h"
#include "setup/ui/WifiSetupGroup.h"
#include "setup/ui/Wizzard.h"
#include "widgets/WindowSetup.h"
#include "support/MessageBoxes.h"
#include "support/OffscreenScreens.h"
#include "support/PageFit.h"
#include "support/PaintCount.h"
#include "support/WindowsUnderTest.h"
#include "widgets/Language.h"
#include "widgets/StatusLabel.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace vantorel;
using namespace vantorel::test;

namespace {

// The inverter and BMS texts of a demo login in db/demo.sql.
std::pair<QString, QString> DemoTexts(const QString &login)
{
    QFile file(QStringLiteral(VANTOREL_SOURCE_DIR "/db/demo.sql"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QRegularExpression update(
        QStringLiteral("INV_Parameters = '([^']*)',\\s*BMS_Parameters = '([^']*)'\\s*WHERE e_login = '%1'").arg(login));
    const QRegularExpressionMatch m = update.match(QString::fromUtf8(file.readAll()));
    return {m.captured(1), m.captured(2)};
}

// A reading that fills the data page at its widest: 16 cells, every one balancing, wide numbers.
TThreadReading WidestReading()
{
    TBMSData r;
    r.IsValid = true;
    r.HasBMSData = true;
    r.HasNRGData = true;
    r.CellCount = 16;
    for (int i = 1; i <= 16; ++i) r.CellVoltage[i] = 3.253f;
    r.CellMin = r.CellMax = 3.253f;
    r.CellMinNr = 1;
    r.CellMaxNr = 16;
    r.BalanceBytes = 0xFFFF;
    r.Voltage = 52.48f;
    r.Current = -140.25f;
    r.BMSPower = -7360;
    r.SOC = 55.0;
    r.RemainingCapacity = 280.00f;
    r.Cycles = 1234;
    r.TemperatureMax = 27.5f;
    r.GridVoltageL1 = r.GridVoltageL2 = r.GridVoltageL3 = 232.4f;
    r.OutputVoltage = 229.8f;
    r.OutputLoad = 100;
    r.OutputPowerL1 = r.OutputPowerL2 = r.OutputPowerL3 = 3344;
    r.OutputPowerTotal = 10032;
    r.InputVoltageS1 = r.InputVoltageS2 = 480.5f;
    r.InputCurrentS1 = r.InputCurrentS2 = 18.5f;
    r.PVPowerS1 = r.PVPowerS2 = 6088;
    r.PVPowerTotal = 12176;
    r.BatteryVoltage = 52.3f;
    r.BatteryCurrent = -140.2f;
    r.HeatSink = 42;
    r.SSValue = r.SSVValue = 1000;
    r.GenPower = 5000;
    r.NRGTemp1 = r.NRGTemp2 = r.NRGTemp3 = r.NRGTemp4 = -15.3f;
    r.FirmwareVerText = QStringLiteral("7.120");
    r.RSSI = 60;
    TThreadReading reading;
    reading.account = 1;
    reading.data = r;
    return reading;
}

QString StyleFile(const QString &name)
{
    return FindStyleFile(QDir(QStringLiteral(VANTOREL_SOURCE_DIR)).filePath(QStringLiteral("resources/Styles")), name);
}

const QStringList Styles{QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Air")};

// A row for each language and style, in the columns "language" and "style".
void LanguageAndStyleRows()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("style");
    for (int language : {0, 1}) {
        for (const QString &style : Styles)
            QTest::addRow("%s %s", language ? "EN" : "PL", qPrintable(style)) << language << style;
    }
}

// Where a widget lies in its scroll area's view.
QRect InView(const QScrollArea *area, const QWidget *widget)
{
    return {widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size()};
}

}  // namespace

class TestPageWidths : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowsUnderTest> program_;

    TForm1 *Main() const { return program_->windows->Form1; }

    // The main window shown in the language and style asked, with account 1 current.
    void ShowMain(int language, const QString &style)
    {
        // As the program shows them.
        program_->windows->ShowLoginWindow();
        ShowOverOwner(Main(), program_->windows->FormLogin);
        QVERIFY(QTest::qWaitForWindowExposed(Main()));
        QVERIFY(ApplyStyleSheetFile(StyleFile(style)));
        Main()->ComboBoxLanguage->setCurrentIndex(language);
        Main()->Language()->ChangeLanguage();
    }

    // The options page as widest: the protocol's look, the BMS read with its expansion block and
    // the Wi-Fi group's LED help shown.
    void ShowWidestOptions(int protocol)
    {
        TOptionsTab *tab = Main()->OptionsTab();
        const auto [inverter, bms] = DemoTexts(QStringLiteral("demo0001"));
        QVERIFY(!inverter.isEmpty() && !bms.isEmpty());
        tab->ApplyInverterParameters(1, inverter);
        if (protocol != InverterProtocol::DEYE) {
            tab->ComboINVProtocol->setCurrentIndex(protocol);
            tab->ComboINVProtocolChange();
        }
        tab->ApplyBmsParameters(bms, QStringLiteral("demo0001"));
        QVERIFY(tab->EditExpAddr[3]->isEnabled());
        Main()->WifiGroup->layConfigInfo->show();
        Main()->Button2->show();  // hidden in use; shown here so that its place is checked too
    }

    // The page shown as the user comes to it (from another tab, so the window takes the page's
    // width), at its widest and tallest: the options page with `protocol`'s look (-1 none), the
    // data page with a reading of three phases, three strings and 16 cells.
    QWidget *ShowPageAtItsWidest(const QString &page, int protocol)
    {
        if (protocol >= 0) ShowWidestOptions(protocol);
        Main()->Counts.phaseCount = {3, 3, 3};
        Main()->Counts.stringCount = {3, 3, 3};
        Main()->ApplyThreadReading(WidestReading());
        QWidget *shown = Main()->findChild<QWidget *>(page);
        if (!shown) return nullptr;
        Main()->TabControl1->setCurrentWidget(shown == Main()->TabItemData ? Main()->TabItem5 : Main()->TabItemData);
        Main()->TabControl1->setCurrentWidget(shown);
        return shown;
    }

private slots:
    void init()
    {
        TAccountsSnapshot accounts;
        accounts.accounts[0] = {QStringLiteral("demo0001"), QStringLiteral("VantorelDemo1")};
        accounts.available[0] = true;
        accounts.current = 1;
        TAccounts::Instance().Set(accounts);
        program_ = std::make_unique<TWindowsUnderTest>();
    }

    void cleanup()
    {
        program_.reset();
        qApp->setStyleSheet(QString());
        TAccounts::Instance().Set(TAccountsSnapshot{});
    }

    void pageFitsItsWidth_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("protocol");  // options page: the protocol shown; -1 none
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("scrollAreas");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("style");
        struct TPage {
            const char *tag, *page;
            int protocol, width, scrollAreas;
        };
        const TPage pages[] = {
            {"data", "TabItemData", -1, 370, 1},
            {"options Deye HV", "TabItem4", InverterProtocol::DEYE, 370, 1},
            {"options FoxESS", "TabItem4", InverterProtocol::FOXH, 370, 1},
            {"options SRNE", "TabItem4", InverterProtocol::SRNE, 370, 1},
            // The memo alone fills its page and scrolls itself.
            {"FoxESS memo", "TabItemFox", InverterProtocol::FOXH, 370, 0},
            {"NRG", "TabItem5", -1, 370, 1},
            {"RDN", "TabItemRDN", -1, 370, 1},
            {"charts", "TabItem1", -1, 1105, 1},
        };
        for (const TPage &p : pages) {
            for (int language : {0, 1}) {
                for (const QString &style : Styles) {
                    QTest::addRow("%s %s %s", p.tag, language ? "EN" : "PL", qPrintable(style))
                        << QString::fromLatin1(p.page) << p.protocol << p.width << p.scrollAreas << language << style;
                }
            }
        }
    }
    void pageFitsItsWidth()
    {
        QFETCH(QString, page);
        QFETCH(int, protocol);
        QFETCH(int, width);
        QFETCH(int, scrollAreas);
        QFETCH(int, language);
        QFETCH(QString, style);
        ShowMain(language, style);
        QWidget *shown = ShowPageAtItsWidest(page, protocol);
        QVERIFY(shown);
        QTRY_COMPARE(Main()->width(), width);
        QCoreApplication::processEvents();
        QStringList past;
        QTRY_VERIFY2((past = ChildrenPastRightEdge(shown)).isEmpty(), qPrintable(past.join(QStringLiteral(", "))));
        QCOMPARE(ScrollAreaCount(shown), scrollAreas);
    }

    // Every row of every page and window can be brought into view at the size the program gives
    // it, on the screen it has: the window's bottom lies on the screen, and nothing lies below it
    // or past the end of its page's scrolling. The screen is a laptop's less its panel, lower than
    // the main window's 712 and the login window's 660 with their title bars.
    void everyRowInReach_data()
    {
        QTest::addColumn<QString>("window");  // "main" or the object name of another window
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("style");
        struct TPage {
            const char *tag, *window, *page;
            int protocol;
        };
        const TPage pages[] = {
            {"data", "main", "TabItemData", -1},
            {"options Deye HV", "main", "TabItem4", InverterProtocol::DEYE},
            {"options FoxESS", "main", "TabItem4", InverterProtocol::FOXH},
            {"options SRNE", "main", "TabItem4", InverterProtocol::SRNE},
            {"FoxESS memo", "main", "TabItemFox", InverterProtocol::FOXH},
            {"NRG", "main", "TabItem5", -1},
            {"RDN", "main", "TabItemRDN", -1},
            {"charts", "main", "TabItem1", -1},
            {"login", "FormLogin", "", -1},
            {"registration", "FormRegistering", "", -1},
            {"update", "FormUpdate", "", -1},
            {"chart edit", "FormChartEdit", "", -1},
            {"networks", "FormNetworks", "", -1},
            {"wizard", "FormWizzard", "", -1},
            {"plan details", "MobilePlanDetails", "", -1},
        };
        for (const TPage &p : pages) {
            for (int language : {0, 1}) {
                for (const QString &style : Styles) {
                    QTest::addRow("%s %s %s", p.tag, language ? "EN" : "PL", qPrintable(style))
                        << QString::fromLatin1(p.window) << QString::fromLatin1(p.page) << p.protocol << language
                        << style;
                }
            }
        }
    }
    void everyRowInReach()
    {
        QFETCH(QString, window);
        QFETCH(QString, page);
        QFETCH(int, protocol);
        QFETCH(int, language);
        QFETCH(QString, style);
        ShowMain(language, style);
        TAppWindows &windows = *program_->windows;
        QWidget *shown = Main();
        std::unique_ptr<QWidget> details;
        if (window == "main") {
            QWidget *tab = ShowPageAtItsWidest(page, protocol);
            QVERIFY(tab);
            QTRY_COMPARE(Main()->width(), Main()->WindowWidthFor(tab));
        } else if (window == "FormLogin") {
            windows.ShowLoginWindow();
            shown = windows.FormLogin;
        } else if (window == "MobilePlanDetails") {
            TPlanSnapshot none{};
            details.reset(TMobilePlanDetails::Execute(Main(), none, THourlyReserve(), QDate(2026, 6, 15)));
            shown = details.get();
        } else {
            shown = nullptr;
            for (QWidget *other : std::initializer_list<QWidget *>{windows.FormRegistering, windows.FormUpdate,
                                                                  windows.FormChartEdit, windows.FormNetworks,
                                                                  windows.FormWizzard})
                if (other->objectName() == window) shown = other;
            QVERIFY2(shown, qPrintable(window));
            ShowOverOwner(shown, Main());
        }
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCoreApplication::processEvents();
        const QRect room = shown->screen()->availableGeometry();
        const QRect frame = shown->frameGeometry();
        QVERIFY2(frame.top() >= room.top() && frame.bottom() <= room.bottom(),
                 qPrintable(QStringLiteral("%1..%2 on a screen of %3..%4")
                                .arg(frame.top()).arg(frame.bottom()).arg(room.top()).arg(room.bottom())));
        QStringList out;
        QTRY_VERIFY2((out = ChildrenOutOfReach(shown)).isEmpty(), qPrintable(out.join(QStringLiteral(", "))));
    }

    // As the program starts on the laptop's screen, in either mode and every style: the login
    // window opens with its frame on the screen's free area and no taller than its contents need,
    // and the main window a cancel leads to opens with its frame there too.
    void windowsOpenWithTheirFramesOnTheScreen_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("serverMode");
        for (const QString &style : Styles) {
            QTest::addRow("%s, server mode", qPrintable(style)) << style << true;
            QTest::addRow("%s, direct mode", qPrintable(style)) << style << false;
        }
    }
    void windowsOpenWithTheirFramesOnTheScreen()
    {
        QFETCH(QString, style);
        QFETCH(bool, serverMode);
        program_.reset();
        // Styled before the first window, as the program's start does.
        QVERIFY(ApplyStyleSheetFile(StyleFile(style)));
        program_ = std::make_unique<TWindowsUnderTest>(
            TWindowsUnderTest::TOpen::LoginFirst,
            [serverMode](TSettingsStore &store) { store.WriteInteger(QStringLiteral("Server_EN"), serverMode ? 1 : 0); });
        TAppWindows &windows = *program_->windows;
        TFormLogin *login = windows.FormLogin;
        QVERIFY(QTest::qWaitForWindowExposed(login));
        QTRY_VERIFY(windows.Complete());
        QVERIFY(RunQueuedWork());
        const auto onScreen = [](QWidget *window) {
            const QRect room = window->screen()->availableGeometry();
            const QRect frame = window->frameGeometry();
            const bool in = room.contains(frame);
            if (!in)
                qWarning("%s: frame %d,%d %dx%d on a free area of %d,%d %dx%d", qPrintable(window->objectName()),
                         frame.x(), frame.y(), frame.width(), frame.height(), room.x(), room.y(), room.width(),
                         room.height());
            return in;
        };
        QVERIFY(onScreen(login));
        QVERIFY(login->frameGeometry().height() > login->height());  // a title bar
        QCOMPARE(login->height(), login->layout()->totalSizeHint().height());
        TakeMessages();
        login->Button2->click();
        QTRY_VERIFY(Main()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(Main()));
        QVERIFY(RunQueuedWork());
        QVERIFY(onScreen(Main()));
        TakeMessages();
    }

    // A tab change lays the coming page out at the size the window gives it on its tab (the width
    // of the tab, the height the status line leaves it there) and at no other on the way, whether
    // a click, a key or the program changes the tab; after it, the page fills the window and follows
    // it again.
    void comingPageLaidOutAtItsSizeOnly_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("width");
        for (const char *how : {"click", "program"}) {
            const QByteArray by = QByteArray(" by ") + how;
            QTest::newRow("charts to data" + by) << "TabItem1" << "TabItemData" << how << 370;
            QTest::newRow("data to charts" + by) << "TabItemData" << "TabItem1" << how << 1105;
            QTest::newRow("options to charts" + by) << "TabItem4" << "TabItem1" << how << 1105;
            QTest::newRow("data to options" + by) << "TabItemData" << "TabItem4" << how << 370;
            // The plan tab shows no status line.
            QTest::newRow("NRG to plan" + by) << "TabItem5" << "TabItemRDN" << how << 370;
            QTest::newRow("plan to charts" + by) << "TabItemRDN" << "TabItem1" << how << 1105;
            QTest::newRow("charts to plan" + by) << "TabItem1" << "TabItemRDN" << how << 370;
        }
        // The next tab with Ctrl+Tab.
        QTest::newRow("charts to data by key") << "TabItem1" << "TabItemData" << "key" << 370;
        QTest::newRow("plan to charts by key") << "TabItemRDN" << "TabItem1" << "key" << 1105;
    }
    void comingPageLaidOutAtItsSizeOnly()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, how);
        QFETCH(int, width);
        ShowMain(1, QStringLiteral("Dark"));
        // A status text that takes more lines in the narrow window than in the wide one.
        Main()->Info_Label->setText(QStringLiteral("Nie odczytano wykresow. Ponow odczyt. Charts could not be loaded."));
        QTabWidget *tabs = Main()->TabControl1;
        QWidget *page = Main()->findChild<QWidget *>(to);
        // Come to the first page as the user does, from another tab.
        QWidget *first = Main()->findChild<QWidget *>(from);
        tabs->setCurrentWidget(first == Main()->TabItem5 ? Main()->TabItemData : Main()->TabItem5);
        tabs->setCurrentWidget(first);
        QTRY_COMPARE(Main()->width(), first == Main()->TabItem1 ? 1105 : 370);
        QVERIFY(RunQueuedWork());

        struct TSizes : QObject {
            QList<QSize> seen;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Resize) seen << static_cast<QResizeEvent *>(event)->size();
                return false;
            }
        } sizes;
        page->installEventFilter(&sizes);
        if (how == QLatin1String("click"))
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(page)).center());
        else if (how == QLatin1String("key"))
            QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
        else
            tabs->setCurrentWidget(page);
        QCOMPARE(tabs->currentWidget(), page);
        QTRY_COMPARE(Main()->width(), width);
        QVERIFY(RunQueuedWork());
        const QSize fills = tabs->currentWidget()->parentWidget()->size();  // the pages' stack
        QCOMPARE(page->size(), fills);
        for (const QSize &seen : sizes.seen) QCOMPARE(seen, fills);

        // Let go: a wider window widens the page.
        Main()->resize(width + 40, Main()->height());
        QTRY_COMPARE(page->width(), fills.width() + 40);
    }

    // While the user fills in the login window, the narrow tabs' pages are laid out at the size
    // their tabs show them at: at a page's first visit nothing in it is laid out again, the plan
    // tab's texts and charts included.
    void narrowPagesLaidOutBeforeTheirFirstVisit_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *page : {"TabItemData", "TabItem4", "TabItem5", "TabItemRDN"}) QTest::newRow(page) << page;
    }
    void narrowPagesLaidOutBeforeTheirFirstVisit()
    {
        QFETCH(QString, page);
        program_.reset();
        program_ = std::make_unique<TWindowsUnderTest>(TWindowsUnderTest::TOpen::LoginFirst);
        QTRY_VERIFY(program_->windows->Complete());
        // The last of the steps taken meanwhile renders the data tab's pictures.
        auto *house = Main()->findChild<TFlowPicture *>(QStringLiteral("ImageHouse"));
        QTRY_VERIFY(!house->Pixmap().isNull());
        Main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Main()));
        QVERIFY(RunQueuedWorkTurns(3));

        QWidget *shown = Main()->findChild<QWidget *>(page);
        struct TResized : QObject {
            QStringList widgets;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Resize && static_cast<QResizeEvent *>(event)->oldSize().isValid())
                    widgets << watched->objectName() + QLatin1Char(' ') + QLatin1String(watched->metaObject()->className());
                return false;
            }
        } resized;
        shown->installEventFilter(&resized);
        for (QWidget *w : shown->findChildren<QWidget *>()) w->installEventFilter(&resized);
        QTabWidget *tabs = Main()->TabControl1;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(shown)).center());
        QCOMPARE(tabs->currentWidget(), shown);
        QVERIFY(RunQueuedWorkTurns(3));
        QVERIFY2(resized.widgets.isEmpty(), qPrintable(resized.widgets.join(QStringLiteral(", "))));
    }

    // Rows shown on a page while it is hidden (as readings show a battery's cells): the page comes
    // back painted at its new size only, nothing squeezed to the size it had when it was hidden and
    // nothing laid out and painted again a turn later.
    void pageGrownWhileHiddenPaintedAtItsSizeOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("data") << QStringLiteral("TabItemData");
        QTest::newRow("options") << QStringLiteral("TabItem4");
    }
    void pageGrownWhileHiddenPaintedAtItsSizeOnly()
    {
        QFETCH(QString, name);
        ShowMain(1, QStringLiteral("Dark"));
        QTabWidget *tabs = Main()->TabControl1;
        QWidget *page = Main()->findChild<QWidget *>(name);
        const auto visit = [&](QWidget *tab) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(tab)).center());
            QTRY_COMPARE(Main()->width(), tab == Main()->TabItem1 ? 1105 : 370);
            QVERIFY(RunQueuedWorkTurns(10));
        };
        visit(page);
        visit(Main()->TabItem1);
        QWidget *content = page->findChild<QScrollArea *>()->widget();
        for (int row = 0; row < 30; ++row) content->layout()->addWidget(new QLabel(QStringLiteral("row %1").arg(row)));

        struct TPaintedSizes : QObject {
            QList<QSize> seen;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) seen << static_cast<QWidget *>(watched)->size();
                return false;
            }
        } painted;
        content->installEventFilter(&painted);
        visit(page);
        QVERIFY(!painted.seen.isEmpty());
        QVERIFY(content->height() >= content->minimumSizeHint().height());
        for (const QSize &seen : painted.seen) QCOMPARE(seen, content->size());
    }

    // The update window fits its width whole, its group titles included: nothing of it needs a
    // sideways scroll.
    void updateWindowFitsItsWidth_data()
    {
        LanguageAndStyleRows();
    }
    void updateWindowFitsItsWidth()
    {
        QFETCH(int, language);
        QFETCH(QString, style);
        ShowMain(language, style);
        TFormUpdate *update = program_->windows->FormUpdate;
        update->show();
        QVERIFY(QTest::qWaitForWindowExposed(update));
        QCoreApplication::processEvents();
        QStringList past;
        QTRY_VERIFY2((past = ChildrenPastRightEdge(update)).isEmpty(), qPrintable(past.join(QStringLiteral(", "))));
        for (QGroupBox *group : update->findChildren<QGroupBox *>()) {
            const int title = group->fontMetrics().horizontalAdvance(group->title());
            QVERIFY2(title < group->width(), qPrintable(group->objectName()));
        }
    }

    // The USB device button, were it shown, takes a place of its own on the options page, over
    // none of its controls.
    void usbDeviceButtonCoversNothing()
    {
        ShowMain(0, Styles.first());
        ShowWidestOptions(InverterProtocol::DEYE);
        Main()->TabControl1->setCurrentWidget(Main()->TabItem4);
        QTRY_COMPARE(Main()->width(), 370);
        QWidget *page = Main()->TabItem4;
        auto placeOf = [page](QWidget *w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
        const QRect button = placeOf(Main()->Button2);
        for (const char *name : {"AccountRadioHost", "GroupBox4", "GroupBox5", "GroupBox6", "ButtonUpdate"}) {
            QWidget *other = page->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(other && other->isVisible(), name);
            QVERIFY2(!button.intersects(placeOf(other)), name);
        }
    }

    void statusLineShowsALongTextWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        for (const QString &style : Styles) {
            QTest::addRow("Wi-Fi outcome %s", qPrintable(style))
                << QStringLiteral("Konfiguracja sieci Wi-Fi przeslana prawidlowo. HomeNet") << style;
            QTest::addRow("NRG defaults %s", qPrintable(style))
                << QStringLiteral("Brak poprawnej konfiguracji NRG. Wczytano domyslne; mozesz zapisac.") << style;
        }
    }
    void statusLineShowsALongTextWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, style);
        ShowMain(0, style);
        Main()->TabControl1->setCurrentWidget(Main()->TabItem4);
        QTRY_COMPARE(Main()->width(), 370);
        Main()->Info_Label->setText(text);
        QLabel *line = Main()->Info_Label;
        // The whole text inside the label's own box, the box inside the window.
        QTRY_VERIFY(line->fontMetrics().boundingRect(line->contentsRect(), Qt::TextWordWrap, text).height()
                    <= line->contentsRect().height());
        const QRect needed = line->fontMetrics().boundingRect(line->contentsRect(), Qt::TextWordWrap, text);
        QVERIFY2(needed.width() <= line->contentsRect().width(), qPrintable(QString::number(needed.width())));
        QVERIFY(line->mapTo(Main(), QPoint(line->width(), 0)).x() <= Main()->width());
        QCOMPARE(Main()->width(), 370);
        QCOMPARE(ChildrenPastRightEdge(Main()), QStringList());
    }

    // A refusal longer than the status line's room: the line keeps its height, the NRG page's Save
    // stays where the user sees it, and the whole text is in the line's tool tip.
    void longRefusalLeavesSaveInView_data()
    {
        LanguageAndStyleRows();
    }
    void longRefusalLeavesSaveInView()
    {
        QFETCH(int, language);
        QFETCH(QString, style);
        ShowMain(language, style);
        Main()->TabControl1->setCurrentWidget(Main()->TabItem5);
        QTRY_COMPARE(Main()->width(), 370);
        auto *scroll = Main()->TabItem5->findChild<QScrollArea *>();
        QPushButton *save = Main()->NrgTab()->Button3;
        QVERIFY(scroll && save);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(RunQueuedWork());
        QVERIFY(scroll->viewport()->rect().contains(InView(scroll, save)));
        const int height = Main()->Info_Label->height();

        const TBiText refusal{QStringLiteral("Godziny NRG wymagaja firmware 5.55 lub 6.55/7.55/8.55 albo nowszej zgodnej "
                                             "wersji. Odswiez dane po aktualizacji. Firmware sterownika: 7.120 (wersja 7, "
                                             "podwersja 120); podwersja 100 lub wyzsza nie jest wersja zgodna."),
                              QStringLiteral("NRG hours need firmware 5.55 or 6.55/7.55/8.55 or a newer compatible "
                                             "version. Refresh the data after the update. Controller firmware: 7.120 "
                                             "(major 7, minor 120); a minor of 100 or more is not a compatible version.")};
        Main()->StatusLine().Begin(refusal);
        QVERIFY(RunQueuedWork());
        SettleLayouts();
        QCOMPARE(Main()->Info_Label->height(), height);
        QVERIFY2(scroll->viewport()->rect().contains(InView(scroll, save)),
                 qPrintable(QStringLiteral("Save at %1, the view %2 high")
                                .arg(InView(scroll, save).bottom())
                                .arg(scroll->viewport()->height())));
        auto *line = dynamic_cast<TStatusLabel *>(Main()->Info_Label);
        QVERIFY(line);
        const TShownLines shown = line->Shown();
        QCOMPARE(shown.lines.size(), 2);
        QVERIFY(shown.cut);
        QVERIFY(shown.lines.last().endsWith(QChar(0x2026)));
        QHelpEvent help(QEvent::ToolTip, line->rect().center(), line->mapToGlobal(line->rect().center()));
        QCoreApplication::sendEvent(line, &help);
        QTRY_COMPARE(QToolTip::text(), Qt::convertFromPlainText(L(refusal), Qt::WhiteSpaceNormal));
        QToolTip::hideText();
    }

    // The AI configuration save's answer, shown under its button at the end of the page, stays in
    // view when a text above it takes more lines a moment later (the page grows, the scroll
    // position stays).
    void aiAnswerInViewAfterTheRelayout_data()
    {
        LanguageAndStyleRows();
    }
    void aiAnswerInViewAfterTheRelayout()
    {
        QFETCH(int, language);
        QFETCH(QString, style);
        ShowMain(language, style);
        Main()->TabControl1->setCurrentWidget(Main()->TabItemRDN);
        QTRY_COMPARE(Main()->width(), 370);
        TRDNConfigSection *config = Main()->RDNConfig();
        auto *scroll = Main()->TabItemRDN->findChild<QScrollArea *>(QStringLiteral("RDNTabScroll"));
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(RunQueuedWork());
        // Without a loaded configuration the save refuses: its answer shows under the button.
        config->AISaveConfigButtonClick(config->AISaveConfigButton);
        QVERIFY(!config->AISaveStatus->text().isEmpty());
        QTRY_VERIFY(scroll->viewport()->rect().contains(InView(scroll, config->AISaveStatus)));
        const int placed = config->AISaveStatus->mapTo(scroll->widget(), QPoint(0, 0)).y();

        config->AILocationName->setText(QStringLiteral("Gmina Miejska Kraków, powiat krakowski, województwo "
                                                       "małopolskie, Rzeczpospolita Polska"));
        QTRY_VERIFY(config->AISaveStatus->mapTo(scroll->widget(), QPoint(0, 0)).y() > placed);
        QTRY_VERIFY2(scroll->viewport()->rect().contains(InView(scroll, config->AISaveStatus)),
                     qPrintable(QStringLiteral("the answer at %1..%2, the view %3 high")
                                    .arg(InView(scroll, config->AISaveStatus).top())
                                    .arg(InView(scroll, config->AISaveStatus).bottom())
                                    .arg(scroll->viewport()->height())));
    }
};

// A laptop's screen, 1366 wide and 700 high once its panel is taken off, with title bars on the
// windows.
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    if (!UseOffscreenScreens(dir, R"({"windowFrameMargins": true,
                                     "screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1366, "height": 700}]})"))
        return 1;
    QApplication app(argc, argv);
    TestPageWidths test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PageWidths.moc"
