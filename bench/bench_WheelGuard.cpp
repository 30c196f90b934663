// The wheel guard sees every event of the application, the data tab's animation frames and
// paints included: what it adds to one event that is not a wheel turn, beside the same event
// delivered without it (guard 0). Offscreen platform.
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vantorel;

static void BM_EventDelivery(benchmark::State &state)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("A"), QStringLiteral("B")});
    layout->addWidget(combo);
    std::unique_ptr<QObject> owner;
    if (state.range(0)) {
        owner = std::make_unique<QObject>();
        KeepWheelOffValues(owner.get());
    }
    // A combo box is what the guard looks at closest; an event it does not handle costs only the
    // delivery and the filters.
    QEvent event(QEvent::User);
    for (auto _ : state) {
        QCoreApplication::sendEvent(combo, &event);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EventDelivery)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
