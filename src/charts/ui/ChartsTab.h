#pragma once
// The charts tab: the day chart (ten-minute slots of one weekday with the day-ahead prices),
// the daily and monthly bar charts of two chosen quantities, the account boxes, weekday and year
// navigation, value editing with write-back ("Set") and the local chart files. The server
// reads and the write run off the window's thread; results come back here.
#include "charts/ChartData.h"
#include "charts/ChartFiles.h"
#include "charts/ChartView.h"
#include "charts/ChartWriteBack.h"
#include "charts/ChartsHost.h"
#include "charts/RDNPriceRead.h"
#include "charts/ui/ChartPaintHold.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QBarSeries;
class QBarSet;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace vantorel {

class TFormChartEdit;

class TChartsTab : public QWidget {
    Q_OBJECT
public:
    TChartsTab(IChartsHost *host, QWidget *parent = nullptr);

    // --- controls ---
    QComboBox *ComboChart1 = nullptr;
    QComboBox *ComboChart2 = nullptr;
    QGroupBox *Charts = nullptr;
    std::array<QCheckBox *, 3> ChartCheckBoxE{};
    QPushButton *Button9 = nullptr;   // day back
    QPushButton *Button10 = nullptr;  // day forward
    QPushButton *Button11 = nullptr;  // Set
    QPushButton *Button1 = nullptr;   // year back
    QPushButton *Button12 = nullptr;  // year forward
    QLabel *LabelChartYear = nullptr;
    QPushButton *ButtonSaveVtrlClick = nullptr;
    QPushButton *ButtonLoadVtrlClick = nullptr;
    QPushButton *ButtonSaveOneDayChartClick = nullptr;
    QPushButton *ButtonLoadOneDayChartClick = nullptr;
    QChartView *One_Day_Chart = nullptr;
    QChartView *DailyChart = nullptr;
    QChartView *MonthChart = nullptr;

    // --- state ---
    TChartModel Model;
    TChartSnapshot FChartSnapshot;
    TRequestRef FChartRead;   // the running chart read, empty when none
    bool FChartPending = false;
    TRequestRef FPriceRead;   // the newest price read
    TRequestRef FChartWrite;
    int FChartFileWork = 0;   // chart files being written or read
    TStatusAction chartStatus_;  // tells the running (or next) chart read's progress and outcome
    int WeekDayToShow = 1;    // 1 Monday .. 7 Sunday
    int Days_Move_On_Chart = 0;
    int YearForChart = 0;
    int YearNow = 0;
    int rok = 0, miesiac = 0, dzien = 0;
    int Dvalueindex = -1, Dvalueindex2 = -1, Mvalueindex = -1, Mvalueindex2 = -1;
    std::array<int, 4> procindex{-1, -1, -1, -1};  // procindex1..4: the bar being edited
    THourlyPrices RDN_Prices{};
    TPriceReadResult FRDNPriceResult = prNotRead;

    // The show sequence's chart steps for today: weekday, empty series, dates, year label, buttons.
    void PrepareForShow(const QDate &today);
    void SetEditWindow(TFormChartEdit *window);

    // `status`: the action of the status line that asked for the read, which then tells its
    // progress and outcome; without one the read is an action of its own.
    TChartReadResult RefreshServerCharts(std::optional<TStatusAction> status = std::nullopt);
    void FinishChartRead(TChartReadResult result);
    void Show_Chart_Data();
    // The day chart's title in the language chosen now.
    void ShowChartTitles();
    // The day series from the model, then the tables: everything a decode changed.
    void ShowAllCharts();
    void UpdateChartButtons();
    bool CanWriteChart() const;
    // The only checked account while a server login may chart it, else 0.
    int SelectedChartAccount() const;
    void CancelPendingReads();

    // Day-ahead prices of a day (off the window's thread) and their series on the day chart.
    // With `finished`, the caller tells the outcome (the start-up, in its summary): the read
    // writes no status of its own, and `finished` runs when it ended (not when cancelled, nor
    // when the session changed meanwhile: then nothing of it is applied). Without `finished`,
    // `status` tells the outcome (the action that asked; one of its own when none).
    void Get_RDN_PriceData(const QDate &date, std::function<void()> finished = {},
                           std::optional<TStatusAction> status = std::nullopt);
    void UpdateRDN_Chart();

    void Button9Click();
    void Button10Click();
    void Button1Click();
    void Button12Click();
    void Button11Click();
    void DailyChartDblClick();
    void MonthChartDblClick();
    // The edit window's "OK": false (window stays open) when the text is refused.
    bool ChartEditOK(const QString &text);

    // The functions behind the file dialogs. The file is written or read on the pool, never on
    // the window's thread; the outcome comes back here, to the status line and a box
    // (FileOutcomeTold), and a loaded chart is shown.
    void SaveChartData(const QString &path);
    void LoadChartData(const QString &path);
    void SaveOneDayChart(const QString &path);
    void LoadOneDayChart(const QString &path);

    // The shown texts (for the tests and the status line).
    QString DayChartTitleText() const;
    QString DailyChartTitleText() const;
    QString MonthChartTitleText() const;
    // Points of a day chart series 0..5 as drawn.
    QList<QPointF> DaySeriesPoints(int series) const;
    // Bar values of set 0/1 of the daily (false) or monthly (true) chart, the index being the
    // day or month (index 0 is 0), and the axis maxima.
    QList<double> BarValues(bool monthly, int set) const;
    double DailyAxisMax() const;
    double MonthAxisMax() const;
    double DayAxisMax() const;

signals:
    // A chart read was started (tests count them).
    void ChartReadStarted();
    // A chart file's save or load ended with this outcome, shown to the user.
    void FileOutcomeTold(const vantorel::TBiText &text);

private:
    void BuildPage();
    QChartView *BuildDayChart();
    QChartView *BuildBarChart(const QString &name, int categories, QBarSeries *&series,
                              std::array<QBarSet *, 2> &sets, QValueAxis *&axis);
    TChartDecodeInput DecodeInput() const;
    QString RequestKey() const;
    void ChartReadCompleted(const TChartSnapshot &snapshot, const QString &error, const QString &key);
    void ShowDaySeries();
    void ShowYear();
    void StartDayPrices(const TStatusAction &status);
    void DailyHovered(bool status, int index, QBarSet *set);
    void MonthHovered(bool status, int index, QBarSet *set);
    void OpenEditWindow(int which, int index);
    void ChartCheckBoxChange();
    void ChartCheckBoxMouseUp(int account, bool checked);
    void ComboChartClosePopup();
    // A file dialog of the chart files, open without waiting; it frees itself when closed. A save
    // dialog when `proposed` names a file, an open dialog otherwise.
    QFileDialog *OpenFileDialog(const QString &title, const QString &filter, const QString &proposed = QString());
    // The day the day chart holds: the date its title names, else the day its position points at.
    QDate OneDayChartDate() const;
    void SaveDialog(bool oneDay);
    void LoadDialog(bool oneDay);
    // A chart file saved or loaded is the newest action: its outcome goes to the status line and
    // to a box.
    void TellFileOutcome(const TBiText &text, TMessageKind kind);
    // `work` runs on the pool. Back on this thread its result is applied (when there is
    // `apply`) and `done` told, or the file's error told as `failed` words it.
    template <typename Result>
    void RunFileWork(std::function<Result()> work, void (TChartsTab::*apply)(const Result &), const TBiText &done,
                     TBiText (*failed)(const QString &));
    void ApplyChartData(const TChartDataFile &data);
    void ApplyOneDayChart(const TOneDayChartFile &chart);
    std::array<bool, 3> CheckBoxStates() const;

    IChartsHost *host_;
    QPointer<TFormChartEdit> editWindow_;
    QChart *dayChart_ = nullptr;
    std::array<QLineSeries *, 6> daySeries_{};  // PV, outage, OUT, PV2, SS (area uppers), RDN
    QValueAxis *dayAxisY_ = nullptr;
    QBarSeries *dailySeries_ = nullptr;
    QBarSeries *monthSeries_ = nullptr;
    std::array<QBarSet *, 2> dailySets_{};
    std::array<QBarSet *, 2> monthSets_{};
    QValueAxis *dailyAxis_ = nullptr;
    QValueAxis *monthAxis_ = nullptr;
    TBarChartView dailyView_;  // as the bar charts show them
    TBarChartView monthView_;
    // Puts `view` on the bar chart that shows `shown`, unless it shows it already.
    void ShowBars(QChartView *chart, const std::array<QBarSet *, 2> &sets, QValueAxis *axis,
                  TBarChartView &shown, const TBarChartView &view);
    TChartPaintHold *paintHold_ = nullptr;
};

}  // namespace vantorel
