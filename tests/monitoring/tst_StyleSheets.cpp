// ctest-labels: gui
#include "charts/RDNDataReader.h"
#include "charts/ui/RDNConfigSection.h"
#include "charts/ui/RDNLiveGauges.h"
#include "charts/ui/RDNTab.h"
#include "monitoring/DataTabRules.h"
#include "settings/NrgTabRules.h"
#include "support/FakeRDNHost.h"
#include "widgets/LiveIndicators.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace vantorel;

namespace {

QStringList g_warnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

// One of every kind of control the windows use, shown so the sheet is polished and painted.
std::unique_ptr<QWidget> Sampler()
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // A top-level minimum size would make the offscreen platform warn about size hints.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto *tabs = new QTabWidget;
    layout->addWidget(tabs);
    auto *page = new QWidget;
    tabs->addTab(page, "DANE");
    tabs->addTab(new QWidget, "OPCJE");
    auto *pageLayout = new QVBoxLayout(page);
    auto *group = new QGroupBox("Ustawienia BMS");
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel("Max Napięcie Celi"));
    groupLayout->addWidget(new QLineEdit("3,55"));
    auto *combo = new QComboBox;
    combo->addItems({"12 V", "24 V", "48 V", "HV"});
    groupLayout->addWidget(combo);
    groupLayout->addWidget(new QCheckBox("BMS Aktywny"));
    groupLayout->addWidget(new QRadioButton("Static IP"));
    auto *save = new QPushButton("Zapis BMS");
    save->setDefault(true);
    groupLayout->addWidget(save);
    auto *disabled = new QPushButton("Konfiguruj");
    disabled->setEnabled(false);
    groupLayout->addWidget(disabled);
    auto *bar = new QProgressBar;
    bar->setValue(55);
    groupLayout->addWidget(bar);
    auto *table = new QTableWidget(3, 2);
    table->setHorizontalHeaderLabels({"Wersja", "Plik"});
    groupLayout->addWidget(table);
    auto *scroll = new QScrollArea;
    scroll->setWidget(group);
    pageLayout->addWidget(scroll);
    window->resize(400, 500);
    return window;
}

QString SheetOf(const QString &name)
{
    const QString folder = QDir(QStringLiteral(VANTOREL_SOURCE_DIR)).filePath("resources/Styles");
    QFile file(FindStyleFile(folder, name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Relative luminance and contrast ratio as the usual accessibility guidance defines them.
double Luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where live readings stand: inside a group box (cells) and on a plain panel (grid voltages).
struct TLiveLabels {
    std::unique_ptr<QWidget> window;
    QLabel *inGroup = nullptr;
    QLabel *onPanel = nullptr;
};

TLiveLabels LiveLabels()
{
    TLiveLabels l;
    l.window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(l.window.get());
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto *tabs = new QTabWidget;
    layout->addWidget(tabs);
    auto *page = new QWidget;
    tabs->addTab(page, "DANE");
    auto *pageLayout = new QVBoxLayout(page);
    auto *group = new QGroupBox("BMS");
    auto *groupLayout = new QVBoxLayout(group);
    l.inGroup = new QLabel;
    groupLayout->addWidget(l.inGroup);
    pageLayout->addWidget(group);
    auto *panel = new QWidget;
    auto *panelLayout = new QVBoxLayout(panel);
    l.onPanel = new QLabel;
    panelLayout->addWidget(l.onPanel);
    pageLayout->addWidget(panel);
    for (QLabel *label : {l.inGroup, l.onPanel}) label->setMinimumSize(40, 20);
    l.window->resize(300, 300);
    return l;
}

// The colour a label's text is drawn in, and the colour behind it (read from the screen while
// the label is empty).
struct TShownColours {
    QColor text, background;
};

TShownColours Shown(QWidget *window, QLabel *label)
{
    label->clear();
    const QImage image = window->grab().toImage();
    const QPoint at = label->mapTo(window, label->rect().center());
    const qreal ratio = image.devicePixelRatio();
    return {label->palette().color(label->foregroundRole()),
            image.pixelColor(int(at.x() * ratio), int(at.y() * ratio))};
}

const QList<quint32> &LiveTextColours()
{
    static const QList<quint32> colours{CellLowestColour,  CellHighestColour, CellPlainColour,  GridNormalColour,
                                        GridHighColour,    GridTooHighColour, RelaySwitchColour, RelayNoSwitchColour,
                                        PriceHighColour,   PriceLowColour,    PriceNegativeColour};
    return colours;
}

// The AI plan page as the main window builds it, with a code of every kind in the plan rows.
struct TRDNPage : vantorel::IRDNConfigHost {
    vantorel::test::FakeRDNHost host;
    QTimer planTimer;
    TRDNTab tab{host, &planTimer, nullptr};

    TRDNPage()
    {
        host.state = {true, false, true, true, 1, QStringLiteral("demo0001")};
        tab.PlaceLiveGauges(new TRDNLiveGauges(&tab));
        new TRDNConfigSection(tab, host, *this);
        // Row 1: codes 0..8; row 2 (offset 600): "--" and codes 1..8.
        QString payload(648, QLatin1Char('0'));
        payload.replace(0, 9, QStringLiteral("012345678"));
        payload.replace(600, 9, QStringLiteral("012345678"));
        tab.ShowPlanDay(0, nullptr, PlanCodeCells(payload, false));
        tab.resize(370, 700);
    }
    int RDNInverterProtocol() const override { return 5; }
    bool RDNSrneReady() const override { return false; }
    bool RDNTariffSwitchChecked() const override { return false; }
    int RDNPriceSource() const override { return 0; }
    TStatusLine line{{}};
    TStatusLine &StatusLine() override { return line; }
};

// The colour a control's text is drawn in: a code label's own, else its palette's.
QColor TextColour(QWidget *control)
{
    const QVariant own = control->property("textColour");
    if (own.isValid()) return QColor::fromRgba(own.toUInt());
    return control->palette().color(control->foregroundRole());
}

// The most common colour of a picture at `points`, given in the picture's device-independent pixels.
QColor MostCommon(const QImage &picture, const QList<QPoint> &points)
{
    QMap<QRgb, int> seen;
    const qreal ratio = picture.devicePixelRatio();
    for (const QPoint &p : points) ++seen[picture.pixel(int(p.x() * ratio), int(p.y() * ratio))];
    QRgb most = seen.firstKey();
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it.value() > seen.value(most)) most = it.key();
    }
    return QColor(most);
}

// The most common colour of a rectangle of a picture.
QColor MostCommon(const QImage &picture, const QRect &r)
{
    QList<QPoint> points;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) points << QPoint(x, y);
    }
    return MostCommon(picture, points);
}

// The colour behind a control's text: the most common of the four corners of its rectangle,
// where the text does not reach, in a picture of `page`.
QColor Behind(const QImage &page, QWidget *pageWidget, QWidget *control)
{
    const QRect r = QRect(control->mapTo(pageWidget, QPoint(0, 0)), control->size()).adjusted(1, 1, -2, -2);
    return MostCommon(page, {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()});
}

// A control of each kind that takes input, as the pages place them: in a group box.
QWidget *NewInput(const QString &kind)
{
    if (kind == "QLineEdit") return new QLineEdit;
    if (kind == "QComboBox") return new QComboBox;
    if (kind == "QSpinBox") return new QSpinBox;
    if (kind == "QDoubleSpinBox") return new QDoubleSpinBox;
    if (kind == "QPlainTextEdit") return new QPlainTextEdit;
    if (kind == "QCheckBox") return new QCheckBox(QStringLiteral("BMS Aktywny"));
    if (kind == "QRadioButton") return new QRadioButton(QStringLiteral("Static IP"));
    return nullptr;
}

// How a control looks: the colour that fills it (a check box's or radio button's indicator),
// its text's colour and the colour behind its text.
struct TInputLook {
    QColor fill, text, behindText;
};

TInputLook LookOf(QWidget *window, QWidget *input)
{
    const QImage picture = window->grab().toImage();
    const QPoint at = input->mapTo(window, QPoint(0, 0));
    const QColor text = input->palette().color(input->foregroundRole());
    if (auto *button = qobject_cast<QAbstractButton *>(input)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const bool radio = qobject_cast<QRadioButton *>(button);
        const QRect indicator = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
        const QRect inside = QRect(indicator.center() - QPoint(2, 2), QSize(5, 5)).translated(at);
        const QRect besideText = QRect(input->rect().topRight() - QPoint(4, -2), QSize(3, 3)).translated(at);
        return {MostCommon(picture, inside), text, MostCommon(picture, besideText)};
    }
    const QColor fill = MostCommon(picture, input->rect().adjusted(3, 3, -4, -4).translated(at));
    return {fill, text, fill};
}

}  // namespace

// A row for each style with each kind of input.
static void StyleAndKindRows(std::initializer_list<const char *> kinds)
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("kind");
    for (const char *style : {"Air", "Dark", "Light"}) {
        for (const char *kind : kinds)
            QTest::addRow("%s %s", style, kind) << QString::fromLatin1(style) << QString::fromLatin1(kind);
    }
}

class TestStyleSheets : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        qApp->setStyleSheet(QString());
    }

    void sheetAppliesWithoutWarnings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Air") << "Air";
        QTest::newRow("Dark") << "Dark";
        QTest::newRow("Light") << "Light";
    }
    void sheetAppliesWithoutWarnings()
    {
        QFETCH(QString, name);
        const QString folder = QDir(QStringLiteral(VANTOREL_SOURCE_DIR)).filePath("resources/Styles");
        const QString path = FindStyleFile(folder, name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sheet = QString::fromUtf8(file.readAll());
        QVERIFY(sheet.contains("QPushButton"));

        auto window = Sampler();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        g_warnings.clear();
        qInstallMessageHandler(CollectWarnings);
        QVERIFY(ApplyStyleSheetFile(path));
        QCoreApplication::processEvents();
        window->grab();
        qInstallMessageHandler(nullptr);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
        QCOMPARE(qApp->styleSheet(), sheet);
        QCOMPARE(window->style()->metaObject()->className(), "QStyleSheetStyle");
    }

    void liveTextColoursAreReadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Air") << "Air";
        QTest::newRow("Dark") << "Dark";
        QTest::newRow("Light") << "Light";
    }
    void liveTextColoursAreReadable()
    {
        QFETCH(QString, name);
        const QString sheet = SheetOf(name);
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);
        TLiveLabels l = LiveLabels();
        l.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(l.window.get()));
        QMap<quint32, QColor> shown;
        for (quint32 argb : LiveTextColours()) {
            for (QLabel *label : {l.inGroup, l.onPanel}) {
                SetFontColour(label, argb);
                const TShownColours c = Shown(l.window.get(), label);
                const double ratio = Contrast(c.text, c.background);
                QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 shown as %2 on %3: %4:1")
                                                      .arg(QColor::fromRgba(argb).name(), c.text.name(),
                                                           c.background.name())
                                                      .arg(ratio, 0, 'f', 2)));
                shown[argb] = c.text;
            }
        }
        // The lowest and highest cell and the three grid levels stay told apart.
        QVERIFY(shown[CellLowestColour] != shown[CellHighestColour]);
        QVERIFY(shown[CellLowestColour] != shown[CellPlainColour]);
        QVERIFY(shown[CellHighestColour] != shown[CellPlainColour]);
        QVERIFY(shown[GridNormalColour] != shown[GridHighColour]);
        QVERIFY(shown[GridHighColour] != shown[GridTooHighColour]);
        QVERIFY(shown[GridNormalColour] != shown[GridTooHighColour]);
    }

    // Every text of the AI plan page (gauges, plan cards, code rows and hours, configuration)
    // reaches 3:1 against what lies behind it.
    void rdnPageIsReadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Air") << "Air";
        QTest::newRow("Dark") << "Dark";
        QTest::newRow("Light") << "Light";
    }
    void rdnPageIsReadable()
    {
        QFETCH(QString, name);
        const QString sheet = SheetOf(name);
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);
        TRDNPage page;
        page.tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.tab));
        auto *host = page.tab.findChild<QWidget *>(QStringLiteral("AIForecastHost"));
        QVERIFY(host);
        const QImage picture = host->grab().toImage();
        QStringList faults;
        int checked = 0;
        for (QWidget *control : host->findChildren<QWidget *>()) {
            QString text;
            if (auto *label = qobject_cast<QLabel *>(control)) text = label->text();
            else if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control))
                text = static_cast<QAbstractButton *>(control)->text();
            if (text.trimmed().isEmpty() || !control->isVisibleTo(host)) continue;
            ++checked;
            const QColor fore = TextColour(control), back = Behind(picture, host, control);
            const double ratio = Contrast(fore, back);
            if (ratio < 3.0) {
                faults << QStringLiteral("%1 \"%2\": %3 on %4, %5:1")
                              .arg(control->objectName(), text.left(20), fore.name(), back.name())
                              .arg(ratio, 0, 'f', 2);
            }
        }
        QVERIFY(checked > 150);  // the code rows and hours are among them
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A disabled control is told from an enabled one at a glance in every style: its fill differs
    // clearly (the Dark style's disabled fields once had nearly the enabled fill, and typing went
    // where it was not meant to), and its text is dimmer, yet still readable.
    void disabledInputLooksDisabled_data()
    {
        StyleAndKindRows({"QLineEdit", "QComboBox", "QSpinBox", "QDoubleSpinBox", "QPlainTextEdit", "QCheckBox",
                          "QRadioButton"});
    }
    void disabledInputLooksDisabled()
    {
        QFETCH(QString, style);
        QFETCH(QString, kind);
        const QString sheet = SheetOf(style);
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *group = new QGroupBox(QStringLiteral("Konto 2"));
        auto *inputs = new QVBoxLayout(group);
        QWidget *enabled = NewInput(kind);
        QWidget *disabled = NewInput(kind);
        QVERIFY(enabled && disabled);
        disabled->setEnabled(false);
        for (QWidget *input : {enabled, disabled}) {
            input->setMinimumSize(120, 28);
            inputs->addWidget(input);
        }
        layout->addWidget(group);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const TInputLook on = LookOf(&window, enabled), off = LookOf(&window, disabled);
        const auto describe = [&] {
            return QStringLiteral("enabled %1 text %2, disabled %3 text %4")
                .arg(on.fill.name(), on.text.name(), off.fill.name(), off.text.name());
        };
        // A fill told apart at a glance: more than the steps between two shades of one panel.
        QVERIFY2(Contrast(on.fill, off.fill) >= 1.25,
                 qPrintable(QStringLiteral("%1: fills %2:1")
                                .arg(describe())
                                .arg(Contrast(on.fill, off.fill), 0, 'f', 2)));
        const double onText = Contrast(on.text, on.behindText), offText = Contrast(off.text, off.behindText);
        QVERIFY2(offText < onText / 2 && offText >= 3.0,
                 qPrintable(QStringLiteral("%1: text %2:1 enabled, %3:1 disabled")
                                .arg(describe()).arg(onText, 0, 'f', 2).arg(offText, 0, 'f', 2)));
    }

    // A switch a page disables keeps its value (a protocol that cannot show a tariff's discharge to
    // grid still sends it as read): in every style it shows whether it is on, and still looks
    // disabled beside an enabled one that is on.
    void disabledSwitchShowsWhetherItIsOn_data()
    {
        StyleAndKindRows({"QCheckBox", "QRadioButton"});
    }
    void disabledSwitchShowsWhetherItIsOn()
    {
        QFETCH(QString, style);
        QFETCH(QString, kind);
        const QString sheet = SheetOf(style);
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *group = new QGroupBox(QStringLiteral("Konto 1"));
        auto *switches = new QVBoxLayout(group);
        // Each radio button in a group of its own, so that all three can be on.
        const auto add = [&](bool enabled, bool on) {
            auto *box = new QWidget;
            auto *row = new QVBoxLayout(box);
            auto *button = qobject_cast<QAbstractButton *>(NewInput(kind));
            row->addWidget(button);
            button->setMinimumSize(120, 28);
            button->setChecked(on);
            button->setEnabled(enabled);
            switches->addWidget(box);
            return button;
        };
        QAbstractButton *enabledOn = add(true, true), *disabledOn = add(false, true), *disabledOff = add(false, false);
        layout->addWidget(group);
        window.resize(300, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor on = LookOf(&window, enabledOn).fill, offOn = LookOf(&window, disabledOn).fill,
                     offOff = LookOf(&window, disabledOff).fill;
        const QString fills = QStringLiteral("enabled on %1, disabled on %2, disabled off %3")
                                  .arg(on.name(), offOn.name(), offOff.name());
        QVERIFY2(Contrast(offOn, offOff) >= 1.25, qPrintable(fills));
        QVERIFY2(Contrast(offOn, on) >= 1.25, qPrintable(fills));
    }

    void brokenSheetIsNoticed()
    {
        auto window = Sampler();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        g_warnings.clear();
        qInstallMessageHandler(CollectWarnings);
        qApp->setStyleSheet("QPushButton { color: red; ");
        QCoreApplication::processEvents();
        window->grab();
        qInstallMessageHandler(nullptr);
        QVERIFY2(g_warnings.join(QLatin1Char('\n')).contains("parse"), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }

    void buildCopiesSheetsBesideTheProgram()
    {
        for (const char *name : {"Air", "Dark", "Light"}) {
            const QString folder = QDir(QStringLiteral(VANTOREL_BINARY_DIR)).filePath("Styles");
            QVERIFY2(!FindStyleFile(folder, QString::fromLatin1(name)).isEmpty(), name);
        }
    }
};

QTEST_MAIN(TestStyleSheets)
#include "tst_StyleSheets.moc"
