#include "charts/ui/RDNTab.h"

#include "charts/PlanHover.h"
#include "common/LanguageTables.h"
#include "charts/ui/MobilePlanDetails.h"
#include "widgets/ControlLookup.h"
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

constexpr QRgb HighlightOutline = 0xFFF0F6FF;
const char *const FillProperty = "planFill";
const char *const DayProperty = "planDay";
const QString PriceHoverDesign = QStringLiteral("--:-- - --:-- | -- PLN/MWh");

QString Css(QRgb argb)
{
    return QColor::fromRgba(argb).name(QColor::HexRgb);
}

// Qt labels break lines at LF; the texts carry CR LF.
QString Lines(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void PaintMarker(QFrame *marker, QRgb fill, QRgb outline)
{
    marker->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: 2px; }")
                              .arg(Css(fill), Css(outline)));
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
    a->setRange(min, max);
    a->setTitleText(title);
    a->setLabelFormat(QStringLiteral("%.0f"));
    return a;
}

QChartView *NewChartView(const QString &name, QChart *chart, QWidget *parent)
{
    chart->setObjectName(name);
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundBrush(QColor(0x10, 0x1B, 0x29));
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(QFont(chart->legend()->font().family(), 7));
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(210);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(QColor(0x10, 0x1B, 0x29));
    view->setMouseTracking(true);
    return view;
}

void SetPoints(QLineSeries *series, const QVector<QPointF> &points)
{
    series->replace(QList<QPointF>(points.begin(), points.end()));
}

QLabel *ValueLabel(const QString &name, QWidget *parent, int size = 9)
{
    QLabel *label = NewLabel(name, QStringLiteral("—"), parent);
    QFont f = label->font();
    f.setPointSize(size);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A label whose text the language walk switches from its "Polish|English" hint.
QLabel *HintLabel(const QString &name, const QString &hint, QWidget *parent)
{
    QLabel *label = NewLabel(name, hint.section(QLatin1Char('|'), 0, 0), parent);
    label->setProperty("hint", hint);
    return label;
}

}  // namespace

TRDNTab::TRDNTab(IRDNHost &host, QTimer *planTimer, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RDNTabPage"));
    loader_ = new TRDNDataLoad(host, *this, planTimer, this);
    BuildPage();
}

void TRDNTab::BuildPage()
{
    QScrollArea *scroll = NewPageScroll(this, QStringLiteral("RDNTabScroll"));

    // Everything with a "Polish|English" hint inside this host follows the language.
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("AIForecastHost"));
    host->setStyleSheet(QStringLiteral("#AIForecastHost { background: #0B141F; } #AIForecastHost QLabel { color: #EAF2FA; }"
                                       "QFrame[planCard=\"true\"] { background: #101B29; border-radius: 6px; }"));
    scroll->setWidget(host);
    content_ = new QVBoxLayout(host);
    content_->setContentsMargins(4, 4, 4, 4);
    content_->setSpacing(6);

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
    content_->addStretch(1);
}

QFrame *TRDNTab::NewCard(const QString &name, const QString &titleName, const QString &hint)
{
    auto *card = new QFrame(content_->parentWidget());
    card->setObjectName(name);
    card->setProperty("planCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    if (!titleName.isEmpty()) {
        QLabel *title = HintLabel(titleName, hint, card);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        layout->addWidget(title);
    }
    return card;
}

QWidget *TRDNTab::BuildHero()
{
    hero_ = NewCard(QStringLiteral("AIPlanHero"), QString(), QString());
    hero_->setCursor(Qt::PointingHandCursor);
    hero_->installEventFilter(this);
    auto *layout = static_cast<QVBoxLayout *>(hero_->layout());
    auto *days = new QGridLayout;
    days->addWidget(HintLabel(QStringLiteral("AIPlanTodayCaption"), QStringLiteral("Dziś|Today"), hero_), 0, 0);
    days->addWidget(HintLabel(QStringLiteral("AIPlanTomorrowCaption"), QStringLiteral("Jutro|Tomorrow"), hero_), 0, 1);
    days->addWidget(ValueLabel(QStringLiteral("AIPlanTodayValue"), hero_, 14), 1, 0);
    days->addWidget(ValueLabel(QStringLiteral("AIPlanTomorrowValue"), hero_, 14), 1, 1);
    layout->addLayout(days);
    for (const char *name : {"AIPlanMonthly", "AIPlanDecision"}) {
        QLabel *label = NewLabel(QLatin1String(name), QString(), hero_);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *details = new QPushButton(QStringLiteral("Szczegóły"), hero_);
    details->setObjectName(QStringLiteral("AIPlanDetailsButton"));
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
    c.hoverLine = NewSeries(QString(), QString(), 0xFFFFFF00, 4);
    auto *hours = NewAxis(0, 24);
    hours->setTickCount(7);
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
    c.view = NewChartView(tomorrow ? QStringLiteral("PredictChartTomorrow") : QStringLiteral("PredictChart"), c.chart, card);
    c.view->setProperty(DayProperty, day);
    c.view->viewport()->setProperty(DayProperty, day);
    c.view->viewport()->installEventFilter(this);
    layout->addWidget(c.view);

    // Three rows of 24 hourly codes, each label on its marker rectangle.
    auto *rows = new QGridLayout;
    rows->setSpacing(1);
    for (int row = 1; row <= 3; ++row) {
        for (int h = 0; h < 24; ++h) {
            auto *marker = new QFrame(card);
            marker->setObjectName(PlanMarkerName(tomorrow, row, h));
            marker->setFixedHeight(16);
            // 24 hours share the narrow window's width.
            marker->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            auto *markerLayout = new QVBoxLayout(marker);
            markerLayout->setContentsMargins(0, 0, 0, 0);
            QLabel *label = NewLabel(PlanCodeLabelName(tomorrow, row, h), QString(), marker);
            label->setAlignment(Qt::AlignCenter);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            QFont f = label->font();
            f.setPointSize(6);
            label->setFont(f);
            label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            label->installEventFilter(this);
            markerLayout->addWidget(label);
            rows->addWidget(marker, row - 1, h);
        }
    }
    layout->addLayout(rows);
    const QVector<TPlanCodeCell> empty = PlanCodeCells(QString(), tomorrow);
    ShowPlanDay(day, nullptr, empty);
    return card;
}

QWidget *TRDNTab::BuildWeatherCard()
{
    QFrame *card = NewCard(QStringLiteral("AICardWeather"), QStringLiteral("AICardWeatherTitle"),
                           QStringLiteral("POGODA I LEGENDA PLANU|WEATHER AND PLAN LEGEND"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    weather_ = new QChart;
    sun_ = NewSeries(QStringLiteral("Series_Sun"), QStringLiteral("Slonce"), 0xFFFF9F1C, 2);
    clouds_ = NewSeries(QStringLiteral("Series_Clouds"), QStringLiteral("Chmury"), 0xFF94A3B8, 2);
    auto *hours = NewAxis(0, 24);
    hours->setTickCount(7);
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
    layout->addWidget(NewChartView(QStringLiteral("PogodaChart"), weather_, card));

    // The code legend: one coloured chip per action.
    auto *legend = new QGridLayout;
    legend->setSpacing(3);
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
        grid->addWidget(ValueLabel(QLatin1String(row.today), card), r, 1);
        grid->addWidget(ValueLabel(QLatin1String(row.tomorrow), card), r, 2);
        ++r;
    }
    static_cast<QVBoxLayout *>(card->layout())->addLayout(grid);
    return card;
}

void TRDNTab::PlaceLiveGauges(QWidget *gauges)
{
    if (!gauges) return;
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
        if (auto *label = FindControl<QLabel>(this, t.Name)) label->setText(Lines(t.Text));
    }
}

void TRDNTab::ShowPlanDay(int day, const TPriceChartPoints *points, const QVector<TPlanCodeCell> &codes)
{
    TPlanCard &c = cards_[size_t(day == 1 ? 1 : 0)];
    PlanHoverLeave(nullptr);
    if (points) {
        SetPoints(c.pv, points->PV);
        SetPoints(c.out, points->Out);
        SetPoints(c.price, points->Price);
        double power = 1;
        for (const QPointF &p : points->PV + points->Out) power = std::max(power, p.y());
        c.powerAxis->setRange(0, power * 1.05);
        double lowest = 0;
        for (const QPointF &p : points->Price) lowest = std::min(lowest, p.y());
        c.priceAxis->setRange(lowest, std::max(points->AxisMaximum, lowest + 1));
    } else {
        for (QLineSeries *s : {c.pv, c.out, c.price}) s->clear();
    }
    for (const TPlanCodeCell &cell : codes) {
        auto *marker = FindControl<QFrame>(this, cell.MarkerName);
        auto *label = FindControl<QLabel>(this, cell.Name);
        if (!marker || !label) continue;
        label->setText(cell.Text);
        label->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(Css(cell.TextColor)));
        marker->setProperty(FillProperty, uint(cell.Fill));
        PaintMarker(marker, cell.Fill, cell.Fill);
    }
}

void TRDNTab::ShowWeather(const TWeatherPoints &points)
{
    SetPoints(sun_, points.Sun);
    SetPoints(clouds_, points.Clouds);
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

void TRDNTab::Highlight(QFrame *marker)
{
    PaintMarker(marker, marker->property(FillProperty).toUInt(), HighlightOutline);
    FHoverBoxes << marker;
}

void TRDNTab::PlanHoverLeave(QObject *sender)
{
    if (!FHoverOwner) return;
    if (sender && sender != FHoverOwner) return;
    const int chart = FHoverDayChart;
    FHoverOwner = nullptr;
    FHoverDayChart = -1;
    for (const QPointer<QFrame> &box : FHoverBoxes) {
        if (box) {
            const QRgb fill = box->property(FillProperty).toUInt();
            PaintMarker(box, fill, fill);
        }
    }
    FHoverBoxes.clear();
    if (FHoverCaption) FHoverCaption->setText(FHoverPrevious);
    FHoverCaption = nullptr;
    if (chart >= 0) cards_[size_t(chart)].hoverLine->clear();
}

void TRDNTab::PlanMarkerEnter(QLabel *label)
{
    PlanHoverLeave(nullptr);
    label->setToolTip(QString());
    const bool tomorrow = label->objectName().contains(QStringLiteral("Tomorrow"));
    TPlanCard &c = cards_[tomorrow ? 1 : 0];
    const QVector<QPointF> prices = c.price->points();
    const TPlanLabelHover hover = PlanLabelHover(label->objectName(), label->text(), prices);
    if (!hover.Active) return;
    FHoverOwner = label;
    FHoverHour = hover.Hour;
    FHoverDayChart = tomorrow ? 1 : 0;
    FHoverCaption = c.hover;
    if (auto *marker = qobject_cast<QFrame *>(label->parentWidget())) Highlight(marker);
    label->setToolTip(Lines(hover.Hint));
    FHoverPrevious = c.hover->text();
    c.hover->setText(hover.Caption);
    if (const auto line = PlanHoverPriceLine(hover.Hour, prices)) c.hoverLine->replace({line->p1(), line->p2()});
}

void TRDNTab::AIPlanPriceMouseMove(int day, const QPoint &position)
{
    TPlanCard &c = cards_[size_t(day == 1 ? 1 : 0)];
    const QVector<QPointF> prices = c.price->points();
    const QPointF scene = c.view->mapToScene(position);
    const QPointF inChart = c.chart->mapFromScene(scene);
    if (prices.size() != 48 || !c.chart->plotArea().contains(inChart)) {
        PlanHoverLeave(nullptr);
        return;
    }
    const auto hour = PlanHourFromAxis(c.chart->mapToValue(inChart, c.price).x());
    if (!hour) {
        PlanHoverLeave(nullptr);
        return;
    }
    if (FHoverOwner == c.view && FHoverHour == *hour) return;
    PlanHoverLeave(nullptr);
    FHoverOwner = c.view;
    FHoverHour = *hour;
    FHoverCaption = c.hover;
    FHoverPrevious = c.hover->text();
    c.hover->setText(PlanChartHoverCaption(*hour, prices, loader_->ReserveDays().ReserveText(day == 1, *hour, loader_->Today())));
    for (int row = 1; row <= 3; ++row) {
        auto *label = FindControl<QLabel>(this, PlanCodeLabelName(day == 1, row, *hour));
        if (!label || !IsHighlightedPlanCode(label->text())) continue;
        if (auto *marker = qobject_cast<QFrame *>(label->parentWidget())) Highlight(marker);
    }
}

bool TRDNTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == hero_ && event->type() == QEvent::MouseButtonRelease) {
        AIPlanDetailsClick();
        return true;
    }
    const QVariant day = watched->property(DayProperty);
    if (day.isValid()) {
        if (event->type() == QEvent::MouseMove) {
            AIPlanPriceMouseMove(day.toInt(), static_cast<QMouseEvent *>(event)->position().toPoint());
        } else if (event->type() == QEvent::Leave) {
            PlanHoverLeave(cards_[size_t(day.toInt())].view);
        }
    } else if (auto *label = qobject_cast<QLabel *>(watched)) {
        if (event->type() == QEvent::Enter) PlanMarkerEnter(label);
        else if (event->type() == QEvent::Leave) PlanHoverLeave(label);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantorel
