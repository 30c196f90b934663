// ctest-labels: gui
#include "widgets/Styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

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

}  // namespace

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
