// ctest-labels: gui map-ports
// Texts from outside the program (the server's rows and errors, a controller's replies and
// frames, the update server, the location page) are shown as plain text wherever they are shown:
// no label and no message box of any window lays out what looks like markup, and such a text
// leaves its window on the screen.
#include "app/AppWindows.h"
#include "app/Vantore.h"
#include "charts/HourlyReserve.h"
#include "charts/RDNPlanSnapshot.h"
#include "charts/ui/LocationMapForm.h"
#include "charts/ui/MobilePlanDetails.h"
#include "charts/ui/NotificationSettingsForm.h"
#include "charts/ui/RDNConfigSection.h"
#include "platform/WiFiSsid.h"
#include "setup/UpdateCheck.h"
#include "setup/ui/Update_checkVT.h"
#include "support/HttpProbe.h"
#include "support/MessageBoxes.h"
#include "support/PageFit.h"
#include "support/WindowsUnderTest.h"
#include "widgets/WindowSetup.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace vantorel;

namespace {

class NoBrowser : public IUrlOpener {
public:
    void OpenUrl(const QUrl &, QObject *, std::function<void(bool)> opened) override { opened(false); }
};

class AnyBrowser : public IUrlOpener {
public:
    void OpenUrl(const QUrl &, QObject *, std::function<void(bool)> opened) override { opened(true); }
};

class FixedNetwork final : public IWiFiSsidSource {
public:
    QString GetCurrentWiFiSSID() override { return QStringLiteral("HomeNet"); }
};

class NoUpdateHost final : public IUpdateHost {
public:
    TUpdateHostState UpdateHostState() const override
    {
        TUpdateHostState state;
        state.versionNr = 757;
        state.versionString = QStringLiteral("ver 7.57");
        return state;
    }
    void SetPollTimerEnabled(bool) override {}
    void StopPortTimer() override {}
    TStatusLine line{{}};
    TStatusLine &StatusLine() override { return line; }
    void CloseMainWindow() override {}
};

QString Describe(const QWidget *w)
{
    QStringList path;
    for (const QWidget *at = w; at; at = at->parentWidget()) {
        path.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    }
    return path.join(QLatin1Char('/'));
}

// Every label and message box of every window that would lay out markup in its text. A message
// box's own labels follow the box.
QStringList MarkupShown()
{
    QStringList found;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (box->textFormat() != Qt::PlainText) found << Describe(box) + ": " + box->text();
            continue;
        }
        auto *label = qobject_cast<QLabel *>(w);
        if (!label || label->textFormat() == Qt::PlainText) continue;
        QWidget *window = label->window();
        if (qobject_cast<QMessageBox *>(window)) continue;
        found << Describe(label);
    }
    return found;
}

// The nested tables of a place name that held the window's thread for seconds, and a picture as
// tall as thirty thousand pixels.
QString NestedTables(int depth)
{
    return QString("<table><tr><td>").repeated(depth) + QStringLiteral("x") + QString("</td></tr></table>").repeated(depth);
}
const QString HugePicture = QStringLiteral("<img width=30000 height=30000>");

}  // namespace

class TestTextsFromOutside : public QObject {
    Q_OBJECT

private slots:
    // The windows created at start, those created for each use and the message boxes they open.
    void noWindowLaysOutMarkup()
    {
        test::TWindowsUnderTest program;
        TAppWindows &windows = *program.windows;
        windows.Form1->show();
        QTemporaryDir documents;
        QPointer<QWidget> details =
            TMobilePlanDetails::Execute(windows.Form1, TPlanSnapshot{}, THourlyReserve{}, QDate(2026, 3, 5));
        QPointer<QWidget> notifications =
            TNotificationSettingsForm::Execute(windows.Form1, QStringLiteral("demo0001"), documents.path());
        NoBrowser browser;
        TLocationMapServer server;
        TLocationMapForm picker(server, browser, windows.Form1);
        picker.show();
        windows.Form1->ShowMessageAsync(HugePicture, TMessageKind::Warning);
        windows.FormUpdate->show();
        QTRY_VERIFY(!test::OpenMessageBoxes().isEmpty());

        const QStringList found = MarkupShown();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        test::TakeMessages();
        delete details;
        delete notifications;
    }

    // A place chosen on the map page reaches the plan tab as its name, shown as it is; the main
    // window keeps its size, and the name its tab's width, on as many lines as it needs.
    void chosenPlaceShowsAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("nested tables") << QString("<table><tr><td>").repeated(12) + QStringLiteral("x");
        QTest::newRow("huge picture") << HugePicture;
        QTest::newRow("longest name") << QString("Llanfairpwllgwyngyll, ").repeated(10).left(MapNameLimit);
    }
    void chosenPlaceShowsAsText()
    {
        QFETCH(QString, name);
        test::TWindowsUnderTest program;
        TForm1 *main = program.windows->Form1;
        main->show();
        main->TabControl1->setCurrentWidget(main->TabItemRDN);
        TRDNConfigSection *config = main->RDNConfig();
        AnyBrowser browser;
        TLocationMapServer server;
        config->SetLocationPicker(&browser, &server);
        QCoreApplication::sendPostedEvents();
        const QSize before = main->size();
        QTimer::singleShot(0, this, [&] {
            TLocationMapForm *picker = main->findChild<TLocationMapForm *>();
            QVERIFY(picker);
            const QByteArray target = "/select?token=" + server.Token() +
                                      "&lat=50.06&lon=19.94&tz=auto&name=" + QUrl::toPercentEncoding(name);
            QCOMPARE(test::HttpGet(server.Port(), target).status, 200);
            QTRY_VERIFY(picker->BtnAccept->isEnabled());
            picker->BtnAccept->click();
        });
        config->AIChooseLocationButton->setEnabled(true);
        config->AIChooseLocationButton->click();
        QCOMPARE(config->AILocationName->text(), name);
        QCOMPARE(config->AILocationName->textFormat(), Qt::PlainText);
        // Laid out to the end: layouts that a change set going post further changes.
        for (int pass = 0; pass < 10; ++pass) QCoreApplication::sendPostedEvents();
        QCOMPARE(main->size(), before);
        // A name that has spaces takes more lines where it is longer than the tab is wide.
        QLabel *shown = config->AILocationName;
        if (name.contains(QLatin1Char(' '))) {
            QVERIFY2(shown->minimumSizeHint().width() <= shown->width() &&
                             shown->heightForWidth(shown->width()) <= shown->height(),
                         qPrintable(QStringLiteral("%1 x %2").arg(shown->width()).arg(shown->height())));
        }
        const QStringList past = test::ChildrenPastRightEdge(main->TabItemRDN);
        QVERIFY2(past.isEmpty(), qPrintable(past.join(", ")));
        test::TakeMessages();
    }

    // A tool tip made from a text shows that text, however it looks (the network scan's error).
    void plainToolTipShowsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("huge picture") << HugePicture;
        QTest::newRow("nested tables") << NestedTables(3);
        QTest::newRow("entity and ampersand") << QStringLiteral("Scan failed: &lt; & <b>");
        QTest::newRow("two lines") << QStringLiteral("Connection refused\nby <host>");
    }
    void plainToolTipShowsItsText()
    {
        QFETCH(QString, text);
        QWidget widget;
        SetPlainToolTip(&widget, text);
        // As a tool tip lays out its text: markup when it looks like markup.
        QTextDocument shown;
        if (Qt::mightBeRichText(widget.toolTip())) shown.setHtml(widget.toolTip());
        else shown.setPlainText(widget.toolTip());
        QCOMPARE(shown.toPlainText(), text);
        SetPlainToolTip(&widget, QString());
        QCOMPARE(widget.toolTip(), QString());
    }

    // What the update server's version table says, and an error of the server, as the windows
    // show them.
    void serverTextsShowAsText_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("text");
        for (const QString place : {"new functions", "version name", "message"}) {
            QTest::addRow("%s: nested tables", qPrintable(place)) << place << NestedTables(12);
            QTest::addRow("%s: huge picture", qPrintable(place)) << place << HugePicture;
        }
    }
    void serverTextsShowAsText()
    {
        QFETCH(QString, place);
        QFETCH(QString, text);
        if (place == QLatin1String("message")) {
            QMessageBox *box = OpenMessageBox(nullptr, QMessageBox::Warning, QStringLiteral("Vantorel"),
                                              QStringLiteral("Błąd zapisu: ") + text);
            auto close = qScopeGuard([] { test::TakeMessages(); });
            QTRY_VERIFY(box->isVisible());
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QVERIFY(box->text().endsWith(text));
            // A box takes at most the screen.
            const QRect screen = box->screen()->availableGeometry();
            QVERIFY2(box->width() <= screen.width() && box->height() <= screen.height(),
                     qPrintable(QStringLiteral("%1 x %2").arg(box->width()).arg(box->height())));
            return;
        }
        // The window is open when the check's result comes, and is opened again later.
        TUpdateCheckResult rows;
        rows.asked = rows.tableRead = true;
        rows.info.newver = 758;
        rows.info.vername_tmp = QStringLiteral("7.58");
        NoUpdateHost host;
        TFormUpdate update;
        update.SetSsidSource(std::make_shared<FixedNetwork>());
        update.SetMessagePresenter([](const QString &) {});
        update.Attach(&host, nullptr, nullptr);
        update.ApplyUpdateCheckUI(rows);
        update.show();
        QCoreApplication::sendPostedEvents();
        const QSize before = update.size();
        if (place == QLatin1String("version name")) rows.info.vername_tmp = text;
        else rows.info.FUpdateNewFunctions = text;
        update.ApplyUpdateCheckUI(rows);
        update.hide();
        update.show();
        QCoreApplication::sendPostedEvents();
        QLabel *label = place == QLatin1String("version name") ? update.Label1 : update.Label2;
        QVERIFY2(label->text().contains(text), qPrintable(label->text()));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(update.size(), before);
    }
};

QTEST_MAIN(TestTextsFromOutside)
#include "tst_TextsFromOutside.moc"
