#pragma once
// The AI plan (RDN) tab page: the summary card, today's and tomorrow's plan cards with their
// price and forecast charts and code rows, the weather card, the planner figures and the status
// line, with the hover read-outs of the plan charts. It shows what its data load computes; the
// configuration controls are added below the figures with AddConfigSection.
#include "charts/RDNDataLoad.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>

class QChart;
class QChartView;
class QFrame;
class QLabel;
class QLayout;
class QLineSeries;
class QPushButton;
class QValueAxis;
class QVBoxLayout;

namespace vantorel {

class TChartPaintHold;
class TPlanCodeLabel;
class TPlanMarker;
class TRDNLiveGauges;

class TRDNTab : public QWidget, public IRDNView {
    Q_OBJECT
public:
    TRDNTab(IRDNHost &host, QTimer *planTimer, QWidget *parent);

    TRDNDataLoad &Loader() { return *loader_; }
    // The live SOC and water temperature gauges sit at the top of the page's scroll area.
    void PlaceLiveGauges(TRDNLiveGauges *gauges);
    TRDNLiveGauges *LiveGauges() const { return gauges_; }
    // The configuration half of the tab (settings, relay map, location) goes below the figures.
    void AddConfigSection(QWidget *section);

    // IRDNView
    void ShowRDNStatus(const QString &text) override;
    void ShowPlanTexts(const QVector<TNamedText> &texts) override;
    void ShowPlanDay(int day, const TPriceChartPoints *points, const QVector<TPlanCodeCell> &codes) override;
    void ShowWeather(const TWeatherPoints &points) override;

    // Opens the details window of the login's plan (summary card and its button).
    void ShowPlanDetails(const QString &login);
    void AIPlanDetailsClick();

    // Hover read-outs of the plan charts.
    void PlanMarkerEnter(QLabel *label);
    void PlanHoverLeave(QObject *sender);
    void AIPlanPriceMouseMove(int day, const QPoint &position);

    QLabel *AIDataStatus = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The code rows' cells of a day in the order of PlanCodeCells: row 1 hours 0..23, row 2, row 3.
    static constexpr int CodeCells = 72;
    struct TPlanCard {
        QChartView *view = nullptr;
        QChart *chart = nullptr;
        QLineSeries *price = nullptr;
        QLineSeries *pv = nullptr;
        QLineSeries *out = nullptr;
        QLineSeries *hoverLine = nullptr;
        QValueAxis *priceAxis = nullptr;
        QValueAxis *powerAxis = nullptr;
        QLabel *hover = nullptr;
        std::array<TPlanCodeLabel *, CodeCells> codes{};
        std::array<TPlanMarker *, CodeCells> markers{};
    };
    void BuildPage();
    QFrame *NewCard(const QString &name, const QString &titleName, const QString &hint);
    QLabel *PlanLabel(const QString &name, QWidget *parent, int size);
    QLayout *BuildCodeRows(QFrame *card, int day);
    QWidget *BuildHero();
    QWidget *BuildPlanCard(int day);
    QWidget *BuildWeatherCard();
    QWidget *BuildFigures();
    QLabel *HoverCaption(int day) const { return cards_[size_t(day)].hover; }
    void Highlight(TPlanMarker *marker);

    TRDNDataLoad *loader_ = nullptr;
    QVBoxLayout *content_ = nullptr;
    QWidget *gaugesSlot_ = nullptr;
    TRDNLiveGauges *gauges_ = nullptr;
    // The labels the load writes by name (figures and summary), kept from when they were built.
    QHash<QString, QLabel *> planLabels_;
    std::array<TPlanCard, 2> cards_;
    QChart *weather_ = nullptr;
    QLineSeries *sun_ = nullptr;
    QLineSeries *clouds_ = nullptr;
    QChartView *weatherView_ = nullptr;
    TChartPaintHold *paintHold_ = nullptr;
    QFrame *hero_ = nullptr;

    // The hover read-out in use.
    QPointer<QObject> FHoverOwner;
    int FHoverDayChart = -1;  // the chart whose price step is marked (label hovers only)
    int FHoverHour = 0;
    QList<QPointer<TPlanMarker>> FHoverBoxes;
    QPointer<QLabel> FHoverCaption;
    QString FHoverPrevious;
};

}  // namespace vantorel
