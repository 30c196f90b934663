/*
 * Shows one day of the battery plan in a standalone dark window: texts on savings, the decision
 * card, the battery level and reserve curves, warnings and the monthly figure. The constructor
 * keeps its own copies of the plan snapshot, hourly reserve and today's date, and BuildWindow
 * creates every widget empty. ShowDay then asks PlanDayView for all texts, button states and curve
 * points of the chosen day, and only copies them into the widgets. Execute builds the window,
 * fills day 0 before showing it and returns it. The window deletes itself when closed.
 */
#include "charts/ui/MobilePlanDetails.h"

#include "charts/PlanDetailsText.h"
#include "charts/ui/ChartPaintHold.h"
#include "widgets/WindowSetup.h"

#include <QChart>
#include <QChartView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Turns Windows line ends into single newlines, e.g. "a\r\nb" becomes "a\nb", so the multi-line
// texts wrap in the labels without stray carriage returns; the copy leaves the argument unchanged.
QString Lines(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Returns a series with no owner; the chart takes it over in addSeries. The colour keeps its alpha
// channel and the width is the pen width.
QLineSeries *Series(const QString &name, QRgb colour, int width)
{
    auto *s = new QLineSeries;
    s->setObjectName(name);
    QPen pen(QColor::fromRgba(colour));
    pen.setWidth(width);
    s->setPen(pen);
    return s;
}

}  // namespace

TMobilePlanDetails::TMobilePlanDetails(const TPlanSnapshot &snapshot, const THourlyReserve &reserve, const QDate &today)
    : QWidget(nullptr, Qt::Window), FSnapshot(snapshot), FReserve(reserve), FToday(today)
{
    SetupWindow(this, QStringLiteral("MobilePlanDetails"), QStringLiteral("Plan i oszczędności"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the default size; Execute replaces it with the host's size when there is a host.
    resize(360, 720);
    BuildWindow();
}

void TMobilePlanDetails::BuildWindow()
{
    // The rules select widgets by the object names set below, so renaming the scroll box, the card
    // or the Warning label drops its style.
    setStyleSheet(QStringLiteral("#MobilePlanDetails, #MobilePlanDetails QScrollArea, #PlanDetailsBox { background: #0B141F; }"
                                 "#MobilePlanDetails QLabel { color: #EAF2FA; }"
                                 "#DecisionCard { background: #101B29; border-radius: 6px; }"
                                 "#Warning { color: #FFBB55; }"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    // Buttons are added in call order, so the stretch between the calls pushes Close to the right
    // edge.
    auto button = [this, header](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        header->addWidget(b);
    };
    button(TodayButton, "TodayButton", QStringLiteral("Dziś"));
    button(TomorrowButton, "TomorrowButton", QStringLiteral("Jutro"));
    header->addStretch(1);
    button(CloseButton, "CloseButton", QStringLiteral("Zamknij"));
    connect(TodayButton, &QPushButton::clicked, this, &TMobilePlanDetails::TodayClick);
    connect(TomorrowButton, &QPushButton::clicked, this, &TMobilePlanDetails::TomorrowClick);
    connect(CloseButton, &QPushButton::clicked, this, &TMobilePlanDetails::CloseClick);
    layout->addLayout(header);

    QScrollArea *scroll = NewScrollArea(this, QStringLiteral("PlanDetailsScroll"));
    auto *box = new QWidget(scroll);
    box->setObjectName(QStringLiteral("PlanDetailsBox"));
    scroll->setWidget(box);
    layout->addWidget(scroll, 1);
    auto *column = new QVBoxLayout(box);

    // Labels start empty and wrap; ShowDay gives them their text.
    auto label = [](const char *name, QWidget *parent, int size, bool bold) {
        QLabel *l = NewLabel(QLatin1String(name), QString(), parent);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setPointSize(size);
        f.setBold(bold);
        l->setFont(f);
        return l;
    };
    Scope = label("Scope", box, 9, false);
    Amount = label("Amount", box, 20, true);
    Components = label("Components", box, 9, false);
    column->addWidget(Scope);
    column->addWidget(Amount);
    column->addWidget(Components);

    auto *card = new QFrame(box);
    card->setObjectName(QStringLiteral("DecisionCard"));
    auto *cardLayout = new QVBoxLayout(card);
    Decision = label("Decision", card, 10, true);
    Balance = label("Balance", card, 9, false);
    Battery = label("Battery", card, 9, false);
    cardLayout->addWidget(Decision);
    cardLayout->addWidget(Balance);
    cardLayout->addWidget(Battery);

    auto *chart = new QChart;
    chart->setObjectName(QStringLiteral("SOCChart"));
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundBrush(QColor(0x10, 0x1B, 0x29));
    chart->setTitle(QStringLiteral("Poziom baterii · %"));
    chart->legend()->hide();
    SOCSeries = Series(QStringLiteral("SOCSeries"), 0xFF38E3C4, 3);
    ReserveSeries = Series(QStringLiteral("ReserveSeries"), 0xFFFFBB55, 1);
    auto *hours = new QValueAxis;
    hours->setRange(0, 24);
    hours->setTickCount(7);  // every 4 hours
    hours->setLabelFormat(QStringLiteral("%.0f"));
    auto *level = new QValueAxis;
    level->setRange(0, 100);
    level->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(hours, Qt::AlignBottom);
    chart->addAxis(level, Qt::AlignLeft);
    // Each series must be in the chart before it is attached to the axes. Both axes keep their
    // fixed ranges, because ShowDay only replaces points.
    for (QLineSeries *s : {ReserveSeries, SOCSeries}) {
        chart->addSeries(s);
        s->attachAxis(hours);
        s->attachAxis(level);
    }
    auto *view = NewChartView(chart, card, QStringLiteral("SOCChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(220);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(QColor(0x10, 0x1B, 0x29));
    cardLayout->addWidget(view);
    column->addWidget(card);

    Warning = label("Warning", box, 9, false);
    // Hidden until ShowDay finds a warning to show.
    Warning->hide();
    Monthly = label("Monthly", box, 9, false);
    Updated = label("Updated", box, 8, false);
    column->addWidget(Warning);
    column->addWidget(Monthly);
    column->addWidget(Updated);
    column->addStretch(1);
}

TMobilePlanDetails *TMobilePlanDetails::Execute(QWidget *host, const TPlanSnapshot &snapshot,
                                                const THourlyReserve &reserve, const QDate &today)
{
    auto *window = new TMobilePlanDetails(snapshot, reserve, today);
    // With a host, the window takes the host's size; without one it keeps 360 by 720.
    if (host) window->resize(host->size());
    // Fills day 0 before the window appears, so it never opens with empty labels.
    window->ShowDay(0);
    ShowOverOwner(window, host);
    // The returned pointer becomes invalid once the user closes the window.
    return window;
}

void TMobilePlanDetails::ShowDay(int day)
{
    const TPlanDayView v = PlanDayView(FSnapshot, FReserve, day, FToday);
    TodayButton->setEnabled(v.TodayEnabled);
    TomorrowButton->setEnabled(v.TomorrowEnabled);
    Scope->setText(v.Scope);
    Amount->setText(v.Amount);
    Components->setText(v.Components);
    Decision->setText(Lines(v.Decision));
    Balance->setText(Lines(v.Balance));
    Battery->setText(Lines(v.Battery));
    Warning->setText(v.Warning);
    Warning->setVisible(v.WarningVisible);
    Monthly->setText(v.Monthly);
    Updated->setText(Lines(v.Updated));
    // replace swaps each series' whole point list in one step instead of clearing and appending
    // point by point.
    SOCSeries->replace(QList<QPointF>(v.SOC.begin(), v.SOC.end()));
    ReserveSeries->replace(QList<QPointF>(v.Reserve.begin(), v.Reserve.end()));
}

}  // namespace vantorel
