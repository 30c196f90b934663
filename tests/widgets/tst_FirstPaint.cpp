// ctest-labels: gui
// A window whose paint buffer was taken ahead of its first show: it stays hidden until shown, its
// buffer has its size, and the first show still paints every control in it.
#include "widgets/WindowSetup.h"

#include <QBackingStore>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace vantorel;

namespace {

class TPaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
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
