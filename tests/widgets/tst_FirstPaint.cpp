// ctest-labels: gui
// A window whose paint buffer was taken ahead of its first show: it stays hidden until shown, its
// buffer has its size, and the first show still paints every control in it. Work held for a
// window's first paint after a show runs after that paint, in order and a piece a turn, and
// otherwise at once. A hidden window can be sized and painted off screen ahead of its show. A change
// deep in a window is laid out whole at once when settled, before anything can paint it.
#include "support/PaintCount.h"
#include "widgets/WindowSetup.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace vantorel;
using namespace vantorel::test;

namespace {

class TPaintCounter : public QObject {
public:
    int paints = 0;
    int resizes = 0;
    QSize resizedTo;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        if (event->type() == QEvent::Resize) {
            ++resizes;
            resizedTo = static_cast<QResizeEvent *>(event)->size();
        }
        return false;
    }
};

}  // namespace

class TestFirstPaint : public QObject {
    Q_OBJECT

private slots:
    void preparedWindowIsPaintedAtItsFirstShow()
    {
        QWidget window;
        window.resize(640, 480);
        auto *label = new QLabel(QStringLiteral("12.3 kW"), &window);
        (new QVBoxLayout(&window))->addWidget(label);
        TPaintCounter counter;
        label->installEventFilter(&counter);

        PrepareFirstPaint(&window);
        QVERIFY(!window.isVisible());
        QVERIFY(window.backingStore());
        QCOMPARE(window.backingStore()->size(), window.size());
        QCOMPARE(counter.paints, 0);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(counter.paints > 0);
        QCOMPARE(window.backingStore()->size(), window.size());
    }

    void gateHoldsWorkUntilTheFirstPaintAfterAShow_data()
    {
        QTest::addColumn<QString>("before");  // what happened to the window before the work was given
        QTest::addColumn<bool>("held");
        QTest::newRow("never shown") << QStringLiteral("") << false;
        QTest::newRow("shown, not painted yet") << QStringLiteral("show") << true;
        QTest::newRow("shown and painted") << QStringLiteral("show paint") << false;
        QTest::newRow("hidden after its paint") << QStringLiteral("show paint hide") << false;
        QTest::newRow("shown again") << QStringLiteral("show paint hide show") << true;
    }
    void gateHoldsWorkUntilTheFirstPaintAfterAShow()
    {
        QFETCH(QString, before);
        QFETCH(bool, held);
        QWidget window;
        window.resize(320, 200);
        auto *label = new QLabel(QStringLiteral("12.3 kW"), &window);
        (new QVBoxLayout(&window))->addWidget(label);
        TFirstPaintGate gate(&window);
        TPaintCounter counter;
        label->installEventFilter(&counter);
        for (const QString &step : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("show")) window.show();
            if (step == QLatin1String("hide")) window.hide();
            if (step == QLatin1String("paint")) {
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                QTRY_VERIFY(!gate.Holding());
            }
        }
        const int paintsBefore = counter.paints;
        QStringList ran;
        QList<int> paintsSeen;
        gate.Run([&] {
            ran << QStringLiteral("first");
            paintsSeen << counter.paints;
        });
        gate.Run([&] { ran << QStringLiteral("second"); });
        QCOMPARE(gate.Holding(), held);
        if (!held) {
            QCOMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
            return;
        }
        QVERIFY(ran.isEmpty());
        QTRY_COMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QVERIFY(paintsSeen.value(0) > paintsBefore);
        // Once painted, work runs at once.
        gate.Run([&] { ran << QStringLiteral("third"); });
        QCOMPARE(ran.size(), 3);
    }

    // Work run after the queued events waits for a turn of its own: a pass of the posted events
    // leaves it (the timers and input of the window's thread come first), and it goes with its owner.
    void workAfterQueuedEventsTakesATurnOfItsOwn_data()
    {
        QTest::addColumn<bool>("ownerKept");
        QTest::newRow("owner kept") << true;
        QTest::newRow("owner gone") << false;
    }
    void workAfterQueuedEventsTakesATurnOfItsOwn()
    {
        QFETCH(bool, ownerKept);
        auto owner = std::make_unique<QObject>();
        bool ran = false;
        RunAfterQueuedEvents(owner.get(), [&] { ran = true; });
        QCoreApplication::sendPostedEvents();
        QVERIFY(!ran);
        if (!ownerKept) {
            owner.reset();
            bool later = false;
            RunAfterQueuedEvents(qApp, [&] { later = true; });
            QTRY_VERIFY(later);
            QVERIFY(!ran);
            return;
        }
        QTRY_VERIFY(ran);
    }

    // The held work runs after the first paint in a turn of its own, not in the pass of events
    // that the paint and the show queued.
    void heldWorkWaitsForATurnAfterThePaint()
    {
        QWidget window;
        window.resize(320, 200);
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("12.3 kW"), &window));
        TFirstPaintGate gate(&window);
        TPaintCounter counter;
        window.installEventFilter(&counter);
        window.show();
        bool ran = false;
        gate.Run([&] { ran = true; });
        QDeadlineTimer deadline(5000);
        while (counter.paints == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
        QVERIFY(counter.paints > 0);
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
        QVERIFY(!ran);
        QVERIFY(gate.Holding());
        QTRY_VERIFY(ran);
        QVERIFY(!gate.Holding());
    }

    // Each piece of held work has a turn of its own: what a piece queues runs before the next one.
    // Work given by a piece joins the end, or runs at once when the last piece gives it.
    void heldWorkRunsEachPieceInATurnOfItsOwn()
    {
        QWidget window;
        window.resize(320, 200);
        TFirstPaintGate gate(&window);
        window.show();
        QStringList ran;
        gate.Run([&] {
            ran << QStringLiteral("first");
            QMetaObject::invokeMethod(&window, [&] { ran << QStringLiteral("queued by first"); }, Qt::QueuedConnection);
            gate.Run([&] { ran << QStringLiteral("given by first"); });
        });
        gate.Run([&] {
            ran << QStringLiteral("second");
            gate.Run([&] { ran << QStringLiteral("given by second"); });
        });
        QVERIFY(ran.isEmpty());
        QTRY_COMPARE(ran.size(), 5);
        const QStringList expected{"first", "queued by first", "second", "given by first", "given by second"};
        QCOMPARE(ran, expected);
        QVERIFY(!gate.Holding());
    }

    void stepsRunInTurnsOfTheirOwn_data()
    {
        QTest::addColumn<bool>("ownerKept");
        QTest::newRow("owner kept") << true;
        QTest::newRow("owner gone after the first step") << false;
    }
    void stepsRunInTurnsOfTheirOwn()
    {
        QFETCH(bool, ownerKept);
        auto owner = std::make_unique<QObject>();
        QStringList ran;
        // The queued call books a turn of its own after the second step's: that one would come first.
        const auto queued = [&] {
            ran << QStringLiteral("queued");
            RunAfterQueuedEvents(qApp, [&] { ran << QStringLiteral("marker"); });
        };
        RunInTurns(owner.get(), {[&] {
                                     ran << QStringLiteral("first");
                                     QMetaObject::invokeMethod(qApp, queued, Qt::QueuedConnection);
                                     if (!ownerKept) owner.reset();
                                 },
                                 [&] { ran << QStringLiteral("second"); }});
        QVERIFY(ran.isEmpty());
        QTRY_VERIFY(ran.contains(QStringLiteral("marker")));
        const QStringList expected = ownerKept ? QStringList{"first", "queued", "second", "marker"}
                                               : QStringList{"first", "queued", "marker"};
        QCOMPARE(ran, expected);
    }

    // A text grown at the bottom of nested rows: each row's marker moves as the row above it is laid
    // out again, which Qt does a pass of its posted events per row. Settled, every marker is at
    // its place at once, and the passes Qt takes after move nothing.
    void settledLayoutsMoveNothingLater_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("one row") << 1;
        QTest::newRow("four rows") << 4;
        QTest::newRow("twelve rows") << 12;
    }
    void settledLayoutsMoveNothingLater()
    {
        QFETCH(int, depth);
        QWidget window;
        QWidget *holder = &window;
        QList<QLabel *> markers;
        for (int row = 0; row < depth; ++row) {
            auto *layout = new QHBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *inner = new QWidget(holder);
            layout->addWidget(inner);
            markers << new QLabel(QStringLiteral("|"), holder);
            layout->addWidget(markers.last());
            layout->addStretch(1);
            holder = inner;
        }
        auto *grown = new QLabel(QStringLiteral("a"), holder);
        (new QHBoxLayout(holder))->addWidget(grown);
        window.resize(800, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(RunQueuedWorkTurns(depth + 2));

        grown->setText(QStringLiteral("a text grown much wider than it was"));
        SettleLayouts();
        const auto places = [&] {
            QList<int> xs;
            for (QLabel *marker : markers) xs << marker->mapTo(&window, QPoint()).x();
            return xs;
        };
        const QList<int> settled = places();
        QVERIFY(RunQueuedWorkTurns(depth + 2));
        const QList<int> later = places();
        QCOMPARE(settled, later);
        QCOMPARE_GT(later.last(), grown->fontMetrics().horizontalAdvance(grown->text()));
    }

    // A hidden window's widgets get their first sizes, and a widget its first paint, with nothing
    // shown.
    void hiddenWindowIsSizedAndPaintedOffScreen()
    {
        QWidget window;
        window.resize(400, 300);
        auto *label = new QLabel(QStringLiteral("12.3 kW"), &window);
        (new QVBoxLayout(&window))->addWidget(label);
        window.layout()->activate();
        TPaintCounter counter;
        label->installEventFilter(&counter);

        SendFirstResizeEvents(&window);
        QCOMPARE(counter.resizes, 1);
        QCOMPARE(counter.resizedTo, label->size());
        QCOMPARE(counter.paints, 0);
        PaintOnceOffScreen(label);
        QVERIFY(counter.paints > 0);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.testAttribute(Qt::WA_WState_Created));
    }

    void controlInsideAWindowIsLeftAlone()
    {
        QWidget window;
        auto *label = new QLabel(QStringLiteral("12.3 kW"), &window);
        PrepareFirstPaint(label);
        // Preparing a control would make it a native window of its own.
        QVERIFY(!label->testAttribute(Qt::WA_NativeWindow));
        QVERIFY(!window.testAttribute(Qt::WA_WState_Created));
    }
};

QTEST_MAIN(TestFirstPaint)
#include "tst_FirstPaint.moc"
