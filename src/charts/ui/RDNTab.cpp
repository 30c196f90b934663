/*
 * Builds the AI plan page and shows what the data load hands it. The constructor creates the
 * TRDNDataLoad and a paint hold, then builds a scrolling column: a hidden gauges slot, the hero
 * card, the data status line, the plan cards for today and tomorrow, the weather card and the
 * summary figures. The configuration section is inserted later, just above the closing stretch.
 * The load pushes texts, chart points and hourly codes in through ShowRDNStatus, ShowPlanTexts,
 * ShowPlanDay and ShowWeather. Pointer events from the hero, the chart viewports and the code
 * labels arrive in eventFilter, which drives one hover at a time through the shared FHover fields:
 * its owner, its highlighted markers, the caption it overwrote and the price line it drew.
 */
#include "charts/ui/RDNTab.h"

#include "charts/PlanHover.h"
#include "charts/ui/ChartAxes.h"
#include "charts/ui/ChartPaintHold.h"
#include "charts/ui/MobilePlanDetails.h"
#include "charts/ui/PlanCodeCell.h"
#include "charts/ui/RDNLiveGauges.h"
#include "common/LanguageTables.h"
#include "widgets/WindowSetup.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// The outline given to highlighted markers; their fill is left as it is.
constexpr QRgb HighlightOutline = 0xFFF0F6FF;
// The price caption's placeholder, shown until a hover writes over it.
const QString PriceHoverDesign = QStringLiteral("--:-- - --:-- | -- PLN/MWh");

QString Css(QRgb argb)
{
    // HexRgb drops the alpha byte: 0xFFF0F6FF gives "#f0f6ff".
    return QColor::fromRgba(argb).name(QColor::HexRgb);
}

// The hour above a column of codes: "AIPlanTodayHour07".
QString PlanHourLabelName(bool tomorrow, int hour)
{
    // Both variants are zero-padded: tomorrow at hour 7 gives "AIPlanTomorrowHour07", and today at
    // hour 15 gives "AIPlanTodayHour15".
    return QStringLiteral("%1Hour%2").arg(tomorrow ? QStringLiteral("AIPlanTomorrow") : QStringLiteral("AIPlanToday"))
        .arg(hour, 2, 10, QLatin1Char('0'));
}

// Qt labels break lines at LF; the texts carry CR LF.
QString Lines(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QLineSeries *NewSeries(const QString &name, const QString &title, QRgb colour, int width)
{
    auto *s = new QLineSeries;
    s->setObjectName(name);
    s->setName(title);
    QPen pen(QColor::fromRgba(colour));
    pen.setWidth(width);
    s->setPen(pen);
    return s;
}

QValueAxis *NewAxis(double min, double max, const QString &title = QString())
{
    auto *a = new QValueAxis;
    // SetRoundTicks sets the range and its ticks. ShowPlanDay calls it again whenever the data
    // move the range.
    SetRoundTicks(a, min, max);
    a->setTitleText(title);
    return a;
}

// The hours axis: every four hours.
QValueAxis *NewHoursAxis()
{
    auto *a = new QValueAxis;
    // With the anchor at 0 and an interval of 4, the ticks fall at 0, 4, 8 … 24, seven labels
    // printed without decimals.
    a->setRange(0, 24);
    a->setTickType(QValueAxis::TicksDynamic);
    a->setTickAnchor(0);
    a->setTickInterval(4);
    a->setLabelFormat(QStringLiteral("%.0f"));
    return a;
}

// Points replaced only when they differ: a chart lays itself out again on every replace.
void SetPoints(TChartPaintHold &hold, QChartView *view, QLineSeries *series, const QVector<QPointF> &points)
{
    // The comparison is exact. Only a real change calls Hold and replace, so a repeated load with
    // the same data leaves the chart alone.
    const QList<QPointF> list(points.begin(), points.end());
    if (series->points() == list) return;
    hold.Hold(view);
    series->replace(list);
}

QChartView *NewPlanChartView(const QString &name, QChart *chart, QWidget *parent)
{
    chart->setObjectName(name);
    // The dark theme and the #101B29 background are set whatever the application style is,
    // matching the cards' stylesheet colour.
    chart->setTheme(QChart::ChartThemeDark);
    LocaliseNumbers(chart);
    chart->setBackgroundBrush(QColor(0x10, 0x1B, 0x29));
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(QFont(chart->legend()->font().family(), 7));
    auto *view = NewChartView(chart, parent, name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(210);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(QColor(0x10, 0x1B, 0x29));
    // Mouse tracking lets moves arrive without a pressed button, which the price hover in
    // eventFilter needs.
    view->setMouseTracking(true);
    return view;
}

// A label whose text the language walk switches from its "Polish|English" hint.
QLabel *HintLabel(const QString &name, const QString &hint, QWidget *parent)
{
    // The label starts with the Polish half: "Dziś|Today" shows "Dziś" until the language walk
    // switches it.
    QLabel *label = NewLabel(name, hint.section(QLatin1Char('|'), 0, 0), parent);
    label->setProperty("hint", hint);
    return label;
}

}  // namespace

TRDNTab::TRDNTab(IRDNHost &host, QTimer *planTimer, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RDNTabPage"));
    loader_ = new TRDNDataLoad(host, *this, planTimer, this);
    // The paint hold must exist before BuildPage, because BuildPlanCard and BuildWeatherCard
    // already call ShowPlanDay and ShowWeather, and both use paintHold_.
    paintHold_ = new TChartPaintHold(this);
    BuildPage();
}

void TRDNTab::BuildPage()
{
    QScrollArea *scroll = NewPageScroll(this, QStringLiteral("RDNTabScroll"));

    // Everything with a "Polish|English" hint inside this host follows the language. The page and
    // its gauges take the style's colours; the plan cards are dark panels in every style, as
    // their charts are.
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("AIForecastHost"));
    // The rules apply only to frames with the planCard property, which NewCard sets. Hour labels
    // marked planHour get the dimmer colour.
    host->setStyleSheet(QStringLiteral("QFrame[planCard=\"true\"] { background: #101B29; border-radius: 6px; }"
                                       "QFrame[planCard=\"true\"] QLabel { color: #EAF2FA; }"
                                       "QFrame[planCard=\"true\"] QLabel[planHour=\"true\"] { color: #9FB3C8; }"));
    scroll->setWidget(host);
    content_ = new QVBoxLayout(host);
    content_->setContentsMargins(4, 4, 4, 4);
    content_->setSpacing(6);

    // The slot stays empty and hidden until PlaceLiveGauges fills it. This keeps the gauges at the
    // top of the column whenever they arrive.
    gaugesSlot_ = new QWidget(host);
    new QVBoxLayout(gaugesSlot_);
    gaugesSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    content_->addWidget(gaugesSlot_);
    gaugesSlot_->hide();

    content_->addWidget(BuildHero());
    AIDataStatus = HintLabel(QStringLiteral("AIDataStatus"), QStringLiteral("Dane z bazy|Database data"), host);
    AIDataStatus->setWordWrap(true);
    content_->addWidget(AIDataStatus);
    content_->addWidget(BuildPlanCard(0));
    content_->addWidget(BuildPlanCard(1));
    content_->addWidget(BuildWeatherCard());
    content_->addWidget(BuildFigures());
    // The stretch stays the last item; AddConfigSection relies on that when it inserts.
    content_->addStretch(1);
}

QFrame *TRDNTab::NewCard(const QString &name, const QString &titleName, const QString &hint)
{
    // Cards are parented to the scroll area's host widget, the one content_ lays out.
    auto *card = new QFrame(content_->parentWidget());
    card->setObjectName(name);
    card->setProperty("planCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    // An empty title name builds a card with no title, as the hero is built.
    if (!titleName.isEmpty()) {
        QLabel *title = HintLabel(titleName, hint, card);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        layout->addWidget(title);
    }
    return card;
}

// A label the load writes by its name.
QLabel *TRDNTab::PlanLabel(const QString &name, QWidget *parent, int size)
{
    // "—" stays until the load writes the label by its name.
    QLabel *label = NewLabel(name, QStringLiteral("—"), parent);
    if (size > 0) {
        QFont f = label->font();
        f.setPointSize(size);
        f.setBold(true);
        label->setFont(f);
    }
    // ShowPlanTexts finds labels through this map. Inserting the same name twice replaces the
    // earlier label.
    planLabels_.insert(name, label);
    return label;
}

QWidget *TRDNTab::BuildHero()
{
    hero_ = NewCard(QStringLiteral("AIPlanHero"), QString(), QString());
    hero_->setCursor(Qt::PointingHandCursor);
    // The filter makes the whole hero card clickable: a button release on it opens the plan
    // details in eventFilter.
    hero_->installEventFilter(this);
    auto *layout = static_cast<QVBoxLayout *>(hero_->layout());
    auto *days = new QGridLayout;
    days->addWidget(HintLabel(QStringLiteral("AIPlanTodayCaption"), QStringLiteral("Dziś|Today"), hero_), 0, 0);
    days->addWidget(HintLabel(QStringLiteral("AIPlanTomorrowCaption"), QStringLiteral("Jutro|Tomorrow"), hero_), 0, 1);
    days->addWidget(PlanLabel(QStringLiteral("AIPlanTodayValue"), hero_, 14), 1, 0);
    days->addWidget(PlanLabel(QStringLiteral("AIPlanTomorrowValue"), hero_, 14), 1, 1);
    layout->addLayout(days);
    for (const char *name : {"AIPlanMonthly", "AIPlanDecision"}) {
        QLabel *label = PlanLabel(QLatin1String(name), hero_, 0);
        // Monthly and Decision start blank rather than with the dash that PlanLabel puts in.
        label->clear();
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *details = new QPushButton(QStringLiteral("Szczegóły"), hero_);
    details->setObjectName(QStringLiteral("AIPlanDetailsButton"));
    // The Polish text is set directly; the "hint" property gives the language walk the pair to
    // switch between.
    details->setProperty("hint", QStringLiteral("Szczegóły|Details"));
    connect(details, &QPushButton::clicked, this, &TRDNTab::AIPlanDetailsClick);
    layout->addWidget(details);
    return hero_;
}

QWidget *TRDNTab::BuildPlanCard(int day)
{
    const bool tomorrow = day == 1;
    QFrame *card = NewCard(tomorrow ? QStringLiteral("AICardPlanTomorrow") : QStringLiteral("AICardPlanToday"),
                           tomorrow ? QStringLiteral("AICardPlanTomorrowTitle") : QStringLiteral("AICardPlanTodayTitle"),
                           tomorrow ? QStringLiteral("PLAN AI - JUTRO|AI PLAN - TOMORROW")
                                    : QStringLiteral("PLAN AI - DZISIAJ|AI PLAN - TODAY"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    // Index 0 is today's card and 1 is tomorrow's; every later lookup uses the same convention.
    TPlanCard &c = cards_[size_t(day)];
    c.hover = NewLabel(tomorrow ? QStringLiteral("AIPlanTomorrowPriceHover") : QStringLiteral("AIPlanTodayPriceHover"),
                       PriceHoverDesign, card);
    layout->addWidget(c.hover);

    c.chart = new QChart;
    c.pv = NewSeries(tomorrow ? QStringLiteral("Series_PVTomorrow") : QStringLiteral("Series_PV"),
                     QStringLiteral("Predykcja PV"), 0xFF22C55E, 2);
    c.out = NewSeries(tomorrow ? QStringLiteral("Series_OutTomorrow") : QStringLiteral("Series_Out"),
                      QStringLiteral("Predykcja zuzycia"), 0xFF60A5FA, 2);
    c.price = NewSeries(tomorrow ? QStringLiteral("Series_RDNTomorrow") : QStringLiteral("Series_RDN"),
                        tomorrow ? QStringLiteral("Cena RDN - jutro") : QStringLiteral("Cena RDN - dzisiaj"), 0xFFFFD700, 2);
    // The hover line has no name and is twice as wide. Its legend marker is hidden below. Being
    // neither pv nor out, it is attached to the price axis, so its points are given in price
    // values.
    c.hoverLine = NewSeries(QString(), QString(), 0xFFFFFF00, 4);
    QValueAxis *hours = NewHoursAxis();
    c.powerAxis = NewAxis(0, 1);
    c.priceAxis = NewAxis(0, 1, QStringLiteral("PLN/MWh"));
    c.chart->addAxis(hours, Qt::AlignBottom);
    c.chart->addAxis(c.powerAxis, Qt::AlignLeft);
    c.chart->addAxis(c.priceAxis, Qt::AlignRight);
    for (QLineSeries *s : {c.pv, c.out, c.price, c.hoverLine}) {
        c.chart->addSeries(s);
        s->attachAxis(hours);
        s->attachAxis(s == c.pv || s == c.out ? c.powerAxis : c.priceAxis);
    }
    c.chart->legend()->markers(c.hoverLine).first()->setVisible(false);
    c.view = NewPlanChartView(tomorrow ? QStringLiteral("PredictChartTomorrow") : QStringLiteral("PredictChart"), c.chart, card);
    // The filter goes on the viewport because a chart view's mouse events are delivered there, not
    // to the view.
    c.view->viewport()->installEventFilter(this);
    layout->addWidget(c.view);

    layout->addLayout(BuildCodeRows(card, day));
    const QVector<TPlanCodeCell> empty = PlanCodeCells(QString(), tomorrow);
    // Null points clear the series; the cells show whatever PlanCodeCells gives for an empty plan,
    // so the card is consistent before any data arrive.
    ShowPlanDay(day, nullptr, empty);
    return card;
}

// The three rows of hourly codes in two halves of the day, each half under its hours: the 24
// hours side by side would leave the narrow window no room for legible letters.
QLayout *TRDNTab::BuildCodeRows(QFrame *card, int day)
{
    const bool tomorrow = day == 1;
    TPlanCard &c = cards_[size_t(day)];
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(1);
    QFont codeFont = card->font();
    codeFont.setPointSize(8);
    codeFont.setBold(true);
    QFont hourFont = card->font();
    hourFont.setPointSize(8);
    for (int h = 0; h < 24; ++h) {
        // Hours 0–11 use grid rows 0–3 and hours 12–23 use rows 4–7. For hour 15: top = 4 and
        // column = 3, so the hour label goes in row 4 and its three codes in rows 5–7.
        const int top = (h / 12) * 4;
        const int column = h % 12;
        QLabel *hour = NewLabel(PlanHourLabelName(tomorrow, h), QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')), card);
        hour->setProperty("planHour", true);
        hour->setAlignment(Qt::AlignCenter);
        hour->setFont(hourFont);
        hour->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(hour, top, column);
        for (int row = 1; row <= 3; ++row) {
            // Cells are stored row after row: row 2 at hour 15 gives 24 + 15 = 39. ShowPlanDay and
            // AIPlanPriceMouseMove use the same indexing.
            const int i = (row - 1) * 24 + h;
            auto *marker = new TPlanMarker(PlanMarkerName(tomorrow, row, h), card);
            marker->setFixedHeight(20);
            // Twelve hours share the narrow window's width.
            marker->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            auto *markerLayout = new QVBoxLayout(marker);
            markerLayout->setContentsMargins(0, 0, 0, 0);
            auto *label = new TPlanCodeLabel(PlanCodeLabelName(tomorrow, row, h), marker);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setFont(codeFont);
            // Each code label is filtered for its Enter and Leave events, which start and end the
            // code hover.
            label->installEventFilter(this);
            markerLayout->addWidget(label);
            grid->addWidget(marker, top + row, column);
            c.codes[size_t(i)] = label;
            c.markers[size_t(i)] = marker;
        }
    }
    return grid;
}

QWidget *TRDNTab::BuildWeatherCard()
{
    QFrame *card = NewCard(QStringLiteral("AICardWeather"), QStringLiteral("AICardWeatherTitle"),
                           QStringLiteral("POGODA I LEGENDA PLANU|WEATHER AND PLAN LEGEND"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    weather_ = new QChart;
    sun_ = NewSeries(QStringLiteral("Series_Sun"), QStringLiteral("Slonce"), 0xFFFF9F1C, 2);
    clouds_ = NewSeries(QStringLiteral("Series_Clouds"), QStringLiteral("Chmury"), 0xFF94A3B8, 2);
    QValueAxis *hours = NewHoursAxis();
    auto *sunAxis = NewAxis(0, SunAxisMaximum);
    auto *cloudAxis = NewAxis(0, 100, QStringLiteral("%"));
    weather_->addAxis(hours, Qt::AlignBottom);
    weather_->addAxis(sunAxis, Qt::AlignLeft);
    weather_->addAxis(cloudAxis, Qt::AlignRight);
    for (QLineSeries *s : {sun_, clouds_}) {
        weather_->addSeries(s);
        s->attachAxis(hours);
        s->attachAxis(s == sun_ ? sunAxis : cloudAxis);
    }
    weatherView_ = NewPlanChartView(QStringLiteral("PogodaChart"), weather_, card);
    layout->addWidget(weatherView_);

    // The code legend: one coloured chip per action.
    auto *legend = new QGridLayout;
    legend->setSpacing(3);
    // The chips are placed in this order, two per row (i / 2, i % 2). Nine codes give five rows,
    // and the last row holds one chip.
    const std::array<int, 9> codes{2, 3, 4, 5, 6, 1, 0, 7, 8};
    for (int i = 0; i < int(codes.size()); ++i) {
        const int code = codes[size_t(i)];
        const QString letters = PlanCodeName(code);
        const TBiText legendText = PlanCodeLegend(code);
        QLabel *chip = HintLabel(QStringLiteral("AIPlanLegendText") + letters, legendText.pl + QLatin1Char('|') + legendText.en, card);
        QFont f = chip->font();
        f.setPointSize(7);
        chip->setFont(f);
        chip->setStyleSheet(QStringLiteral("border-left: 10px solid %1; padding-left: 3px;").arg(Css(PlanCodeColor(code))));
        legend->addWidget(chip, i / 2, i % 2);
    }
    layout->addLayout(legend);
    // Empty points clear both weather series; an empty chart stays as it is.
    ShowWeather({});
    return card;
}

QWidget *TRDNTab::BuildFigures()
{
    QFrame *card = NewCard(QStringLiteral("AICardKpi"), QStringLiteral("AIKpiCompactTitle"),
                           QStringLiteral("PODSUMOWANIE|SUMMARY"));
    auto *grid = new QGridLayout;
    grid->addWidget(HintLabel(QStringLiteral("AIKpiTodayHeader"), QStringLiteral("DZIS|TODAY"), card), 0, 1);
    grid->addWidget(HintLabel(QStringLiteral("AIKpiTomorrowHeader"), QStringLiteral("JUTRO|TOMORROW"), card), 0, 2);
    struct Row {
        const char *label, *today, *tomorrow;
    };
    // Row r + 1 of the grid holds the label in column 0 and the today and tomorrow values in
    // columns 1 and 2, under the headers in row 0. The load writes the values by exactly these
    // names.
    const Row rows[] = {
        {"AIKpiPVLabel", "AIKpiPVValue", "AIKpiPVTomorrowValue"},
        {"AIKpiUsageLabel", "AIKpiUsageValue", "AIKpiUsageTomorrowValue"},
        {"AIKpiImportLabel", "AIKpiImportValue", "AIKpiImportTomorrowValue"},
        {"AIKpiExportLabel", "AIKpiExportValue", "AIKpiHeaterTomorrowValue"},
        {"AIKpiAutonomyLabel", "AIKpiAutonomyValue", "AIKpiDepositTomorrowValue"},
        {"AIKpiSavingsLabel", "AIKpiSavingsValue", "AIKpiSavingsTomorrowValue"},
    };
    int r = 1;
    for (const Row &row : rows) {
        const QString label = QLatin1String(row.label);
        grid->addWidget(HintLabel(label, BilingualHint(label), card), r, 0);
        grid->addWidget(PlanLabel(QLatin1String(row.today), card, 9), r, 1);
        grid->addWidget(PlanLabel(QLatin1String(row.tomorrow), card, 9), r, 2);
        ++r;
    }
    static_cast<QVBoxLayout *>(card->layout())->addLayout(grid);
    return card;
}

void TRDNTab::PlaceLiveGauges(TRDNLiveGauges *gauges)
{
    // A null pointer is ignored and the slot stays hidden.
    if (!gauges) return;
    gauges_ = gauges;
    gaugesSlot_->layout()->addWidget(gauges);
    gaugesSlot_->show();
}

void TRDNTab::AddConfigSection(QWidget *section)
{
    // Below the figures, above the closing stretch.
    content_->insertWidget(content_->count() - 1, section);
}

void TRDNTab::ShowRDNStatus(const QString &text)
{
    AIDataStatus->setText(Lines(text));
}

void TRDNTab::ShowPlanTexts(const QVector<TNamedText> &texts)
{
    for (const TNamedText &t : texts) {
        // Names without a registered label are skipped silently.
        if (QLabel *label = planLabels_.value(t.Name)) label->setText(Lines(t.Text));
    }
}

void TRDNTab::ShowPlanDay(int day, const TPriceChartPoints *points, const QVector<TPlanCodeCell> &codes)
{
    // Any day other than 1 is treated as today.
    TPlanCard &c = cards_[size_t(day == 1 ? 1 : 0)];
    // The hover is dropped first, so no highlight, caption or price line is left describing the
    // old data.
    PlanHoverLeave(nullptr);
    if (points) {
        SetPoints(*paintHold_, c.view, c.pv, points->PV);
        SetPoints(*paintHold_, c.view, c.out, points->Out);
        SetPoints(*paintHold_, c.view, c.price, points->Price);
        double power = 1;
        // Starting from 1 keeps the power axis at least 0..1.05. A peak of 3.2 across PV and usage
        // gives a top of 3.36.
        for (const QPointF &p : points->PV + points->Out) power = std::max(power, p.y());
        if (c.powerAxis->max() != power * 1.05) {
            paintHold_->Hold(c.view);
            SetRoundTicks(c.powerAxis, 0, power * 1.05);
        }
        // Starting from 0 keeps zero on the price axis unless a price is negative; a price of −40
        // makes −40 the bottom.
        double lowest = 0;
        for (const QPointF &p : points->Price) lowest = std::min(lowest, p.y());
        // The top is at least one above the bottom, so the range is never empty: all-zero prices
        // with AxisMaximum 0 give 0..1.
        const double highest = std::max(points->AxisMaximum, lowest + 1);
        if (c.priceAxis->min() != lowest || c.priceAxis->max() != highest) {
            paintHold_->Hold(c.view);
            SetRoundTicks(c.priceAxis, lowest, highest);
        }
    } else {
        // Without points, only series that still hold data are cleared, and the view is held only
        // when something changes.
        for (QLineSeries *s : {c.pv, c.out, c.price}) {
            if (s->count() == 0) continue;
            paintHold_->Hold(c.view);
            s->clear();
        }
    }
    // The cells come in the order they were built; each repaints only when it changed.
    for (int i = 0; i < std::min(int(codes.size()), CodeCells); ++i) {
        const TPlanCodeCell &cell = codes[i];
        c.codes[size_t(i)]->ShowCode(cell.Text, cell.TextColor);
        // Equal fill and outline mean no highlight, the same state PlanHoverLeave restores.
        c.markers[size_t(i)]->SetColours(cell.Fill, cell.Fill);
    }
}

void TRDNTab::ShowWeather(const TWeatherPoints &points)
{
    SetPoints(*paintHold_, weatherView_, sun_, points.Sun);
    SetPoints(*paintHold_, weatherView_, clouds_, points.Clouds);
}

void TRDNTab::AIPlanDetailsClick()
{
    ShowPlanDetails(loader_->CurrentLogin());
}

void TRDNTab::ShowPlanDetails(const QString &login)
{
    const TRDNDataLoad::TPlanDetailsData data = loader_->PlanDetailsFor(login);
    TMobilePlanDetails::Execute(window(), data.snapshot, data.reserve, loader_->Today());
}

void TRDNTab::Highlight(TPlanMarker *marker)
{
    // Only the outline changes; Fill() stays intact, so PlanHoverLeave can restore a marker by
    // passing Fill() twice.
    marker->SetColours(marker->Fill(), HighlightOutline);
    FHoverBoxes << marker;
}

void TRDNTab::PlanHoverLeave(QObject *sender)
{
    if (!FHoverOwner) return;
    // A Leave from a widget that does not own the hover is ignored. A null sender clears whatever
    // hover is shown.
    if (sender && sender != FHoverOwner) return;
    // The day is read before the reset so the right card's price line can be cleared. Only the
    // code hover sets FHoverDayChart; the chart hover draws no line.
    const int chart = FHoverDayChart;
    FHoverOwner = nullptr;
    FHoverDayChart = -1;
    // QPointer skips markers destroyed since they were highlighted.
    for (const QPointer<TPlanMarker> &box : FHoverBoxes) {
        if (box) box->SetColours(box->Fill(), box->Fill());
    }
    FHoverBoxes.clear();
    // The caption gets back the text it had before the hover began.
    if (FHoverCaption) FHoverCaption->setText(FHoverPrevious);
    FHoverCaption = nullptr;
    if (chart >= 0) cards_[size_t(chart)].hoverLine->clear();
}

void TRDNTab::PlanMarkerEnter(QLabel *label)
{
    PlanHoverLeave(nullptr);
    // The tooltip is emptied first and stays empty when the hover turns out inactive.
    label->setToolTip(QString());
    // The day comes from the object name: the tomorrow cells' names contain "Tomorrow".
    const bool tomorrow = label->objectName().contains(QStringLiteral("Tomorrow"));
    TPlanCard &c = cards_[tomorrow ? 1 : 0];
    const QVector<QPointF> prices = c.price->points();
    const TPlanLabelHover hover = PlanLabelHover(label->objectName(), label->text(), prices);
    if (!hover.Active) return;
    FHoverOwner = label;
    FHoverHour = hover.Hour;
    FHoverDayChart = tomorrow ? 1 : 0;
    FHoverCaption = c.hover;
    if (auto *marker = qobject_cast<TPlanMarker *>(label->parentWidget())) Highlight(marker);
    label->setToolTip(Lines(hover.Hint));
    FHoverPrevious = c.hover->text();
    c.hover->setText(hover.Caption);
    // The price line is drawn only when PlanHoverPriceLine gives one for that hour.
    if (const auto line = PlanHoverPriceLine(hover.Hour, prices)) c.hoverLine->replace({line->p1(), line->p2()});
}

void TRDNTab::AIPlanPriceMouseMove(int day, const QPoint &position)
{
    TPlanCard &c = cards_[size_t(day == 1 ? 1 : 0)];
    const QVector<QPointF> prices = c.price->points();
    const QPointF scene = c.view->mapToScene(position);
    const QPointF inChart = c.chart->mapFromScene(scene);
    // Any count other than 48 price points, or a pointer outside the plot area, ends the hover
    // instead of mapping an hour.
    if (prices.size() != 48 || !c.chart->plotArea().contains(inChart)) {
        PlanHoverLeave(nullptr);
        return;
    }
    // The x position is mapped through the price series' axes into an hour. A position
    // PlanHourFromAxis rejects ends the hover.
    const auto hour = PlanHourFromAxis(c.chart->mapToValue(inChart, c.price).x());
    if (!hour) {
        PlanHoverLeave(nullptr);
        return;
    }
    // Moving within the same hour of the same chart redoes nothing, so the caption and highlights
    // are not repainted on every pixel.
    if (FHoverOwner == c.view && FHoverHour == *hour) return;
    PlanHoverLeave(nullptr);
    FHoverOwner = c.view;
    FHoverHour = *hour;
    FHoverCaption = c.hover;
    FHoverPrevious = c.hover->text();
    // The caption combines the hour's prices with that day's reserve text from the load.
    c.hover->setText(PlanChartHoverCaption(*hour, prices, loader_->ReserveDays().ReserveText(day == 1, *hour, loader_->Today())));
    for (int row = 1; row <= 3; ++row) {
        const size_t i = size_t((row - 1) * 24 + *hour);
        // In the hour's column, only the codes IsHighlightedPlanCode accepts get their markers
        // outlined, at most three.
        if (IsHighlightedPlanCode(c.codes[i]->text())) Highlight(c.markers[i]);
    }
}

bool TRDNTab::eventFilter(QObject *watched, QEvent *event)
{
    // The cells' paints, moves and polishes pass here too, hundreds on a tab change: only the
    // pointer's events are looked at.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseMove && type != QEvent::Enter && type != QEvent::Leave)
        return QWidget::eventFilter(watched, event);
    // Only a release on the hero is consumed. Every other event is passed on to the base filter.
    if (watched == hero_ && type == QEvent::MouseButtonRelease) {
        AIPlanDetailsClick();
        return true;
    }
    for (int day = 0; day < 2; ++day) {
        const TPlanCard &c = cards_[size_t(day)];
        if (watched != c.view->viewport()) continue;
        if (type == QEvent::MouseMove) AIPlanPriceMouseMove(day, static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (type == QEvent::Leave) PlanHoverLeave(c.view);
        return QWidget::eventFilter(watched, event);
    }
    // The other watched labels are the code labels. Their Enter and Leave start and end the code
    // hover, while a release on them is passed on.
    if (auto *label = qobject_cast<QLabel *>(watched)) {
        if (type == QEvent::Enter) PlanMarkerEnter(label);
        else if (type == QEvent::Leave) PlanHoverLeave(label);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantorel
