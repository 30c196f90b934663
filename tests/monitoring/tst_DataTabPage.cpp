// ctest-labels: gui
#include "common/SecretStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/DBReadGuard.h"
#include "monitoring/ServerReaders.h"
#include "monitoring/VTDataM.h"
#include "app/AppWindows.h"
#include "monitoring/ui/AccountCards.h"
#include "monitoring/ui/DataTab.h"
#include "monitoring/ui/FlowPictures.h"
#include "monitoring/ui/FlowWidgets.h"
#include "widgets/DirectPixels.h"
#include "widgets/LiveIndicators.h"
#include "widgets/Styles.h"
#include "app/Vantore.h"
#include "charts/ui/RDNLiveGauges.h"
#include "settings/ui/NRGLiveIndicators.h"
#include "widgets/WindowSetup.h"
#include "support/PageFit.h"
#include "support/ProcessCpu.h"

#include <algorithm>
#include <array>
#include <vector>
#include <QCheckBox>
#include <QApplication>
#include <QWheelEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <optional>
#include <sys/resource.h>

using namespace vantorel;

namespace {

// A reading with every flow line moving: PV 2400 W, house 900 W, battery 52,0 V x 10,0 A
// charging (520 W), so 980 W go to the grid.
TBMSData FlowingReading()
{
    TBMSData r;
    r.IsValid = true;
    r.HasBMSData = true;
    r.HasNRGData = true;
    r.CellCount = 8;
    for (int i = 1; i <= 8; ++i) r.CellVoltage[i] = 3.300f;
    r.CellVoltage[3] = 3.280f;
    r.CellVoltage[5] = 3.330f;
    r.CellMin = 3.280f;
    r.CellMinNr = 3;
    r.CellMax = 3.330f;
    r.CellMaxNr = 5;
    r.Voltage = 52.0f;
    r.Current = 10.0f;
    r.BMSPower = 520;
    r.SOC = 71.5;
    r.MOSCharge = true;
    r.MOSDisCharge = false;
    r.TemperatureMax = 23.0f;
    r.PVPowerTotal = 2400;
    r.OutputPowerTotal = 900;
    r.BatteryVoltage = 52.0f;
    r.BatteryCurrent = 10.0f;
    r.GridVoltageL1 = 251.0f;
    r.RSSI = 60;
    r.FirmwareVerText = QStringLiteral("7.300");
    r.FirmwareVerNum = 7300;
    r.NRG_Total_IN = 2400;
    r.NRG_Total_OUT = 900;
    r.NRG_Exced = 980;
    r.InvertByte = 0x0001;
    r.NRG_OUT_State = 0x0003;
    r.SonoffConnected = 0x0002;
    r.NRGTemp1 = 48.0f;
    return r;
}

bool Near(QRgb got, quint32 want)
{
    return qAbs(qRed(got) - qRed(want)) <= 2 && qAbs(qGreen(got) - qGreen(want)) <= 2
           && qAbs(qBlue(got) - qBlue(want)) <= 2 && qAlpha(got) == qAlpha(want);
}

// The largest difference of a colour channel between two pictures of the same size.
int LargestChannelDifference(const QImage &one, const QImage &other)
{
    int largest = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
            largest = std::max({largest, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

// Counts the paint events a control receives, and collects what they paint.
struct PaintEvents : QObject {
    explicit PaintEvents(QWidget *control) { control->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
    int count = 0;
    QRegion region;
};

QString StyleFile(const QString &name)
{
    return FindStyleFile(QStringLiteral(VANTOREL_SOURCE_DIR "/resources/Styles"), name);
}

// The event loop as the program runs it, for ms: unlike a test's wait it does not poll.
void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The CPU time so far of the display server whose process id VANTOREL_MEASURE_DISPLAY_PID names;
// 0 when none is named.
double DisplayServerCpuSeconds()
{
    return test::ProcessCpuSeconds(pid_t(qEnvironmentVariableIntValue("VANTOREL_MEASURE_DISPLAY_PID")));
}

}  // namespace

class TestDataTabPage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> settingsDir_;
    std::unique_ptr<TAppWindows> windows_;

    TForm1 *Form() { return windows_->Form1; }
    TDataTab *Tab() { return windows_->Form1->DataTab(); }
    // Paints at once what earlier changes left to paint, so what a test counts next is its own.
    void PaintWhatIsPending()
    {
        QCoreApplication::sendPostedEvents();
        Form()->repaint();
    }
    // The main window on its data tab with the animation stopped: the test moves it by hand.
    bool ShowStillDataTab()
    {
        Form()->show();
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        if (!QTest::qWaitForWindowExposed(Form())) return false;
        windows_->DM->TimerAnim->stop();
        // What waited for the window's first paint has run, so what a test counts next is its own.
        for (QObject *child : Form()->children()) {
            if (auto *gate = dynamic_cast<TFirstPaintGate *>(child); gate && !QTest::qWaitFor([gate] { return !gate->Holding(); }))
                return false;
        }
        return true;
    }
    template <typename T>
    T *Find(const char *name)
    {
        T *w = Form()->findChild<T *>(QLatin1String(name));
        if (!w) qWarning("no control %s", name);
        return w;
    }
    QString Text(const char *name) { return Find<QLabel>(name)->text(); }
    // The picture's drawing as its paint renders it on the shown tab, whatever opacity the
    // widget is shown with.
    QImage Drawing(TFlowPicture *picture)
    {
        Form()->show();
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        if (!QTest::qWaitForWindowExposed(Form())) return {};
        picture->repaint();
        return picture->Pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // The part of the diagram the lines cross, as the window shows it.
    QImage ShownDiagram()
    {
        const QRect area = Tab()->FlowArea->geometry();
        const QPoint at = Tab()->RectangleDown->mapTo(Form(), area.topLeft());
        return Form()->grab(QRect(at, area.size())).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The same part as the diagram's backdrop, its pictures each at its opacity and each line drawn
    // alone over them make it.
    QImage ExpectedDiagram()
    {
        QWidget *diagram = Tab()->RectangleDown;
        const QRect area = Tab()->FlowArea->geometry();
        QImage expected(area.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(diagram->palette().color(diagram->backgroundRole()));
        QPainter p(&expected);
        for (TFlowPicture *picture : diagram->findChildren<TFlowPicture *>()) {
            p.setOpacity(PaintOpacity(picture));
            p.drawPixmap(picture->pos() - area.topLeft(), picture->Pixmap());
        }
        p.setOpacity(1);
        for (TFlowBox *box : {Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat}) {
            QImage line(box->size(), QImage::Format_ARGB32_Premultiplied);
            line.fill(Qt::transparent);
            box->render(&line, {}, {}, QWidget::DrawChildren);
            p.drawImage(box->pos() - area.topLeft(), line);
        }
        p.end();
        return expected;
    }

    void Hand(int account, const TBMSData &reading)
    {
        TThreadReading handed;
        handed.account = account;
        handed.data = reading;
        Form()->ApplyThreadReading(handed);
    }

private slots:
    void init()
    {
        // The readers' process-wide guard starts afresh: no hold or check left by another test.
        TReadGuard::Instance().Reset();
        TAccountsSnapshot accounts;
        accounts.mode = TConnectionMode::Server;
        accounts.available = {true, true, false};
        accounts.current = 1;
        TAccounts::Instance().Set(accounts);
        settingsDir_ = std::make_unique<QTemporaryDir>();
        windows_ = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), settingsDir_->path()));
        windows_->SetEndProgram([] {});
        windows_->CreateAll();
    }
    void cleanup()
    {
        windows_.reset();
        TAccounts::Instance().Set(TAccountsSnapshot{});
        qApp->setStyleSheet(QString());  // a test's style goes with it
    }

    void pageControlsHaveTheirNames()
    {
        for (const char *name : {"AccountCardsHost", "GroupBox2", "GroupBox3", "ComboBoxBMS", "RectangleDown",
                                 "SkFlowPV", "SkFlowOut", "SkFlowGrid", "SkFlowBat", "ImageGrid", "ImageSignal1",
                                 "LabelRSSI1", "SwitchMOSCharge", "SwitchMOSDischarge", "LabelBat16", "ProgressBar16",
                                 "Circle16", "Label157", "LabelTotalEIN", "CircleRel11", "CheckBoxInvertRelay11",
                                 "CircleActiveBalance", "TrackBar2", "Button3", "LblSOCValue", "ArcSOCValue",
                                 "LblTempValue", "ArcTempValue", "RadioButtonT3"})
            QVERIFY2(Form()->findChild<QWidget *>(QLatin1String(name)), name);
        QVERIFY(Form()->TabItemData->isAncestorOf(Tab()));
        QVERIFY(Form()->TabItem5->isAncestorOf(Form()->NrgLive));
        QVERIFY(Form()->TabItemRDN->isAncestorOf(Form()->RdnGauges));
        QCOMPARE(Tab()->SkFlowGrid->geometry(), QRect(159, 57, 21, 32));
        QCOMPARE(Tab()->SkFlowPV->geometry(), QRect(87, 63, 74, 65));
        // Nothing shows the lines yet: the window is hidden.
        QVERIFY(!windows_->DM->TimerAnim->isActive());
    }

    void flowBoxRenders_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<QPoint>("gap");
        // At phase 0 a dash runs from 0 to 12 along the line, a gap from 12 to 22 and the next
        // dash from 22 to 36; the pixels are clear of the dots (radius 4, every 15 from 0).
        QTest::newRow("PV active") << 0 << true << false << QPoint(6, 8) << FlowPVColour << QPoint(21, 8);
        QTest::newRow("PV idle") << 0 << false << false << QPoint(6, 8) << FlowIdleLineColour << QPoint(21, 8);
        QTest::newRow("output active") << 1 << true << false << QPoint(6, 35) << FlowOutColour << QPoint(21, 35);
        QTest::newRow("output idle") << 1 << false << false << QPoint(6, 35) << FlowIdleLineColour << QPoint(21, 35);
        // Vertical lines start at y 45 and run up; reversed they start at y -30 and run down.
        QTest::newRow("grid active") << 2 << true << false << QPoint(10, 20) << FlowGridColour << QPoint(10, 24);
        QTest::newRow("grid idle") << 2 << false << false << QPoint(10, 20) << FlowIdleLineColour << QPoint(10, 24);
        QTest::newRow("battery active, towards it") << 3 << true << true << QPoint(10, 20) << FlowBatColour << QPoint(10, 8);
        QTest::newRow("battery idle") << 3 << false << false << QPoint(10, 20) << FlowIdleLineColour << QPoint(10, 24);
    }
    void flowBoxRenders()
    {
        QFETCH(int, line);
        QFETCH(bool, active);
        QFETCH(bool, reverse);
        QFETCH(QPoint, pixel);
        QFETCH(quint32, colour);
        QFETCH(QPoint, gap);
        TFlowBox *box = std::array{Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat}[std::size_t(line)];
        const quint32 own = std::array{FlowPVColour, FlowOutColour, FlowGridColour, FlowBatColour}[std::size_t(line)];
        box->SetLine(TFlowLineState{active, reverse, 0, own});
        QImage image(box->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        box->render(&image, {}, {}, QWidget::DrawChildren);
        const QRgb got = image.pixel(pixel);
        QVERIFY2(Near(got, colour), qPrintable(QString::number(got, 16)));
        // Between the dashes only the glow shows: its own colour, faint.
        const QRgb glow = image.pixel(gap);
        QVERIFY2(qAlpha(glow) < 0x50 && qAlpha(glow) > 0, qPrintable(QString::number(glow, 16)));
    }

    // Each picture is a drawing read from the resources; an unreadable one leaves its place empty.
    void picturesAreDrawn_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"ImagePV", "ImageInverter", "ImageHouse", "ImageBattery", "ImageGrid"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void picturesAreDrawn()
    {
        QFETCH(QString, name);
        auto *picture = Form()->findChild<TFlowPicture *>(name);
        QVERIFY(picture);
        const QImage image = Drawing(picture);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 200;
        QVERIFY2(drawn > image.width() * image.height() / 8, qPrintable(QString::number(drawn)));
    }

    // The grid of the dark styles is drawn light, the one of the "Light" style dark.
    void gridPicturesSuitTheirPanels()
    {
        auto lightness = [this](int item) {
            Tab()->ImageGrid->SetImage(GridPicture(item));
            const QImage image = Drawing(Tab()->ImageGrid);
            int lightest = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (qAlpha(p) == 255) lightest = qMax(lightest, QColor(p).lightness());
                }
            return lightest;
        };
        QVERIFY(lightness(5) > 220);
        QVERIFY(lightness(6) < 100);
    }

    // The flow lines repaint 25 times a second in front of the inverter; the picture behind them is
    // rendered once and then only copied, however often it is painted.
    void picturesRenderOnceWhileTheLinesMove()
    {
        Form()->show();
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
        auto *inverter = Form()->findChild<TFlowPicture *>(QStringLiteral("ImageInverter"));
        QTRY_VERIFY(!inverter->Pixmap().isNull());
        const qint64 rendered = inverter->Pixmap().cacheKey();
        Hand(1, FlowingReading());
        Form()->FAppActive = true;
        PaintEvents framePaints(Tab()->FlowArea);
        const int paints = Tab()->SkFlowPV->PaintCount();
        for (int i = 0; i < 5; ++i) {
            Tab()->TimerAnimTimer();
            QTRY_VERIFY(Tab()->SkFlowPV->PaintCount() > paints + i);
            inverter->update();
        }
        QVERIFY(framePaints.count >= 5);
        QCOMPARE(inverter->Pixmap().cacheKey(), rendered);
    }

    // A frame repaints the diagram only along the lines that moved: the pictures away from them,
    // the rest of the diagram and the page around it stay as they are, in every style.
    void framePaintsOnlyWhatMoved_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("no style sheet") << QString();
        for (const char *style : {"Dark", "Light", "Air"}) QTest::newRow(style) << QString::fromLatin1(style);
    }
    void framePaintsOnlyWhatMoved()
    {
        QFETCH(QString, style);
        if (!style.isEmpty()) QVERIFY(ApplyStyleSheetFile(StyleFile(style)));
        QVERIFY(ShowStillDataTab());
        Hand(1, FlowingReading());
        Form()->FAppActive = true;
        Tab()->TimerAnimTimer();
        PaintWhatIsPending();

        PaintEvents area(Tab()->FlowArea);
        // What lies under the lines is painted with them, in the same paint: the backdrop and the
        // pictures under the lines too stay as they are.
        std::vector<std::unique_ptr<PaintEvents>> away;
        for (const char *name : {"ImagePV", "ImageBattery", "ImageGrid", "ImageInverter", "ImageHouse"})
            away.push_back(std::make_unique<PaintEvents>(Form()->findChild<TFlowPicture *>(QString::fromLatin1(name))));
        for (QWidget *around = Tab()->RectangleDown; around; around = around->parentWidget())
            away.push_back(std::make_unique<PaintEvents>(around));
        for (int i = 0; i < 10; ++i) Tab()->TimerAnimTimer();

        // Every frame moves the PV line by more than two units: one paint each.
        QCOMPARE(area.count, 10);
        const QRegion diagram = area.region.translated(Tab()->FlowArea->pos());
        QRegion lines;
        for (TFlowBox *box : {Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat})
            lines += box->geometry();
        QVERIFY(!diagram.isEmpty());
        QVERIFY((diagram - lines).isEmpty());
        // The PV line's box holds the curve and a corner of the inverter; its frames leave most of it.
        const QRegion pvPainted = diagram & Tab()->SkFlowPV->geometry();
        qint64 painted = 0;
        for (const QRect &r : pvPainted) painted += qint64(r.width()) * r.height();
        const QSize pv = Tab()->SkFlowPV->size();
        QVERIFY2(painted < qint64(pv.width()) * pv.height() / 2, qPrintable(QString::number(painted)));
        for (const auto &paints : away) QCOMPARE(paints->count, 0);
    }

    // A line that changes its look (here the sun goes down) is repainted whole with the reading.
    void restyledLineRepaintsItsBox()
    {
        QVERIFY(ShowStillDataTab());
        Hand(1, FlowingReading());
        PaintWhatIsPending();
        PaintEvents area(Tab()->FlowArea);
        TBMSData dark = FlowingReading();
        dark.PVPowerTotal = 0;
        Hand(1, dark);
        QVERIFY(!Tab()->SkFlowPV->Line().active);
        QTRY_VERIFY(area.region.translated(Tab()->FlowArea->pos()).contains(Tab()->SkFlowPV->geometry()));
    }

    // The lines as the window shows them look as the diagram's backdrop with its pictures, each at
    // its opacity, and each line drawn over them, in every style.
    void diagramShowsTheLinesOverItsPictures_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("inverterOpacity");
        for (const char *style : {"", "Dark", "Light"}) {
            const QString s = QString::fromLatin1(style);
            const QString named = s.isEmpty() ? QStringLiteral("no style sheet") : s;
            QTest::newRow(qPrintable(named)) << s << 1.0;
            QTest::newRow(qPrintable(named + QStringLiteral(", the inverter dimmed"))) << s << 0.4;
        }
    }
    void diagramShowsTheLinesOverItsPictures()
    {
        QFETCH(QString, style);
        QFETCH(double, inverterOpacity);
        if (!style.isEmpty()) QVERIFY(ApplyStyleSheetFile(StyleFile(style)));
        QVERIFY(ShowStillDataTab());
        Hand(1, FlowingReading());
        Form()->FAppActive = true;
        for (int i = 0; i < 7; ++i) Tab()->TimerAnimTimer();
        SetOpacity(Form()->findChild<QWidget *>(QStringLiteral("ImageInverter")), inverterOpacity);
        PaintWhatIsPending();
        const int largest = LargestChannelDifference(ShownDiagram(), ExpectedDiagram());
        QVERIFY2(largest <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(largest)));
    }

    // The pictures under the lines are composed into the diagram's backdrop once: the frames do not
    // read them again, and a picture or a style changed after the lines moved shows with the next
    // paint, composed once more.
    void backdropComposedOncePerChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("composedAgain");
        QTest::newRow("nothing") << QString() << 0;
        QTest::newRow("the inverter dimmed") << QStringLiteral("dimmed") << 1;
        QTest::newRow("another drawing under the lines") << QStringLiteral("inverter") << 1;
        // The grid's picture lies above the lines' reach.
        QTest::newRow("another grid picture") << QStringLiteral("grid") << 0;
        QTest::newRow("another style") << QStringLiteral("style") << 1;
    }
    void backdropComposedOncePerChange()
    {
        QFETCH(QString, change);
        QFETCH(int, composedAgain);
        QVERIFY(ApplyStyleSheetFile(StyleFile(QStringLiteral("Dark"))));
        QVERIFY(ShowStillDataTab());
        Hand(1, FlowingReading());
        Form()->FAppActive = true;
        Tab()->TimerAnimTimer();
        PaintWhatIsPending();
        const int composed = Tab()->FlowArea->BackdropCount();
        for (int i = 0; i < 10; ++i) Tab()->TimerAnimTimer();
        QCOMPARE(Tab()->FlowArea->BackdropCount(), composed);

        if (change == QLatin1String("dimmed"))
            SetOpacity(Form()->findChild<QWidget *>(QStringLiteral("ImageInverter")), 0.4);
        else if (change == QLatin1String("inverter"))
            Form()->findChild<TFlowPicture *>(QStringLiteral("ImageInverter"))->SetImage(QString::fromLatin1(FlowPictureBattery));
        else if (change == QLatin1String("grid"))
            Tab()->ImageGrid->SetImage(GridPicture(6));
        else if (change == QLatin1String("style"))
            QVERIFY(ApplyStyleSheetFile(StyleFile(QStringLiteral("Light"))));
        PaintWhatIsPending();
        for (int i = 0; i < 5; ++i) Tab()->TimerAnimTimer();
        PaintWhatIsPending();
        QCOMPARE(Tab()->FlowArea->BackdropCount(), composed + composedAgain);
        const int largest = LargestChannelDifference(ShownDiagram(), ExpectedDiagram());
        QVERIFY2(largest <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(largest)));
    }

    // A line going round its steps again shows each step as composed when it first stood there,
    // and as the diagram looks now: frames kept for another style or picture are not shown.
    void lineShowsEveryStepAsComposed_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<double>("inverterOpacity");
        const char *names[] = {"PV", "output", "grid", "battery"};
        for (int line = 0; line < 4; ++line) {
            for (bool reverse : {false, true}) {
                for (double opacity : {1.0, 0.4}) {
                    QTest::addRow("%s%s%s", names[line], reverse ? ", reversed" : "", opacity < 1 ? ", inverter dimmed" : "")
                        << line << true << reverse << opacity;
                }
            }
        }
        QTest::newRow("output idle") << 1 << false << false << 1.0;
        QTest::newRow("output idle, inverter dimmed") << 1 << false << false << 0.4;
    }
    void lineShowsEveryStepAsComposed()
    {
        QFETCH(int, line);
        QFETCH(bool, active);
        QFETCH(bool, reverse);
        QFETCH(double, inverterOpacity);
        QVERIFY(ApplyStyleSheetFile(StyleFile(QStringLiteral("Light"))));
        QVERIFY(ShowStillDataTab());
        const std::array boxes{Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat};
        const std::array colours{FlowPVColour, FlowOutColour, FlowGridColour, FlowBatColour};
        // The other lines stand still, active, so their glow and dots lie next to the moving one.
        for (std::size_t other = 0; other < boxes.size(); ++other)
            Tab()->FlowArea->ShowLines(std::array{boxes[other]->SetLine(TFlowLineState{true, false, 10, colours[other]})}, true);
        TFlowBox *box = boxes[std::size_t(line)];
        QWidget *inverter = Form()->findChild<QWidget *>(QStringLiteral("ImageInverter"));
        const TFlowLineState look{active, reverse, 0, colours[std::size_t(line)]};
        TFlowLineState otherLook = look;
        otherLook.reverse = !reverse;
        auto showStep = [&](const TFlowLineState &shown, int step) {
            TFlowLineState state = shown;
            state.offset = float(step) + 0.5f;
            Tab()->FlowArea->ShowLines(std::array{box->SetLine(state)}, true);
        };
        // Round the steps, in turn or in another order: a frame is the step's, not the next one's.
        auto showRound = [&](const TFlowLineState &shown, bool inTurn) {
            for (int i = 0; i < int(FlowLineLength); ++i) {
                const int step = inTurn ? i : (i * 7) % int(FlowLineLength);
                showStep(shown, step);
                const int largest = LargestChannelDifference(ShownDiagram(), ExpectedDiagram());
                if (largest > 2) return QStringLiteral("step %1: a channel differs by %2").arg(step).arg(largest);
            }
            return QString();
        };
        // Every step under another style and the other look of the inverter, then with the
        // line in the other direction under the row's, then the line as the row has it.
        SetOpacity(inverter, inverterOpacity < 1 ? 1.0 : 0.4);
        PaintWhatIsPending();
        for (int step = 0; step < int(FlowLineLength); ++step) showStep(otherLook, step);
        QVERIFY(ApplyStyleSheetFile(StyleFile(QStringLiteral("Dark"))));
        SetOpacity(inverter, inverterOpacity);
        PaintWhatIsPending();
        QString differs = showRound(otherLook, true);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("another style before, ") + differs));
        differs = showRound(look, true);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("the other direction before, ") + differs));
        const int copied = box->CopiedCount();
        differs = showRound(look, false);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("steps shown before, ") + differs));
        // Only copies of what the round before composed: each step as moved to and as the window
        // is painted whole.
        QVERIFY(box->CopiedCount() - copied >= 2 * int(FlowLineLength));
    }

    // A line turning round, or going idle, leaves the other lines' frames as they were composed:
    // they go round their steps again by copies only, and show as the diagram looks.
    void otherLinesKeepTheirFrames_data()
    {
        QTest::addColumn<int>("changing");
        QTest::addColumn<bool>("idle");
        const char *names[] = {"PV", "output", "grid", "battery"};
        for (int line = 0; line < 4; ++line) {
            QTest::addRow("%s turns round", names[line]) << line << false;
            QTest::addRow("%s goes idle", names[line]) << line << true;
        }
    }
    void otherLinesKeepTheirFrames()
    {
        QFETCH(int, changing);
        QFETCH(bool, idle);
        QVERIFY(ShowStillDataTab());
        const std::array boxes{Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat};
        const std::array colours{FlowPVColour, FlowOutColour, FlowGridColour, FlowBatColour};
        std::array<TFlowLineState, 4> looks;
        for (std::size_t line = 0; line < looks.size(); ++line) looks[line] = TFlowLineState{true, false, 0, colours[line]};
        auto showStep = [&](std::size_t line, int step) {
            TFlowLineState state = looks[line];
            state.offset = float(step) + 0.5f;
            Tab()->FlowArea->ShowLines(std::array{boxes[line]->SetLine(state)}, true);
        };
        for (std::size_t line = 0; line < boxes.size(); ++line) {
            for (int step = 0; step < int(FlowLineLength); ++step) showStep(line, step);
        }
        TFlowLineState &changed = looks[std::size_t(changing)];
        if (idle) changed.active = false;
        else changed.reverse = true;
        showStep(std::size_t(changing), 0);
        for (std::size_t line = 0; line < boxes.size(); ++line) {
            if (int(line) == changing) continue;
            const int copied = boxes[line]->CopiedCount();
            for (int step = 0; step < int(FlowLineLength); ++step) showStep(line, step);
            QCOMPARE(boxes[line]->CopiedCount() - copied, int(FlowLineLength));
            for (int step = 0; step < int(FlowLineLength); step += 7) {
                showStep(line, step);
                const int largest = LargestChannelDifference(ShownDiagram(), ExpectedDiagram());
                QVERIFY2(largest <= 2, qPrintable(QStringLiteral("%1, step %2: a channel differs by %3")
                                                      .arg(boxes[line]->objectName()).arg(step).arg(largest)));
            }
        }
    }

    // A line that moved step by step, or changed its look on the way, shows at each step what a
    // line drawn at that step at once shows.
    void movedLineShowsItsStep_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("idleAtTheEnd");
        QTest::newRow("PV curve") << 0 << false << false;
        QTest::newRow("output") << 1 << false << false;
        QTest::newRow("battery, towards it") << 3 << true << false;
        QTest::newRow("grid, going idle") << 2 << false << true;
        QTest::newRow("battery, going idle") << 3 << true << true;
    }
    void movedLineShowsItsStep()
    {
        QFETCH(int, line);
        QFETCH(bool, reverse);
        QFETCH(bool, idleAtTheEnd);
        const std::array boxes{Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat};
        const std::array styles{FlowPVStyle, FlowOutStyle, FlowGridStyle, FlowBatStyle};
        const quint32 colour = std::array{FlowPVColour, FlowOutColour, FlowGridColour, FlowBatColour}[std::size_t(line)];
        TFlowBox *moved = boxes[std::size_t(line)];
        TFlowBox fresh(QStringLiteral("fresh"), styles[std::size_t(line)], moved->geometry(), nullptr);
        auto picture = [](TFlowBox *box) {
            QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            box->render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        TFlowLineState state{true, reverse, 0, colour};
        for (float offset = 0; offset < 40; offset += 3.5f) {
            state.offset = offset;
            moved->SetLine(state);
            picture(moved);
        }
        if (idleAtTheEnd) {
            state.active = false;
            moved->SetLine(state);
            picture(moved);
        }
        for (float offset : {41.0f, 52.5f, 74.9f, 3.0f}) {
            state.offset = offset;
            moved->SetLine(state);
            fresh.SetLine(TFlowLineState{});  // another look first: the box draws the state anew
            fresh.SetLine(state);
            QCOMPARE(picture(moved), picture(&fresh));
        }
    }

    // A line's frame, laid over the page, looks as the line drawn in one picture and laid over
    // it: the glow stroked wide and faint, the dashes 14 on and 10 off starting at 2 - offset, and
    // on an active line five dots 15 apart, at every step.
    void lineLooksAsDrawnInOnePicture_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("step");
        for (int step : {0, 7, 23, 24, 40, 59, 74}) {
            const QByteArray at = QByteArray::number(step);
            QTest::newRow("PV, step " + at) << 0 << true << false << step;
            QTest::newRow("output idle, step " + at) << 1 << false << false << step;
            QTest::newRow("battery towards it, step " + at) << 3 << true << true << step;
        }
    }
    void lineLooksAsDrawnInOnePicture()
    {
        QFETCH(int, line);
        QFETCH(bool, active);
        QFETCH(bool, reverse);
        QFETCH(int, step);
        const std::array styles{FlowPVStyle, FlowOutStyle, FlowGridStyle, FlowBatStyle};
        const TFlowLineStyle style = styles[std::size_t(line)];
        const quint32 own = std::array{FlowPVColour, FlowOutColour, FlowGridColour, FlowBatColour}[std::size_t(line)];
        TFlowBox *box = std::array{Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat}[std::size_t(line)];
        const TFlowLineState state{active, reverse, float(step), own};
        box->SetLine(state);
        const QColor page(0x1b, 0x21, 0x29);
        QImage shown(box->size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(page);
        box->render(&shown, {}, {}, QWidget::DrawChildren);

        QImage picture(box->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            const QPainterPath path = FlowPath(style, reverse);
            QPen pen(QColor::fromRgba(active ? (own & 0x00FFFFFFu) | (FlowGlowAlpha << 24) : FlowIdleGlowColour), 10);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.drawPath(path);
            pen.setColor(QColor::fromRgba(active ? own : FlowIdleLineColour));
            pen.setWidthF(2);
            pen.setDashPattern({7, 5});
            pen.setDashOffset(std::fmod(std::fmod(2.0 - step, 24.0) + 24.0, 24.0) / 2);
            p.setPen(pen);
            p.drawPath(path);
            if (active) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(own));
                for (int i = 0; i < FlowDotCount; ++i)
                    p.drawEllipse(FlowDotPoint(style, reverse, FlowDotPosition(float(step), i)), 4.0, 4.0);
            }
        }
        QImage expected(box->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(page);
        QPainter(&expected).drawImage(0, 0, picture);
        const int largest = LargestChannelDifference(shown, expected);
        QVERIFY2(largest <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(largest)));
    }

    // A control dimmed by its opacity looks as the control drawn whole and laid over the page at
    // that opacity: the account cards that are not the current one, the grid's picture and
    // voltages while it has no voltage; in every style.
    void dimmedControlLooksLaidOverAtItsOpacity_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("opacity");
        for (const char *style : {"", "Dark", "Light", "Air"}) {
            const QString s = QString::fromLatin1(style);
            const QString named = s.isEmpty() ? QStringLiteral("no style sheet") : s;
            QTest::newRow(qPrintable(named + QStringLiteral(", a card"))) << s << QStringLiteral("RectangleVTR2") << 0.75;
            QTest::newRow(qPrintable(named + QStringLiteral(", the grid"))) << s << QStringLiteral("ImageGrid") << 0.25;
            QTest::newRow(qPrintable(named + QStringLiteral(", a grid voltage"))) << s << QStringLiteral("labelgridVoltage")
                                                                                  << 0.45;
        }
    }
    void dimmedControlLooksLaidOverAtItsOpacity()
    {
        QFETCH(QString, style);
        QFETCH(QString, control);
        QFETCH(double, opacity);
        if (!style.isEmpty()) QVERIFY(ApplyStyleSheetFile(StyleFile(style)));
        QVERIFY(ShowStillDataTab());
        Hand(1, FlowingReading());
        Hand(2, FlowingReading());
        // Shown once the window's first paint is done.
        QTRY_COMPARE(Text("labelgridVoltage"), QStringLiteral("251,0 V"));
        QTRY_COMPARE(Text("LabelVTR2Pow"), QStringLiteral("2400 W"));
        auto *w = Form()->findChild<QWidget *>(control);
        QVERIFY(w);
        // The place of the control on the window, as the screen shows it.
        auto shown = [this, w] {
            return Form()->grab(QRect(w->mapTo(Form(), QPoint(0, 0)), w->size())).toImage().convertToFormat(QImage::Format_RGB32);
        };
        SetOpacity(w, 1.0);
        const QImage whole = shown();
        auto *layer = new QGraphicsOpacityEffect;
        layer->setOpacity(opacity);
        w->setGraphicsEffect(layer);
        const QImage laidOver = shown();
        w->setGraphicsEffect(nullptr);
        SetOpacity(w, opacity);
        const QImage dimmed = shown();
        int largest = 0, changed = 0;
        for (int y = 0; y < dimmed.height(); ++y) {
            for (int x = 0; x < dimmed.width(); ++x) {
                const QRgb a = dimmed.pixel(x, y), b = laidOver.pixel(x, y);
                largest = std::max({largest, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
                const QRgb c = whole.pixel(x, y);
                changed += qAbs(qRed(a) - qRed(c)) + qAbs(qGreen(a) - qGreen(c)) + qAbs(qBlue(a) - qBlue(c)) > 24;
            }
        }
        QVERIFY2(largest <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(largest)));
        QVERIFY2(changed > 20, qPrintable(QString::number(changed)));  // and it is dimmed
    }

    // A new value on a card that is not the current one repaints that value, not the card and
    // everything on it.
    void dimmedCardRepaintsOnlyWhatChanged()
    {
        QVERIFY(ShowStillDataTab());
        Hand(1, FlowingReading());
        Hand(2, FlowingReading());
        QCOMPARE(Opacity(Form()->AccountCards->RectangleVTR[1]), 0.75);
        PaintWhatIsPending();
        PaintEvents name(Form()->AccountCards->NameLabel[1]);
        PaintEvents value(Form()->AccountCards->PowLabel[1]);
        TBMSData other = FlowingReading();
        other.PVPowerTotal = 77;
        Hand(2, other);
        QTRY_VERIFY(value.count > 0);
        QCOMPARE(name.count, 0);
    }

    void readingFillsTheTabs()
    {
        Hand(1, FlowingReading());
        QCOMPARE(Text("LabelBat1"), QStringLiteral("3,300"));
        QVERIFY(!Find<QLabel>("LabelBat8")->isHidden());
        QVERIFY(Find<QLabel>("LabelBat9")->isHidden());
        QVERIFY(Find<QWidget>("ProgressBar9")->isHidden());
        QVERIFY(Find<QLabel>("Label154")->isHidden());  // cell 10's number
        QCOMPARE(FontColour(Find<QLabel>("LabelBat3")), CellLowestColour);
        QCOMPARE(FontColour(Find<QLabel>("LabelBat5")), CellHighestColour);
        QCOMPARE(Tab()->GroupBox3->title(), QStringLiteral("BMS 1 (71,5 %)"));
        QCOMPARE(Text("labelgridVoltage"), QStringLiteral("251,0 V"));
        QCOMPARE(FontColour(Find<QLabel>("labelgridVoltage")), GridHighColour);
        QCOMPARE(Opacity(Tab()->ImageGrid), 1.0);
        QCOMPARE(Text("LabelRSSI1"), QStringLiteral("50%"));
        QCOMPARE(Tab()->ImageSignal1->Icon(), 2);
        QCOMPARE(Text("LabelFirmNumber"), QStringLiteral("7.300"));
        QCOMPARE(Text("Labelexcess"), QStringLiteral("980 W"));
        QCOMPARE(Text("LblSOCValue"), QStringLiteral("71,5%"));
        QCOMPARE(Text("LblTempValue"), QStringLiteral("48,0 C"));
        QVERIFY(Form()->NrgLive->Button3->isEnabled());
        QVERIFY(Tab()->SwitchMOSCharge->isChecked());
        QVERIFY(!Tab()->SwitchMOSDischarge->isChecked());
        QVERIFY(Tab()->SkFlowPV->Line().active);
        QVERIFY(Tab()->SkFlowGrid->Line().active);
        QVERIFY(Tab()->SkFlowBat->Line().reverse);

        // The sensor choice of the RDN tab picks the temperature.
        Form()->RdnGauges->RadioButtonT[1]->setChecked(true);
        QCOMPARE(Text("LblTempValue"), QStringLiteral("0,0 C"));
    }

    // Every reading refreshes the cards with PV power; the current account's card keeps the
    // output power the data tab shows, whichever account's reading came.
    void cardsShowTheirPowerAfterEachReading()
    {
        auto card = [this](int n) { return Text(qPrintable(QStringLiteral("LabelVTR%1Pow").arg(n))); };
        Hand(1, FlowingReading());
        QCOMPARE(card(1), QStringLiteral("900 W"));
        TBMSData other = FlowingReading();
        other.PVPowerTotal = 77;
        Hand(2, other);
        QCOMPARE(card(2), QStringLiteral("77 W"));
        QCOMPARE(card(1), QStringLiteral("900 W"));
        Hand(1, FlowingReading());
        QCOMPARE(card(1), QStringLiteral("900 W"));
        QCOMPARE(card(2), QStringLiteral("77 W"));
        // Another account made current: its card shows its output power, the first its PV power.
        Form()->SetCurrentVTR(2);
        Hand(1, FlowingReading());
        QCOMPARE(card(1), QStringLiteral("2400 W"));
        QCOMPARE(card(2), QStringLiteral("900 W"));
    }

    // Only the current account's reading reaches the tab.
    void otherAccountsReadingIsNotShown()
    {
        Hand(1, FlowingReading());
        TBMSData other = FlowingReading();
        other.PVPowerTotal = 77;
        Hand(2, other);
        QCOMPARE(Text("labelPVchargingpower"), QStringLiteral("2400 W"));
    }

    void invalidReadingAfterAccountChangeShowsNoValues()
    {
        Hand(1, FlowingReading());
        TAccounts::Instance().SetCurrent(2);
        Tab()->UpdateDataTabFromCurrentVTR();
        QCOMPARE(Text("labelPVchargingpower"), QStringLiteral("--"));
        QCOMPARE(Text("LabelCellRange"), QStringLiteral("--"));
        QCOMPARE(Tab()->GroupBox3->title(), QStringLiteral("BMS 1 (-- %)"));
        QVERIFY(Find<QLabel>("LabelBat1")->isHidden());
        QCOMPARE(Text("LabelRSSI1"), QStringLiteral("--%"));
        QCOMPARE(Text("LblSOCValue"), QStringLiteral("--%"));
        QCOMPARE(Opacity(Tab()->ImageGrid), 0.25);
        QVERIFY(!Tab()->SkFlowPV->Line().active);

        // A record marked invalid keeps nothing on screen, even numbers it still holds.
        TBMSData stale = FlowingReading();
        stale.IsValid = false;
        Hand(2, stale);
        QCOMPARE(Text("labelPVchargingpower"), QStringLiteral("--"));
        QVERIFY(!Tab()->SkFlowGrid->Line().active);
    }

    void mosSwitchFlipChangesNothing()
    {
        Form()->Info_Label->setText(QStringLiteral("Gotowe"));
        windows_->DM->Timer1->start();
        Hand(1, FlowingReading());
        const TBMSData before = Form()->LiveData[0];
        const QString caption = Tab()->GroupBox3->title();
        QSignalSpy applied(Form(), &TForm1::LiveReadingApplied);
        QVERIFY(Tab()->SwitchMOSCharge->isEnabled());
        Tab()->SwitchMOSCharge->click();
        Tab()->SwitchMOSDischarge->click();
        QCOMPARE(Form()->Info_Label->text(), QStringLiteral("Gotowe"));
        QVERIFY(windows_->DM->Timer1->isActive());
        QCOMPARE(Form()->LiveData[0], before);
        QCOMPARE(Tab()->GroupBox3->title(), caption);
        QCOMPARE(Tab()->FSelectedBMS[0], 0);
        QVERIFY(!Form()->TO_JA);
        QCOMPARE(applied.count(), 0);
        // The next refresh shows the BMS's states again.
        Tab()->UpdateDataTabFromCurrentVTR();
        QVERIFY(Tab()->SwitchMOSCharge->isChecked());
        QVERIFY(!Tab()->SwitchMOSDischarge->isChecked());
    }

    void expansionChoiceInDirectMode()
    {
        TAccounts::Instance().SetMode(TConnectionMode::Direct);
        Hand(1, FlowingReading());
        Tab()->ComboBoxBMS->setCurrentIndex(1);
        QCOMPARE(Tab()->FSelectedBMS[0], 1);
        QCOMPARE(Tab()->GroupBox3->title(), QStringLiteral("BMS 2: tryb serwera"));
        QCOMPARE(Text("LabelMainVoltage"), QStringLiteral("--"));
        QVERIFY(Find<QLabel>("LabelBat1")->isHidden());
        QVERIFY(!Tab()->SwitchMOSCharge->isEnabled());
        Tab()->BMSTimerTick();
        QCOMPARE(Tab()->GroupBox3->title(), QStringLiteral("BMS 2: tryb serwera"));
        // Each account keeps its own choice.
        TAccounts::Instance().SetCurrent(2);
        Hand(2, FlowingReading());
        QCOMPARE(Tab()->ComboBoxBMS->currentIndex(), 0);
        QCOMPARE(Tab()->FSelectedBMS[0], 1);
    }

    void invertBoxesFilledOnce()
    {
        TBMSData r = FlowingReading();  // relay 1 inverted, relays 1 and 2 on, relay 2 has a switch
        Hand(1, r);
        QCheckBox *invert1 = Form()->NrgLive->CheckBoxInvertRelay[0];
        QVERIFY(invert1->isChecked());
        QCOMPARE(Form()->NrgLive->CircleRel[0]->Fill(), RelayOffFill);
        QCOMPARE(Form()->NrgLive->CircleRel[1]->Fill(), RelayOnFill);
        QCOMPARE(FontColour(Form()->NrgLive->LabelRel[1]), RelaySwitchColour);
        QCOMPARE(FontColour(Form()->NrgLive->LabelRel[0]), RelayNoSwitchColour);
        invert1->setChecked(false);
        Hand(1, r);
        QVERIFY(!invert1->isChecked());
        QCOMPARE(Form()->NrgLive->CircleRel[0]->Fill(), RelayOnFill);
    }

    // The current account's string and phase counts decide, as the tab is shown, which values
    // of the second string and of the other phases it shows.
    void tabShowsTheAccountsStringsAndPhases_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<int>("strings");
        QTest::addColumn<int>("phases");
        QTest::newRow("one string, one phase") << 1 << 1 << 1;
        QTest::newRow("two strings, one phase") << 1 << 2 << 1;
        QTest::newRow("one string, three phases") << 1 << 1 << 3;
        QTest::newRow("account 2: two strings, three phases") << 2 << 2 << 3;
    }
    void tabShowsTheAccountsStringsAndPhases()
    {
        QFETCH(int, account);
        QFETCH(int, strings);
        QFETCH(int, phases);
        // The other account has the other counts.
        Form()->Counts.stringCount = {3 - strings, 3 - strings, 3 - strings};
        Form()->Counts.phaseCount = {4 - phases, 4 - phases, 4 - phases};
        Form()->Counts.stringCount[std::size_t(account - 1)] = strings;
        Form()->Counts.phaseCount[std::size_t(account - 1)] = phases;
        Form()->SetCurrentVTR(account);
        Form()->show();
        Form()->TabControl1->setCurrentWidget(Form()->TabItem4);
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        for (const char *name : {"labelPVchargingpower_S1", "labelPVchargingpower_S2", "Labelinputcurrent_S2",
                                 "Labelinputvoltage_S2"})
            QVERIFY2(Find<QLabel>(name)->isHidden() == (strings == 1), name);
        for (const char *name : {"labelgridVoltageL2", "labelgridVoltageL3", "labeloutputpowerL1", "labeloutputpowerL2",
                                 "labeloutputpowerL3"})
            QVERIFY2(Find<QLabel>(name)->isHidden() == (phases == 1), name);
        for (const char *name : {"labelPVchargingpower", "labelinputcurrent", "labelgridVoltage", "labeloutputpower"})
            QVERIFY2(!Find<QLabel>(name)->isHidden(), name);
    }

    void pageFitsTheNarrowWindow()
    {
        // Three phases and strings show every label the page has.
        Form()->Counts.phaseCount = {3, 3, 3};
        Form()->Counts.stringCount = {3, 3, 3};
        Hand(1, FlowingReading());
        Form()->show();
        Form()->TabControl1->setCurrentWidget(Form()->TabItem4);
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        QTRY_COMPARE(Form()->width(), 370);
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
        QCoreApplication::processEvents();
        QStringList past;
        QTRY_VERIFY2((past = test::ChildrenPastRightEdge(Form()->TabItemData)).isEmpty(),
                     qPrintable(past.join(QStringLiteral(", "))));
        QCOMPARE(test::ScrollAreaCount(Tab()), 1);
    }

    void wheelScrollsThePageAndKeysChooseTheList()
    {
        Form()->show();
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
        auto *scroll = Find<QScrollArea>("DataTabScroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QComboBox *bms = Tab()->ComboBoxBMS;
        bms->setCurrentIndex(0);
        auto turn = [bms] {
            const QPointF at = bms->rect().center();
            QWheelEvent wheel(at, bms->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(bms, &wheel);
        };
        turn();
        QCOMPARE(bms->currentIndex(), 0);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);

        // A list that kept the focus after a click takes no turn either; its keys still choose.
        bms->setFocus();
        QTRY_VERIFY(bms->hasFocus());
        turn();
        QCOMPARE(bms->currentIndex(), 0);
        QTest::keyClick(bms, Qt::Key_Down);
        QCOMPARE(bms->currentIndex(), 1);
    }

    void animationMovesOnlyOnTheShownDataTab()
    {
        Form()->show();
        Hand(1, FlowingReading());
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        Form()->FAppActive = true;
        Tab()->FlowOffsets = {};
        Tab()->TimerAnimTimer();
        // A 40 ms tick moves the lines as two 20 ms steps, and shows them.
        const float pvTick = GetFlowStep(2400) + GetFlowStep(2400);
        QCOMPARE(Tab()->FlowOffsets.pv, pvTick);
        QCOMPARE(Tab()->FlowOffsets.bat, GetFlowStep(520) + GetFlowStep(520));
        QCOMPARE(Tab()->SkFlowPV->Line().offset, pvTick);
        QVERIFY(!Form()->FAnimBusy);

        Form()->TabControl1->setCurrentWidget(Form()->TabItem4);
        Tab()->TimerAnimTimer();
        QCOMPARE(Tab()->FlowOffsets.pv, pvTick);

        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        Form()->FAppActive = false;
        Tab()->TimerAnimTimer();
        QCOMPARE(Tab()->FlowOffsets.pv, pvTick);
        QVERIFY(!Form()->FAnimBusy);
    }

    void applicationStateStopsAndResumes()
    {
        Form()->show();
        QTimer *anim = windows_->DM->TimerAnim;
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        Tab()->ApplicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!Form()->FAppActive);
        QVERIFY(!anim->isActive());
        Tab()->ApplicationStateChanged(Qt::ApplicationActive);
        QVERIFY(Form()->FAppActive);
        QVERIFY(anim->isActive());

        Tab()->ApplicationStateChanged(Qt::ApplicationHidden);
        QVERIFY(!anim->isActive());
        Form()->TabControl1->setCurrentWidget(Form()->TabItem4);
        QVERIFY(!anim->isActive());
        Tab()->ApplicationStateChanged(Qt::ApplicationActive);
        QVERIFY(Form()->FAppActive);
        QVERIFY(!anim->isActive());
    }

    // A frame moves the fastest moving line by at least one whole unit, every line at its own
    // speed per 20 ms: the timer ticks every two 20 ms steps, or more when the lines are slow.
    void framesMoveTheLinesByWholeUnitsAtTheirSpeed_data()
    {
        QTest::addColumn<int>("pv");
        QTest::addColumn<int>("out");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("every line fast") << 2400 << 900 << 40;
        QTest::newRow("nothing but the house's smallest load") << 0 << 150 << 100;
        QTest::newRow("the house at 500 W") << 0 << 500 << 60;
        QTest::newRow("the house at 250 W") << 0 << 250 << 100;
        QTest::newRow("the sun at 800 W, the house at 150 W") << 800 << 150 << 60;
        QTest::newRow("the sun at 3000 W") << 3000 << 150 << 40;
    }
    void framesMoveTheLinesByWholeUnitsAtTheirSpeed()
    {
        QFETCH(int, pv);
        QFETCH(int, out);
        QFETCH(int, intervalMs);
        TBMSData reading = FlowingReading();
        reading.PVPowerTotal = pv;
        reading.OutputPowerTotal = out;
        // No battery power and no grid: the PV and output lines decide the pace.
        reading.BatteryCurrent = 0;
        reading.GridVoltageL1 = 0;
        Form()->show();
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
        Form()->FAppActive = true;
        Hand(1, reading);
        QTimer *anim = windows_->DM->TimerAnim;
        // Two ticks: the first one paces the timer for the reading, the second one moves at it.
        Tab()->TimerAnimTimer();
        QCOMPARE(anim->interval(), intervalMs);
        QVERIFY(anim->isActive());
        const TFlowOffsets before = Tab()->FlowOffsets;
        Tab()->TimerAnimTimer();
        const int steps = intervalMs / 20;
        auto moved = [](float from, float to) { return to >= from ? to - from : to + FlowLineLength - from; };
        QCOMPARE(moved(before.out, Tab()->FlowOffsets.out), steps * GetFlowStep(out));
        if (pv > 0) QCOMPARE(moved(before.pv, Tab()->FlowOffsets.pv), steps * GetFlowStep(pv));
        QVERIFY(std::max(moved(before.out, Tab()->FlowOffsets.out), moved(before.pv, Tab()->FlowOffsets.pv)) >= 1.0f);
        // A frame of the fastest moving line every other 20 ms step at most.
        QVERIFY(steps == 2 || (steps - 1) * std::max(GetFlowStep(out), pv > 0 ? GetFlowStep(pv) : 0.0f) < 1.0f);
    }

    // The animation timer runs only while its lines can be seen: the data tab shown in the
    // visible window. Showing another account or the tab again changes nothing else.
    void animationTimerRunsOnlyWhileTheLinesAreSeen()
    {
        QTimer *anim = windows_->DM->TimerAnim;
        Form()->SetCurrentVTR(2);
        QVERIFY(!anim->isActive());  // the window is hidden
        Form()->show();
        QVERIFY(!anim->isActive());  // the show opens the charts tab
        Form()->SetCurrentVTR(1);
        QVERIFY(!anim->isActive());
        for (QWidget *other : {Form()->TabItem4, Form()->TabItem5, Form()->TabItemRDN}) {
            Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
            QVERIFY(anim->isActive());
            // No reading: only the idle output line moves, one unit every five 20 ms steps.
            QCOMPARE(anim->interval(), 100);
            Form()->TabControl1->setCurrentWidget(other);
            QVERIFY2(!anim->isActive(), qPrintable(other->objectName()));
            Form()->SetCurrentVTR(2);
            QVERIFY2(!anim->isActive(), qPrintable(other->objectName()));
        }
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        Form()->SetCurrentVTR(1);
        QVERIFY(anim->isActive());
        // A minimized window stays visible to Qt, and the application may stay active.
        Form()->setWindowState(Form()->windowState() | Qt::WindowMinimized);
        QVERIFY(!anim->isActive());
        Form()->setWindowState(Form()->windowState() & ~Qt::WindowMinimized);
        QVERIFY(anim->isActive());
        Form()->hide();
        QVERIFY(!anim->isActive());
        Form()->SetCurrentVTR(2);
        Tab()->ApplicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!anim->isActive());
    }

    // Not a test: with VANTOREL_MEASURE_SECONDS set, reports the CPU time per second of the
    // program, and of the display server VANTOREL_MEASURE_DISPLAY_PID names, with the data tab
    // shown at the width the window takes for it, once every line composed its frames (that time
    // and its CPU reported too): with the animation running in turns with one pixel sent straight
    // to the display at its rate in its place (a frame's floor there), then (unless
    // VANTOREL_MEASURE_BESIDE_FLOOR_ONLY=1) with it stopped, and with an empty timer at its rate
    // in its place (what waking up alone costs here).
    void measureCpu()
    {
        const int seconds = qEnvironmentVariableIntValue("VANTOREL_MEASURE_SECONDS");
        if (seconds <= 0) QSKIP("set VANTOREL_MEASURE_SECONDS to measure");
        // As the user sees it: in the default style.
        QVERIFY(ApplyStyleSheetFile(StyleFile(QStringLiteral("Dark"))));
        Form()->resize(1104, 712);
        Form()->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form()));
        Form()->TabControl1->setCurrentWidget(Form()->TabItemData);
        // VANTOREL_MEASURE_POWERS "PV OUT" (W): only those two lines move.
        TBMSData reading = FlowingReading();
        const QStringList powers = qEnvironmentVariable("VANTOREL_MEASURE_POWERS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (powers.size() == 2) {
            reading.PVPowerTotal = powers[0].toInt();
            reading.OutputPowerTotal = powers[1].toInt();
            reading.BatteryCurrent = 0;
            reading.GridVoltageL1 = 0;
        }
        Hand(1, reading);
        Form()->FAppActive = true;
        QTimer *anim = windows_->DM->TimerAnim;
        const int framesBefore = Tab()->SkFlowOut->PaintCount();
        anim->start();
        // Measured once the output line, which always moves, has drawn a few frames.
        QTRY_VERIFY(Tab()->SkFlowOut->PaintCount() >= framesBefore + 5);
        // The steady cost: each line composes its frames once, the first time it stands at each
        // step, and the program's start-up work ends; then every frame of every line is copied.
        const std::array<TFlowBox *, 4> lines{Tab()->SkFlowPV, Tab()->SkFlowOut, Tab()->SkFlowGrid, Tab()->SkFlowBat};
        auto composed = [&] {
            int count = 0;
            for (const TFlowBox *line : lines) count += line->PaintCount() - line->CopiedCount();
            return count;
        };
        QElapsedTimer warming;
        warming.start();
        const double warmingProgram = CpuSeconds(), warmingDisplay = DisplayServerCpuSeconds();
        for (int before = -1; before != composed() && warming.elapsed() < 60000;) {
            before = composed();
            RunEventLoop(2000);
        }
        const double warmed = double(warming.elapsed()) / 1000.0;
        qInfo("frames composed first: %d in %.1f s, CPU per second meanwhile: %.1f ms, display server %.1f ms", composed(), warmed,
              (CpuSeconds() - warmingProgram) / warmed * 1000, (DisplayServerCpuSeconds() - warmingDisplay) / warmed * 1000);
        struct TCpu {
            double program = 0, display = 0;
            double Both() const { return program + display; }
        };
        // CPU time per second of the event loop run for `ms`.
        auto cpuPerSecond = [](int ms) {
            const double program = CpuSeconds(), display = DisplayServerCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            RunEventLoop(ms);
            const double elapsed = double(wall.elapsed()) / 1000.0;
            return TCpu{(CpuSeconds() - program) / elapsed, (DisplayServerCpuSeconds() - display) / elapsed};
        };
        // What any frame costs where the pixels go straight to the display: the wake, and one
        // pixel of the diagram as it is sent to the display server.
        TDirectPixels direct(Tab()->FlowArea);
        const bool floorShown = direct.Ready();
        const QImage shown = floorShown ? Tab()->FlowArea->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
        QTimer pixel;
        connect(&pixel, &QTimer::timeout, this, [&] {
            if (!direct.Ready()) return;
            direct.Put(shown, QRect(0, 0, 1, 1));
            direct.Flush();
        });
        // The animation and its floor in turns of two seconds, animation first, then floor, floor,
        // animation, and so on, so that both see the same state of a machine others share: its
        // load and its clock's speed move within seconds, more than the animation's cost does.
        constexpr int kTurnMs = 2000;
        const int pairs = std::max(1, seconds * 1000 / kTurnMs);
        const int paintsBefore = Tab()->SkFlowPV->PaintCount();
        TCpu running, onePixel;
        std::vector<double> ratios;  // of each pair of turns, the animation's over the floor's
        for (int pair = 0; pair < pairs; ++pair) {
            std::array<TCpu, 2> turn;  // the animation's, the floor's
            for (int half = 0; half < 2; ++half) {
                const bool animation = (half == 0) == (pair % 2 == 0);
                if (animation) {
                    anim->start();
                    turn[0] = cpuPerSecond(kTurnMs);
                    anim->stop();
                    QCoreApplication::processEvents();  // what the last frame queued
                } else if (floorShown) {
                    pixel.setInterval(anim->interval());
                    pixel.start();
                    turn[1] = cpuPerSecond(kTurnMs);
                    pixel.stop();
                }
            }
            running.program += turn[0].program / pairs;
            running.display += turn[0].display / pairs;
            onePixel.program += turn[1].program / pairs;
            onePixel.display += turn[1].display / pairs;
            if (turn[1].Both() > 0) ratios.push_back(turn[0].Both() / turn[1].Both());
        }
        const float outAfter = Tab()->FlowOffsets.out;
        const double paintsPerSecond = (Tab()->SkFlowPV->PaintCount() - paintsBefore) / (pairs * kTurnMs / 1000.0);
        qInfo("window %dx%d on the %s platform at a ratio of %g", Form()->width(), Form()->height(),
              qPrintable(QGuiApplication::platformName()), Form()->devicePixelRatioF());
        qInfo("CPU per second, data tab shown, animation running: %.1f ms, display server %.1f ms", running.program * 1000,
              running.display * 1000);
        qInfo("frames painted per second by one flow line: %.1f; output offset at the end %.2f; timer at %d ms",
              paintsPerSecond, double(outAfter), int(anim->interval()));
        if (floorShown) {
            qInfo("CPU per second, data tab shown, one pixel sent at %d ms: %.1f ms, display server %.1f ms", int(anim->interval()),
                  onePixel.program * 1000, onePixel.display * 1000);
            QStringList each;
            for (double ratio : ratios) each << QString::number(ratio, 'f', 2);
            std::sort(ratios.begin(), ratios.end());
            qInfo("animation over its floor, program and display server, in %d pairs of %d s turns: %s; median %.2fx", pairs,
                  kTurnMs / 1000, qPrintable(each.join(QLatin1Char(' '))), ratios[ratios.size() / 2]);
        }
        if (qEnvironmentVariableIntValue("VANTOREL_MEASURE_BESIDE_FLOOR_ONLY") == 1) return;
        const TCpu stopped = cpuPerSecond(seconds * 1000);
        QTimer empty;
        empty.setInterval(anim->interval());
        connect(&empty, &QTimer::timeout, this, [] {});
        empty.start();
        const TCpu emptyTimer = cpuPerSecond(seconds * 1000);
        empty.stop();
        qInfo("CPU per second, data tab shown, animation stopped: %.1f ms, display server %.1f ms", stopped.program * 1000,
              stopped.display * 1000);
        qInfo("CPU per second, data tab shown, empty timer at %d ms: %.1f ms, display server %.1f ms", int(anim->interval()),
              emptyTimer.program * 1000, emptyTimer.display * 1000);
    }
};

QTEST_MAIN(TestDataTabPage)
#include "tst_DataTabPage.moc"
