/*
 * Shows one day's line chart and the daily and monthly bar charts for a chosen year and weekday,
 * reads them from the server in the background, lets single bars be edited and written back, and
 * saves or loads them as files. RefreshServerCharts starts one read at a time. ChartReadCompleted
 * decodes the snapshot into Model and pushes Model into the chart series. Every such push goes
 * through paintHold_, so each data change paints only once. Model.Write.EID is cleared on each new
 * read, load or failure, and the Set button follows it. File work runs on the thread pool and
 * reports back on the tab's thread.
 */
#include "charts/ui/ChartsTab.h"

#include "charts/CodecError.h"
#include "charts/ui/ChartAxes.h"
#include "charts/ui/ChartEdit.h"
#include "common/AppConfig.h"
#include "common/MainThread.h"
#include "common/SavesInFlight.h"
#include "common/LanguageTables.h"
#include "common/SettingsStore.h"
#include "monitoring/Accounts.h"
#include "monitoring/StartupLog.h"
#include "widgets/WindowSetup.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTextDocument>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// A chart's title is rich text, in which a run of spaces shows as one: its spaces go as no-break
// spaces, so that the count and the figures of a bar chart's title stay apart.
void SetChartTitle(QChart *chart, const QString &text)
{
    // The same title set again would lay the chart out and paint it again for nothing.
    const QString title = text.toHtmlEscaped().replace(QLatin1Char(' '), QChar::Nbsp);
    if (chart->title() != title) chart->setTitle(title);
}

// The title as the chart shows it, its no-break spaces read as spaces.
QString ShownTitle(const QChart *chart)
{
    // Parsing the stored HTML undoes the escaping as well, so "&amp;" reads back as "&".
    QTextDocument shown;
    shown.setHtml(chart->title());
    return shown.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

// The bars show days 1..31 and months 1..12; bar i stands for day or month i + 1.
constexpr int PriceSeries = 5;

QPushButton *NewButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// A chart file's save dialog: the name typed gets the extension before the dialog looks for a
// file of that name, so a file it would replace is asked about as it is for any other name.
// (Qt adds its default suffix only to a name without a dot.)
class TChartFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        // When no such child is found, the name passes to Qt unchanged.
        auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // The extension is added only when saving a typed name that is not a folder. The suffix is
        // the one OpenFileDialog took from the proposed name.
        if (acceptMode() == AcceptSave && name && !name->text().isEmpty()
            && !QFileInfo(directory().filePath(name->text())).isDir())  // a folder typed is opened
            name->setText(WithDefaultExtension(name->text(), defaultSuffix()));
        QFileDialog::accept();
    }
};

// Qt's dialogs take "Text (*.ext)"; the stored filters also carry "|*.ext".
QString DialogFilter(const QString &filter)
{
    // For example, "Text (*.ext)|*.ext" gives "Text (*.ext)". A filter without '|' is returned
    // whole.
    return filter.section(QLatin1Char('|'), 0, 0);
}

QList<QPointF> Points(const QVector<double> &ys)
{
    QList<QPointF> points;
    points.reserve(ys.size());
    // The x of each point is its index, so {3, 5} gives (0,3) and (1,5).
    for (int x = 0; x < ys.size(); ++x) points.append(QPointF(x, ys[x]));
    return points;
}

// Every step-th bar numbered (1 = every bar), so no number is shortened.
void NumberBars(QCategoryAxis *axis, int categories, int step)
{
    // Every old label goes first, so a changed step leaves none behind.
    for (const QString &label : axis->categoriesLabels()) axis->remove(label);
    // Labels sit at values 0, step, 2·step… and are named k + 1. For example, step 3 over 31 bars
    // numbers 1, 4, 7 … 31.
    for (int k = 0; k < categories; k += step) axis->append(QString::number(k + 1), k);
}

// values[0] is the unused row 0. A bar that keeps its value is left alone: each replace lays the
// chart out and paints it again.
void FillBarSet(QBarSet *set, const QVector<double> &values)
{
    // The loop stops at whichever ends first, the values or the bars. For example, 32 values fill
    // a 31-bar set's bars 0..30 from values 1..31.
    for (int i = 1; i < values.size() && i - 1 < set->count(); ++i) {
        if (set->at(i - 1) != values[i]) set->replace(i - 1, values[i]);
    }
}

}  // namespace

TChartsTab::TChartsTab(IChartsHost *host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("ChartsPage"));
    YearNow = host_->Today().year();
    YearForChart = YearNow;
    BuildPage();
    // This is created after BuildPage, because ShowDaySeries holds One_Day_Chart, which BuildPage
    // makes.
    paintHold_ = new TChartPaintHold(this);
    // Model's series are padded before the first ShowDaySeries turns them into points.
    PadChartSeries(Model);
    ShowDaySeries();
}

void TChartsTab::BuildPage()
{
    // The whole tab is one scroll area. Its content stacks a control row, a file-button row, the
    // day chart and then the two bar charts side by side.
    QScrollArea *scroll = NewPageScroll(this, QStringLiteral("ChartsScroll"), Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *controls = new QHBoxLayout;
    const QStringList items = [] {
        QStringList list;
        // The items follow series code order, so a combo's current index is the series code that
        // later goes out as Series1 and Series2.
        for (int code = 0; code < ChartSeriesCount; ++code) list << ChartSeries(code)->ComboItem;
        return list;
    }();
    for (QComboBox **combo : {&ComboChart1, &ComboChart2}) {
        *combo = new QComboBox(content);
        (*combo)->addItems(items);
        controls->addWidget(*combo);
    }
    ComboChart1->setObjectName(QStringLiteral("ComboChart1"));
    ComboChart2->setObjectName(QStringLiteral("ComboChart2"));
    ComboChart1->setCurrentIndex(1);
    ComboChart2->setCurrentIndex(2);

    Charts = new QGroupBox(QStringLiteral("Charts"), content);
    Charts->setObjectName(QStringLiteral("Charts"));
    auto *boxes = new QHBoxLayout(Charts);
    boxes->setContentsMargins(6, 2, 6, 2);
    // Boxes E1..E3 are stored at 0..2. The index plus one is the account number used by
    // ChartCheckBoxMouseUp and in the settings key.
    for (int i = 0; i < 3; ++i) {
        auto *box = new QCheckBox(QStringLiteral("E%1").arg(i + 1), Charts);
        box->setObjectName(QStringLiteral("ChartCheckBoxE%1").arg(i + 1));
        boxes->addWidget(box);
        ChartCheckBoxE[size_t(i)] = box;
    }
    ChartCheckBoxE[0]->setChecked(true);
    controls->addWidget(Charts);

    // Button9 and Button10 step the shown weekday back and forward. Button1 and Button12 step the
    // year. Button11 writes edited bars back.
    Button9 = NewButton(QStringLiteral("Button9"), QStringLiteral("<"), content);
    Button10 = NewButton(QStringLiteral("Button10"), QStringLiteral(">"), content);
    Button11 = NewButton(QStringLiteral("Button11"), QStringLiteral("Set"), content);
    Button1 = NewButton(QStringLiteral("Button1"), QStringLiteral("<"), content);
    LabelChartYear = NewLabel(QStringLiteral("LabelChartYear"), QString::number(YearForChart), content);
    LabelChartYear->setAlignment(Qt::AlignCenter);
    LabelChartYear->setMinimumWidth(48);
    Button12 = NewButton(QStringLiteral("Button12"), QStringLiteral(">"), content);
    for (QPushButton *b : {Button9, Button10, Button1, Button12}) b->setFixedWidth(36);
    controls->addWidget(Button9);
    controls->addWidget(Button10);
    controls->addWidget(Button11);
    controls->addSpacing(16);
    controls->addWidget(Button1);
    controls->addWidget(LabelChartYear);
    controls->addWidget(Button12);
    controls->addStretch(1);
    layout->addLayout(controls);

    auto *files = new QHBoxLayout;
    ButtonSaveVtrlClick = NewButton(QStringLiteral("ButtonSaveVtrlClick"), QStringLiteral("Save Days & Months Chart"), content);
    ButtonLoadVtrlClick = NewButton(QStringLiteral("ButtonLoadVtrlClick"), QStringLiteral("Load Days & Months Chart"), content);
    ButtonSaveOneDayChartClick = NewButton(QStringLiteral("ButtonSaveOneDayChartClick"), QStringLiteral("Save One Day Chart"), content);
    ButtonLoadOneDayChartClick = NewButton(QStringLiteral("ButtonLoadOneDayChartClick"), QStringLiteral("Load One Day Chart"), content);
    for (QPushButton *b : {ButtonSaveVtrlClick, ButtonLoadVtrlClick, ButtonSaveOneDayChartClick, ButtonLoadOneDayChartClick})
        files->addWidget(b);
    files->addStretch(1);
    layout->addLayout(files);

    One_Day_Chart = BuildDayChart();
    // The day chart gets three parts of the height and the bar row two. Within that row, the daily
    // chart takes twice the monthly chart's width.
    layout->addWidget(One_Day_Chart, 3);
    auto *bars = new QHBoxLayout;
    DailyChart = BuildBarChart(QStringLiteral("DailyChart"), MonthDayCells, dailySeries_, dailySets_, dailyAxis_);
    MonthChart = BuildBarChart(QStringLiteral("MonthChart"), MonthCells, monthSeries_, monthSets_, monthAxis_);
    bars->addWidget(DailyChart, 2);
    bars->addWidget(MonthChart, 1);
    layout->addLayout(bars, 2);

    connect(Button9, &QPushButton::clicked, this, &TChartsTab::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TChartsTab::Button10Click);
    connect(Button1, &QPushButton::clicked, this, &TChartsTab::Button1Click);
    connect(Button12, &QPushButton::clicked, this, &TChartsTab::Button12Click);
    connect(Button11, &QPushButton::clicked, this, &TChartsTab::Button11Click);
    connect(ButtonSaveVtrlClick, &QPushButton::clicked, this, [this] { SaveDialog(false); });
    connect(ButtonLoadVtrlClick, &QPushButton::clicked, this, [this] { LoadDialog(false); });
    connect(ButtonSaveOneDayChartClick, &QPushButton::clicked, this, [this] { SaveDialog(true); });
    connect(ButtonLoadOneDayChartClick, &QPushButton::clicked, this, [this] { LoadDialog(true); });
    for (int i = 0; i < 3; ++i) {
        // clicked comes only from the user and stores the box's state. toggled also fires for
        // setChecked from code, and rereads the charts unless the host is showing its form.
        connect(ChartCheckBoxE[size_t(i)], &QCheckBox::clicked, this,
                [this, i](bool checked) { ChartCheckBoxMouseUp(i + 1, checked); });
        connect(ChartCheckBoxE[size_t(i)], &QCheckBox::toggled, this, &TChartsTab::ChartCheckBoxChange);
    }
    // A change by code only repaints; a choice in the list stores it and reads again.
    for (QComboBox *combo : {ComboChart1, ComboChart2}) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            DailyChart->update();
            MonthChart->update();
        });
        connect(combo, &QComboBox::activated, this, &TChartsTab::ComboChartClosePopup);
    }
    // Hovering records which bar is under the mouse. A double click then edits that recorded bar.
    connect(dailySeries_, &QBarSeries::hovered, this, &TChartsTab::DailyHovered);
    connect(monthSeries_, &QBarSeries::hovered, this, &TChartsTab::MonthHovered);
    connect(dailySeries_, &QBarSeries::doubleClicked, this, [this] { DailyChartDblClick(); });
    connect(monthSeries_, &QBarSeries::doubleClicked, this, [this] { MonthChartDblClick(); });
}

QChartView *TChartsTab::BuildDayChart()
{
    dayChart_ = new QChart;
    dayChart_->setObjectName(QStringLiteral("One_Day_ChartChart"));
    dayChart_->setMargins(QMargins(2, 2, 2, 2));
    auto *axisX = new QCategoryAxis(dayChart_);
    // There are six cells per hour: hour h is labelled at cell 6·h, so hour 13 sits at 78.
    axisX->setRange(0, DayCells);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int h = 0; h < 24; ++h) axisX->append(QString::number(h), 6 * h);
    LocaliseNumbers(dayChart_);
    dayAxisY_ = new QValueAxis(dayChart_);
    SetRoundTicks(dayAxisY_, 0, Model.LeftAxisMax);
    dayChart_->addAxis(axisX, Qt::AlignBottom);
    dayChart_->addAxis(dayAxisY_, Qt::AlignLeft);

    // Series 0..5: PV, outage line, OUT, PV2, sun sensor, RDN prices.
    const std::array<const char *, 6> names = {"PV", "", "OUT", "PV2", "SS", "RDN"};
    const std::array<const char *, 6> objects = {"Series5", "Series6", "Series7", "Series8", "Series9", "Series10"};
    const std::array<QColor, 6> colours = {QColor(0xF2, 0xB1, 0x34), QColor(0xD0, 0x30, 0x30), QColor(0x3C, 0x8D, 0xD8),
                                           QColor(0x8C, 0xC8, 0x4B), QColor(0xB0, 0x80, 0xD0), QColor(0x20, 0x20, 0x20)};
    for (int i = 0; i < 6; ++i) {
        auto *line = new QLineSeries(dayChart_);
        line->setObjectName(QLatin1String(objects[size_t(i)]));
        line->setName(QLatin1String(names[size_t(i)]));
        daySeries_[size_t(i)] = line;
        QAbstractSeries *shown = line;
        // PV, OUT, PV2 and the sun sensor are drawn as filled areas whose upper edge is the line.
        // Only the area is added to the chart. daySeries_ still keeps the line, so replacing its
        // points redraws either kind the same way.
        if (i == DaySeriesPV || i == DaySeriesOut || i == DaySeriesPV2 || i == DaySeriesSun) {
            auto *area = new QAreaSeries(line);
            area->setName(line->name());
            QColor fill = colours[size_t(i)];
            fill.setAlpha(110);
            area->setBrush(fill);
            area->setPen(QPen(colours[size_t(i)], 1));
            shown = area;
        } else {
            // The outage and price series stay plain lines, with prices twice as thick.
            line->setPen(QPen(colours[size_t(i)], i == PriceSeries ? 2 : 1));
        }
        dayChart_->addSeries(shown);
        shown->attachAxis(axisX);
        shown->attachAxis(dayAxisY_);
        // The outage series has an empty name, so its legend marker is hidden.
        if (i == DaySeriesOutage) {
            for (QLegendMarker *marker : dayChart_->legend()->markers(shown)) marker->setVisible(false);
        }
    }
    dayChart_->legend()->setAlignment(Qt::AlignRight);
    auto *view = NewChartView(dayChart_, this, QStringLiteral("One_Day_Chart"));
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setMinimumHeight(280);
    return view;
}

// Builds a bar chart with two sets of `categories` zero bars, so later fills only replace values
// and never append. The series, sets and value axis come back through the reference parameters.
QChartView *TChartsTab::BuildBarChart(const QString &name, int categories, QBarSeries *&series,
                                      std::array<QBarSet *, 2> &sets, QValueAxis *&axis)
{
    auto *chart = new QChart;
    chart->setMargins(QMargins(2, 2, 2, 2));
    series = new QBarSeries(chart);
    for (int i = 0; i < 2; ++i) {
        sets[size_t(i)] = new QBarSet(QString(), series);
        for (int k = 0; k < categories; ++k) sets[size_t(i)]->append(0.0);
        series->append(sets[size_t(i)]);
    }
    chart->addSeries(series);
    LocaliseNumbers(chart);
    // Numbered on values: a category axis elides two-digit numbers in narrow bars.
    auto *axisX = new QCategoryAxis(chart);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The half-unit margins centre bar k on value k, where NumberBars puts the label k + 1.
    axisX->setRange(-0.5, categories - 0.5);
    NumberBars(axisX, categories, 1);
    axisX->setGridLineVisible(false);
    axis = new QValueAxis(chart);
    SetRoundTicks(axis, 0, 1);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axis, Qt::AlignLeft);
    // After adding: the chart's theme sets the axis fonts. Small enough for 31 day numbers.
    QFont small = axisX->labelsFont();
    small.setPointSize(7);
    axisX->setLabelsFont(small);
    series->attachAxis(axisX);
    series->attachAxis(axis);
    // A narrow chart numbers every second (third...) bar rather than shortening the numbers.
    connect(chart, &QChart::plotAreaChanged, axisX, [axisX, categories, step = 1](const QRectF &area) mutable {
        const double widest = QFontMetricsF(axisX->labelsFont()).horizontalAdvance(QString::number(categories));
        const int fitting = CategoryLabelStep(area.width(), widest, categories);
        if (fitting == step) return;
        step = fitting;
        NumberBars(axisX, categories, step);
    });
    chart->legend()->setAlignment(Qt::AlignTop);
    auto *view = NewChartView(chart, this, name);
    view->setMinimumHeight(220);
    return view;
}

void TChartsTab::SetEditWindow(TFormChartEdit *window)
{
    // The old window is disconnected so its OK no longer reaches this tab. A null window just
    // detaches.
    if (editWindow_) disconnect(editWindow_, nullptr, this, nullptr);
    editWindow_ = window;
    if (!window) return;
    connect(window, &TFormChartEdit::ValueEntered, this, [this](const QString &text) {
        // The window closes only when every value was accepted. A refused value leaves it open for
        // another try.
        if (ChartEditOK(text) && editWindow_) editWindow_->close();
    });
}

void TChartsTab::PrepareForShow(const QDate &today)
{
    // Today's weekday in either mode: the day chart's title names it before any read.
    WeekDayToShow = today.dayOfWeek();
    // This clears the day chart to zeros and empties the price line, whose legend marker is shown
    // again. It also takes today's year, month and day, and clears the write EID so Set is off.
    PadChartSeries(Model);
    for (QVector<double> &series : Model.DaySeries) series.fill(0.0);
    ShowDaySeries();
    daySeries_[PriceSeries]->clear();
    for (QLegendMarker *marker : dayChart_->legend()->markers(daySeries_[PriceSeries])) marker->setVisible(true);
    rok = today.year();
    miesiac = today.month();
    dzien = today.day();
    LabelChartYear->setText(QString::number(rok));
    Model.Write.EID.clear();
    UpdateChartButtons();
    // These bars are zeroed directly, outside ShowBars.
    for (auto *sets : {&dailySets_, &monthSets_}) {
        for (QBarSet *set : *sets) {
            for (int i = 0; i < set->count(); ++i) set->replace(i, 0.0);
        }
    }
    // Forgetting the shown views makes the next ShowBars redraw. Otherwise a view equal to the one
    // shown before the zeroing would be skipped, and the zeros would stay.
    dailyView_ = {};
    monthView_ = {};
}

std::array<bool, 3> TChartsTab::CheckBoxStates() const
{
    return {ChartCheckBoxE[0]->isChecked(), ChartCheckBoxE[1]->isChecked(), ChartCheckBoxE[2]->isChecked()};
}

int TChartsTab::SelectedChartAccount() const
{
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    // The result is the account the charts are read for. The click handlers treat 0 as none and do
    // nothing.
    return vantorel::SelectedChartAccount(true, accounts.mode == TConnectionMode::Server, host_->IsLoggedIn(),
                                          CheckBoxStates(), accounts.available);
}

TChartDecodeInput TChartsTab::DecodeInput() const
{
    const TAccountsSnapshot accounts = TAccounts::Instance().snapshot();
    TChartDecodeInput in;
    in.ServerMode = accounts.mode == TConnectionMode::Server;
    in.LoggedIn = host_->IsLoggedIn();
    const std::array<bool, 3> boxes = CheckBoxStates();
    for (int i = 0; i < 3; ++i) {
        // A box counts only when its account is available as well as checked.
        in.Checked[size_t(i)] = accounts.available[size_t(i)] && boxes[size_t(i)];
        in.Logins[size_t(i)] = accounts.accounts[size_t(i)].login;
    }
    in.SelectedAccount = SelectedChartAccount();
    in.StringCounts = host_->PVStringCounts();
    in.Series1 = ComboChart1->currentIndex();
    in.Series2 = ComboChart2->currentIndex();
    in.YearForChart = YearForChart;
    in.WeekDayToShow = WeekDayToShow;
    in.SessionKey = host_->SessionKey();
    return in;
}

QString TChartsTab::RequestKey() const
{
    // The key is built from the inputs that decide what a read returns. ChartReadCompleted
    // compares it with the key taken at the start to see whether anything changed meanwhile.
    return BuildChartRequestKey(host_->SessionKey(), YearForChart, WeekDayToShow, ComboChart1->currentIndex(),
                                ComboChart2->currentIndex(), CheckBoxStates(), host_->PVStringCounts());
}

TChartReadResult TChartsTab::RefreshServerCharts(std::optional<TStatusAction> status)
{
    const bool server = TAccounts::Instance().snapshot().mode == TConnectionMode::Server;
    // The result is crSkipped when the app is closing, the user is logged out, or the connection
    // is not in server mode. Nothing is read then.
    if (host_->IsAppClosing() || !host_->IsLoggedIn() || !server) return crSkipped;
    // The EID is cleared at once, so Set stays off until a read loads again.
    Model.Write.EID.clear();
    UpdateChartButtons();
    // The read that runs next tells through the newest action that asked for one.
    chartStatus_ = status ? *status : host_->StatusLine().Reserve();
    // Only one read runs at a time. A request during a read just marks it pending, and that read's
    // completion starts a new one.
    if (FChartRead) {
        FChartPending = true;
        return crBusy;
    }
    FChartPending = false;
    const TChartDecodeInput in = DecodeInput();
    TChartSelection selection;
    selection.Logins = in.Logins;
    selection.Selected = in.Checked;
    selection.Year = YearForChart;
    selection.Day = WeekDayToShow;
    selection.Series1 = in.Series1;
    selection.Series2 = in.Series2;
    const QString key = RequestKey();
    host_->ChartReadStarted();
    chartStatus_.Show(ChartsLoadingText());
    try {
        FChartRead = BeginChartRead(host_->Database(), this, selection,
                                    [this, key](const TChartSnapshot &snapshot, const QString &error) {
                                        ChartReadCompleted(snapshot, error, key);
                                    });
    } catch (const std::exception &e) {
        WriteStartupLog(QStringLiteral("charts-async"), 0, ExceptionText(e));
        FinishChartRead(crFailed);
        return crFailed;
    }
    emit ChartReadStarted();
    return crBusy;
}

void TChartsTab::ChartReadCompleted(const TChartSnapshot &snapshot, const QString &error, const QString &key)
{
    // The reference is cleared first, so the rerun below can start a new read.
    FChartRead.reset();
    const bool server = TAccounts::Instance().snapshot().mode == TConnectionMode::Server;
    if (host_->IsAppClosing() || !host_->IsLoggedIn() || !server) return;
    // When a read was requested meanwhile, or the key no longer matches, this snapshot is dropped.
    // Another read starts with the same status action.
    if (FChartPending || RequestKey() != key) {
        RefreshServerCharts(chartStatus_);
        return;
    }
    TChartReadResult result = crFailed;
    if (!error.isEmpty()) {
        WriteStartupLog(QStringLiteral("charts-async"), 0, error);
    } else {
        FChartSnapshot = snapshot;
        try {
            result = Get_MYSQL_Chart_Data(FChartSnapshot, DecodeInput(), Model);
            // The charts are redrawn for both loaded data and no data. A failed decode leaves them
            // as they were.
            if (result == crLoaded || result == crNoData) ShowAllCharts();
        } catch (const CodecError &e) {
            WriteStartupLog(QStringLiteral("charts-apply"), 0, QStringLiteral("EConvertError: ") + e.message());
            result = crFailed;
        } catch (const std::exception &e) {
            WriteStartupLog(QStringLiteral("charts-apply"), 0, ExceptionText(e));
            result = crFailed;
        }
    }
    FinishChartRead(result);
}

void TChartsTab::FinishChartRead(TChartReadResult result)
{
    // Only a loaded read keeps the EID that allows a write.
    if (result != crLoaded) Model.Write.EID.clear();
    UpdateChartButtons();
    // Any retry is settled before the text is chosen, so the text can say a retry is pending.
    const bool retryPending = host_->SettleChartRetry(result);
    WriteStartupLog(QStringLiteral("charts-result"), 0, QString::number(int(result)));
    // When the host reports the outcome itself, the status line is left alone.
    if (host_->ChartReadFinished(result)) return;
    const TBiText text = ChartResultText(result, retryPending);
    if (!text.IsEmpty()) chartStatus_.Show(text);
}

void TChartsTab::CancelPendingReads()
{
    for (TRequestRef *request : {&FChartRead, &FPriceRead}) {
        // Both requests are cancelled and dropped, and the pending mark goes too, so no rerun
        // follows.
        if (*request) (*request)->Cancel();
        request->reset();
    }
    FChartPending = false;
}

void TChartsTab::ShowDaySeries()
{
    // The hold comes first, so the six replaces, the axis and the title end in one paint.
    paintHold_->Hold(One_Day_Chart);
    for (int i = 0; i < DaySeriesCount; ++i) daySeries_[size_t(i)]->replace(Points(Model.DaySeries[size_t(i)]));
    SetRoundTicks(dayAxisY_, 0, Model.LeftAxisMax);
    ShowChartTitles();
}

void TChartsTab::ShowChartTitles()
{
    SetChartTitle(dayChart_, DayChartTitle(Model, WeekDayToShow, IsEN()));
}

void TChartsTab::ShowAllCharts()
{
    ShowDaySeries();
    Show_Chart_Data();
}

void TChartsTab::Show_Chart_Data()
{
    // In direct mode only the day chart is shown, and the bars are left untouched.
    if (TAccounts::Instance().snapshot().mode == TConnectionMode::Direct) return;
    ShowChartTitles();
    const int s1 = ComboChart1->currentIndex();
    const int s2 = ComboChart2->currentIndex();
    ShowBars(DailyChart, dailySets_, dailyAxis_, dailyView_, DailyChartView(Model.Days_Data, s1, s2));
    ShowBars(MonthChart, monthSets_, monthAxis_, monthView_, MonthChartView(Model.Month_Data, s1, s2));
    // By default the titles describe today's day and month, until a bar is hovered.
    SetChartTitle(DailyChart->chart(), DailyChartTitle(dailyView_, dzien));
    SetChartTitle(MonthChart->chart(), MonthChartTitle(monthView_, miesiac));
}

void TChartsTab::ShowBars(QChartView *chart, const std::array<QBarSet *, 2> &sets, QValueAxis *axis,
                          TBarChartView &shown, const TBarChartView &view)
{
    // A chart that shows these bars already is left as it is: setting them again would lay it out
    // and paint it again for nothing.
    if (view == shown) return;
    paintHold_->Hold(chart);
    for (std::size_t i = 0; i < 2; ++i) {
        FillBarSet(sets[i], view.Values[i]);
        if (sets[i]->label() != view.Titles[i]) sets[i]->setLabel(view.Titles[i]);
    }
    // The axis reaches at least 1, so an all-zero chart still has a range.
    SetRoundTicks(axis, 0, qMax(view.AxisMax, 1.0));
    shown = view;
}

void TChartsTab::UpdateChartButtons()
{
    // All five buttons follow the account, the year against the current year, and whether a write
    // is allowed.
    const TChartButtons b = ChartButtonStates(SelectedChartAccount(), YearForChart, YearNow, CanWriteChart());
    Button9->setEnabled(b.DayBack);
    Button10->setEnabled(b.DayForward);
    Button1->setEnabled(b.YearBack);
    Button12->setEnabled(b.YearForward);
    Button11->setEnabled(b.Set);
}

bool TChartsTab::CanWriteChart() const
{
    TChartWriteCheck now;
    now.SelectedAccount = SelectedChartAccount();
    now.AccountLogin = TAccounts::Instance().snapshot().Login(Model.Write.Account);
    now.YearForChart = YearForChart;
    now.CurrentYear = rok;
    now.WeekDayToShow = WeekDayToShow;
    now.Series1 = ComboChart1->currentIndex();
    now.Series2 = ComboChart2->currentIndex();
    now.SessionKey = host_->SessionKey();
    // The state saved at the last loaded read is compared with the state now. For example,
    // changing the year or a combo after the read turns Set off.
    return vantorel::CanWriteChart(Model.Write, now);
}

void TChartsTab::Get_RDN_PriceData(const QDate &date, std::function<void()> finished,
                                   std::optional<TStatusAction> status)
{
    if (!host_->IsLoggedIn()) return;
    // Only the newest price read should land, so the earlier one is cancelled.
    if (FPriceRead) FPriceRead->Cancel();
    // Its caller tells the outcome when it asked to be told.
    const TStatusAction own = finished ? TStatusAction() : status ? *status : host_->StatusLine().Reserve();
    FPriceRead = BeginRDNPriceRead(host_->Database(), this, date, host_->PriceSource(),
                                   [this, finished, own, session = host_->SessionKey()](const TRDNPriceOutcome &outcome) {
                                       FPriceRead.reset();
                                       // Prices asked for in an earlier session are dropped, as
                                       // a cancelled read's are.
                                       if (host_->SessionKey() != session) return;
                                       FRDNPriceResult = outcome.Result;
                                       if (outcome.Result == prLoaded && outcome.Prices) {
                                           RDN_Prices = *outcome.Prices;
                                           own.Show(TBiText::Same(PricesLoadedText(outcome.Date)));
                                       } else {
                                           // A failed or partial read clears the price line under
                                           // a hold.
                                           paintHold_->Hold(One_Day_Chart);
                                           daySeries_[PriceSeries]->clear();
                                           // Incomplete texts are only logged.
                                           if (!outcome.Incomplete) own.Show(PricesUnavailableText());
                                       }
                                       host_->PriceReadFinished(outcome.Result);
                                       // The line is redrawn only when prices were loaded. It
                                       // comes before the caller's finished callback.
                                       UpdateRDN_Chart();
                                       if (finished) finished();
                                   });
}

void TChartsTab::UpdateRDN_Chart()
{
    if (!host_->IsLoggedIn() || FRDNPriceResult != prLoaded) return;
    paintHold_->Hold(One_Day_Chart);
    daySeries_[PriceSeries]->replace(PriceStepPoints(RDN_Prices));
}

void TChartsTab::StartDayPrices(const TStatusAction &status)
{
    // The day is taken now, so both steps see the same offset even if it changes before they run.
    const QDate day = host_->Today().addDays(Days_Move_On_Chart);
    host_->StartupStep(QStringLiteral("rdn-price"), 0, [this, day, status] { Get_RDN_PriceData(day, {}, status); });
    // This step comes after the price step, so the chart step draws whatever that read has set.
    host_->StartupStep(QStringLiteral("rdn-chart"), 0, [this] { UpdateRDN_Chart(); });
}

void TChartsTab::Button9Click()
{
    if (SelectedChartAccount() == 0) return;
    // The button is disabled at once so a quick second click does not step twice.
    // UpdateChartButtons sets it again from the state.
    Button9->setEnabled(false);
    const TDayPosition p = DayBack({Days_Move_On_Chart, WeekDayToShow});
    Days_Move_On_Chart = p.Offset;
    WeekDayToShow = p.WeekDay;
    const TStatusAction status = host_->StatusLine().Begin({QStringLiteral("Odczytywanie Wykresow - Proszę czekać..."),
                                                            QStringLiteral("Read Chart Data, Please Wait...")});
    RefreshServerCharts(status);
    // The read has only just started, so UpdateRDN_Chart redraws the prices already held.
    Get_RDN_PriceData(host_->Today().addDays(Days_Move_On_Chart), {}, status);
    UpdateRDN_Chart();
    UpdateChartButtons();
}

void TChartsTab::Button10Click()
{
    if (SelectedChartAccount() == 0) return;
    Button10->setEnabled(false);
    const TDayPosition p = DayForward({Days_Move_On_Chart, WeekDayToShow});
    Days_Move_On_Chart = p.Offset;
    WeekDayToShow = p.WeekDay;
    const TStatusAction status =
        host_->StatusLine().Begin(TBiText::Same(QStringLiteral("Read Chart Data, Please Wait...")));
    StartDayPrices(status);
    RefreshServerCharts(status);
    UpdateChartButtons();
}

void TChartsTab::ShowYear()
{
    // No status action is passed, so the refresh reserves its own.
    RefreshServerCharts();
    LabelChartYear->setText(QString::number(YearForChart));
    UpdateChartButtons();
}

void TChartsTab::Button1Click()
{
    // Years go back no further than FirstChartYear, and forward (below) no further than the
    // current year.
    if (SelectedChartAccount() == 0 || YearForChart <= FirstChartYear) return;
    --YearForChart;
    ShowYear();
}

void TChartsTab::Button12Click()
{
    if (SelectedChartAccount() == 0 || YearForChart >= YearNow) return;
    ++YearForChart;
    ShowYear();
}

void TChartsTab::ChartCheckBoxChange()
{
    // Boxes set by code while the host shows its form do not start reads.
    if (host_->IsFormShowInProgress()) return;
    RefreshServerCharts();
}

void TChartsTab::ChartCheckBoxMouseUp(int account, bool checked)
{
    // The setting is stored as 1 or 0 under ChartCheckBoxE1..E3.
    host_->Store().WriteInteger(QStringLiteral("ChartCheckBoxE%1").arg(account), checked ? 1 : 0);
}

void TChartsTab::ComboChartClosePopup()
{
    // The choices are stored before rereading with them.
    host_->WriteRegisters();
    RefreshServerCharts();
}

void TChartsTab::DailyHovered(bool status, int index, QBarSet *set)
{
    // The hovered set's slot takes the bar's number and the other set's slot is cleared, so at
    // most one slot is set. For example, bar index 4 of set 0 gives Dvalueindex 5 and the title
    // for day 5. Leaving the bar sets -1 and keeps the last title.
    int &slot = set == dailySets_[0] ? Dvalueindex : Dvalueindex2;
    (set == dailySets_[0] ? Dvalueindex2 : Dvalueindex) = -1;
    slot = status ? index + 1 : -1;
    if (slot >= 0) SetChartTitle(DailyChart->chart(), DailyChartTitle(dailyView_, slot));
}

void TChartsTab::MonthHovered(bool status, int index, QBarSet *set)
{
    int &slot = set == monthSets_[0] ? Mvalueindex : Mvalueindex2;
    (set == monthSets_[0] ? Mvalueindex2 : Mvalueindex) = -1;
    slot = status ? index + 1 : -1;
    if (slot >= 0) SetChartTitle(MonthChart->chart(), MonthChartTitle(monthView_, slot));
}

void TChartsTab::OpenEditWindow(int which, int index)
{
    // Exactly one entry names the bar to edit. The rest are -1, so ChartEditOK stores into that
    // bar only.
    procindex.fill(-1);
    procindex[size_t(which)] = index;
    if (!editWindow_) return;
    ShowOverOwner(editWindow_, this);
}

void TChartsTab::DailyChartDblClick()
{
    // Hovering keeps at most one of these set, so one bar is marked.
    if (Dvalueindex >= 0) OpenEditWindow(BarDaily1, Dvalueindex);
    if (Dvalueindex2 >= 0) OpenEditWindow(BarDaily2, Dvalueindex2);
}

void TChartsTab::MonthChartDblClick()
{
    if (Mvalueindex >= 0) OpenEditWindow(BarMonthly1, Mvalueindex);
    if (Mvalueindex2 >= 0) OpenEditWindow(BarMonthly2, Mvalueindex2);
}

bool TChartsTab::ChartEditOK(const QString &text)
{
    const int s1 = ComboChart1->currentIndex();
    const int s2 = ComboChart2->currentIndex();
    // The scale comes from combo 1's series for the first set's bars and from combo 2's for the
    // second's.
    for (int which = 0; which < 4; ++which) {
        const int index = procindex[size_t(which)];
        if (index < 0) continue;
        const auto bar = TChartBar(which);
        const int scale = ChartEditScale(bar, bar == BarDaily1 || bar == BarMonthly1 ? s1 : s2);
        const std::optional<qint32> value = ScaledChartValue(text, scale);
        // A refused text warns and returns false, so the edit window stays open. The marked bar
        // keeps its mark, so a later OK stores into the same bar.
        if (!value) {
            host_->ShowMessageAsync(L(ChartValueRefusedText(scale)), TMessageKind::Warning);
            return false;
        }
        StoreChartValue(Model, bar, index, s1, s2, *value);
        Show_Chart_Data();
    }
    return true;
}

void TChartsTab::Button11Click()
{
    // Nothing happens unless the current state still matches the last read and no write is
    // running.
    if (!CanWriteChart() || FChartWrite) return;
    const TChartWriteRequest request = BuildChartWriteRequest(Model, Model.Write);
    if (request.Columns.isEmpty()) {
        const TBiText refusal = ChartWriteOutcomeText(cwFailed, QStringLiteral("EChartWrite: Invalid chart data"));
        host_->StatusLine().Begin(refusal);
        host_->ShowMessageAsync(L(refusal), TMessageKind::Warning);
        return;
    }
    // The host's claim keeps writes to one at a time. The completion below gives it back.
    if (!host_->ClaimChartWrite()) return;
    const TStatusAction status = host_->StatusLine().Begin(ChartWritePleaseWaitText());
    FChartWrite = BeginChartWriteBack(host_->Database(), this, request,
                                      [this, status](TChartWriteOutcome outcome, const QString &error) {
                                          FChartWrite.reset();
                                          host_->ReleaseChartWrite();
                                          if (!error.isEmpty())
                                              WriteStartupLog(QStringLiteral("chart-write"), 0, error);
                                          const TBiText text = ChartWriteOutcomeText(outcome, error);
                                          status.Show(text);
                                          host_->ShowMessageAsync(L(text), outcome == cwWritten
                                                                               ? TMessageKind::Information
                                                                               : TMessageKind::Warning);
                                      });
}

template <typename Result>
void TChartsTab::RunFileWork(std::function<Result()> work, void (TChartsTab::*apply)(const Result &),
                             const TBiText &done, TBiText (*failed)(const QString &))
{
    // The count rises here and falls in the posted completion, so it counts file work not yet
    // reported.
    ++FChartFileWork;
    QPointer<TChartsTab> self(this);
    // A save's token keeps the end of the program waiting until its file is written.
    QThreadPool::globalInstance()->start([self, work = std::move(work), apply, done, failed, save = BeginSave()] {
        std::optional<Result> result;
        QString error;
        try {
            // Only CodecError is turned into a failure message. An empty result then makes the
            // completion report `failed`.
            result = work();
        } catch (const CodecError &e) {
            error = e.message();
        }
        PostToReceiver(self, [result = std::move(result), error, apply, done, failed](TChartsTab *tab) {
            --tab->FChartFileWork;
            if (!result) {
                tab->TellFileOutcome(failed(error), TMessageKind::Warning);
                return;
            }
            // Saves pass no apply function and only report. Loads apply the result on the tab's
            // thread before reporting.
            if (apply) (tab->*apply)(*result);
            tab->TellFileOutcome(done, TMessageKind::Information);
        });
    });
}

void TChartsTab::SaveChartData(const QString &path)
{
    // The data is copied into the lambda now, so edits made while saving do not reach the file.
    TChartDataFile data;
    data.Year = YearForChart;
    data.Series1 = ComboChart1->currentIndex();
    data.Series2 = ComboChart2->currentIndex();
    data.Days = Model.Days_Data;
    data.Months = Model.Month_Data;
    // True is only there to fill Result.
    RunFileWork<bool>([path, data] { SaveChartDataToFile(path, data); return true; }, nullptr,
                      ChartDataSavedText(path), &TBiText::Same);
}

void TChartsTab::LoadChartData(const QString &path)
{
    RunFileWork<TChartDataFile>([path] { return LoadChartDataFromFile(path); }, &TChartsTab::ApplyChartData,
                                ChartDataLoadedText(), &ChartDataLoadErrorText);
}

void TChartsTab::ApplyChartData(const TChartDataFile &data)
{
    YearForChart = data.Year;
    // Setting the indexes from code only repaints. Show_Chart_Data below redraws with the loaded
    // data.
    ComboChart1->setCurrentIndex(data.Series1);
    ComboChart2->setCurrentIndex(data.Series2);
    // Loaded data did not come from a read, so Set stays off.
    Model.Write.EID.clear();
    UpdateChartButtons();
    Model.Days_Data = data.Days;
    Model.Month_Data = data.Months;
    Show_Chart_Data();
}

void TChartsTab::SaveOneDayChart(const QString &path)
{
    TOneDayChartFile chart;
    chart.Year = YearForChart;
    chart.WeekDay = WeekDayToShow;
    chart.LeftMax = Model.LeftAxisMax;
    chart.BottomMax = Model.BottomAxisMax;
    for (int i = 0; i < OneDaySeriesCount; ++i) chart.Series[size_t(i)] = Model.DaySeries[size_t(i)];
    RunFileWork<bool>([path, chart] { Save_OneDay_Chart_ToFile(path, chart); return true; }, nullptr,
                      OneDaySavedText(path), &TBiText::Same);
}

void TChartsTab::LoadOneDayChart(const QString &path)
{
    RunFileWork<TOneDayChartFile>([path] { return Load_OneDay_Chart_FromFile(path); }, &TChartsTab::ApplyOneDayChart,
                                  OneDayLoadedText(), &OneDayLoadErrorText);
}

void TChartsTab::ApplyOneDayChart(const TOneDayChartFile &chart)
{
    YearForChart = chart.Year;
    WeekDayToShow = chart.WeekDay;
    // The day offset follows, so "<", ">" and the prices stay on this weekday.
    Days_Move_On_Chart = DayOffsetForWeekDay(host_->Today().dayOfWeek(), chart.WeekDay);
    // The file holds the year and the weekday: the day is that weekday's of the week the
    // charts show, named when it falls in the file's year.
    const QDate day = host_->Today().addDays(Days_Move_On_Chart);
    // When the week the charts show falls in a year other than the file's, the chart names no
    // date.
    Model.ChartDayReference = day.year() == chart.Year ? day : QDate();
    Model.DayDateUnknown = Model.DayDatesOmitted = false;
    Model.LeftAxisMax = chart.LeftMax;
    Model.BottomAxisMax = chart.BottomMax;
    for (int i = 0; i < OneDaySeriesCount; ++i) Model.DaySeries[size_t(i)] = chart.Series[size_t(i)];
    ShowDaySeries();
    // The day-ahead prices of that day, in place of those of the day shown before; the file's
    // outcome is what the line tells.
    Get_RDN_PriceData(day, [] {});
    UpdateChartButtons();
}

QFileDialog *TChartsTab::OpenFileDialog(const QString &title, const QString &filter, const QString &proposed)
{
    // Over the window and in the user's documents: the program's own folder is usually not
    // writable once installed.
    auto *dialog = new TChartFileDialog(this, title, TAppConfig::Current().documentsDir, DialogFilter(filter));
    dialog->setObjectName(QStringLiteral("ChartFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty proposal means a load dialog for an existing file.
    const bool save = !proposed.isEmpty();
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        const QString extension = QFileInfo(proposed).suffix();
        dialog->setDefaultSuffix(extension);
        dialog->selectFile(proposed);
        // A name typed over the proposal keeps the extension, as in the system's own dialogs: the
        // name before it is selected, rather than the cursor left after the extension.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setSelection(0, int(proposed.size() - extension.size() - 1));
    }
    // The dialog opens without modality and deletes itself on close. The caller connects to
    // fileSelected.
    dialog->open();
    return dialog;
}

QDate TChartsTab::OneDayChartDate() const
{
    const QDate titled = Model.ChartDayReference;
    // The model's own date is used while it matches the weekday shown. Otherwise the date is today
    // plus the day offset.
    if (titled.isValid() && titled.dayOfWeek() == WeekDayToShow) return titled;
    return host_->Today().addDays(Days_Move_On_Chart);
}

void TChartsTab::SaveDialog(bool oneDay)
{
    using namespace ChartFileDialogs;
    QFileDialog *dialog = OpenFileDialog(oneDay ? SaveOneDayTitle : SaveDataTitle, oneDay ? OneDayFilter : DataFilter,
                                         oneDay ? ProposedOneDayName(OneDayChartDate()) : ProposedChartDataName(YearForChart));
    connect(dialog, &QFileDialog::fileSelected, this, [this, oneDay](const QString &chosen) {
        if (chosen.isEmpty()) return;
        // The extension is added again so the saved path carries it, however the dialog returned
        // the name.
        const QString path = WithDefaultExtension(chosen, oneDay ? OneDayExtension : DataExtension);
        if (oneDay) SaveOneDayChart(path);
        else SaveChartData(path);
    });
}

void TChartsTab::LoadDialog(bool oneDay)
{
    using namespace ChartFileDialogs;
    QFileDialog *dialog = OpenFileDialog(oneDay ? LoadOneDayTitle : LoadDataTitle, oneDay ? OneDayFilter : DataFilter);
    connect(dialog, &QFileDialog::fileSelected, this, [this, oneDay](const QString &chosen) {
        if (chosen.isEmpty()) return;
        if (oneDay) LoadOneDayChart(chosen);
        else LoadChartData(chosen);
    });
}

void TChartsTab::TellFileOutcome(const TBiText &text, TMessageKind kind)
{
    host_->StatusLine().Begin(text);
    host_->ShowMessageAsync(L(text), kind);
    // The same text goes to the status line, a message box and the signal.
    emit FileOutcomeTold(text);
}

QString TChartsTab::DayChartTitleText() const
{
    return ShownTitle(dayChart_);
}

QString TChartsTab::DailyChartTitleText() const
{
    return ShownTitle(DailyChart->chart());
}

QString TChartsTab::MonthChartTitleText() const
{
    return ShownTitle(MonthChart->chart());
}

QList<QPointF> TChartsTab::DaySeriesPoints(int series) const
{
    // An index outside the six series gives an empty list.
    if (series < 0 || series >= int(daySeries_.size())) return {};
    return daySeries_[size_t(series)]->points();
}

QList<double> TChartsTab::BarValues(bool monthly, int set) const
{
    // The leading zero makes the list index equal the day or month number.
    QList<double> values{0.0};  // index = day or month
    // `set & 1` picks set 0 or 1 for any int.
    const QBarSet *s = (monthly ? monthSets_ : dailySets_)[size_t(set & 1)];
    for (int i = 0; i < s->count(); ++i) values.append(s->at(i));
    return values;
}

double TChartsTab::DailyAxisMax() const
{
    // These return the axis maxima as SetRoundTicks left them.
    return dailyAxis_->max();
}

double TChartsTab::MonthAxisMax() const
{
    return monthAxis_->max();
}

double TChartsTab::DayAxisMax() const
{
    return dayAxisY_->max();
}

}  // namespace vantorel
