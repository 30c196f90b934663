#pragma once
// The data tab: the current account's live reading with the inverter group, the BMS group with
// its 16 cells and the expansion BMS choice, the power-flow diagram and the signal icon. The same
// reading feeds the NRG tab's relay indicators and the RDN tab's gauges, through the signals
// below. What is shown comes from DataTabRules and FlowRules; this page only applies it.
#include "monitoring/BMSData.h"
#include "monitoring/DataTabRules.h"
#include "monitoring/FlowRules.h"
#include "monitoring/LiveState.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;

namespace vantorel {

class TArcGauge;
class TCircle;
class TFlowArea;
class TFlowBox;
class TFlowPicture;
class TSignalIcon;

class TDataTab : public QWidget {
    Q_OBJECT
public:
    // Builds the page into tabPage. The window holds the live state and the account cards;
    // shown tells whether the data tab is the window's current tab.
    TDataTab(QWidget *tabPage, QWidget *window, TLiveState &state, std::function<bool()> shown);

    // Per account 1..3 (index 0..2): 0 the local BMS, 1..4 the expansion BMS 2..5.
    std::array<int, 3> FSelectedBMS{};
    // Set while code itself changes the BMS choice or the switches.
    bool FBMSUpdating = false;
    // Phases of the four flow lines (FlowPVOffset, FlowOutOffset, FlowGridOffset, FlowBatOffset).
    TFlowOffsets FlowOffsets;

    QWidget *AccountCardsHost = nullptr;  // the account cards and connection status go here
    QGroupBox *GroupBox2 = nullptr;  // inverter
    QGroupBox *GroupBox3 = nullptr;  // BMS
    QComboBox *ComboBoxBMS = nullptr;
    QCheckBox *SwitchMOSCharge = nullptr;
    QCheckBox *SwitchMOSDischarge = nullptr;
    QWidget *RectangleDown = nullptr;
    TFlowPicture *ImageGrid = nullptr;
    TFlowBox *SkFlowPV = nullptr;
    TFlowBox *SkFlowOut = nullptr;
    TFlowBox *SkFlowGrid = nullptr;
    TFlowBox *SkFlowBat = nullptr;
    TFlowArea *FlowArea = nullptr;  // shows the four lines
    TSignalIcon *ImageSignal1 = nullptr;
    QLabel *LabelRSSI1 = nullptr;
    QLabel *LabelFirmNumber = nullptr;

    void UpdateDataTabFromCurrentVTR();
    void UpdateNRGAndRelaysFromVTR1();
    void ApplyFirmwareCompatibilityFromVTR1();
    void UpdateRDNLiveIndicators();
    // The cell bars' range follows the battery type chosen on the options tab.
    void SetCellBarRange(int batteryType);
    // The second string's values are shown for more than one PV string, the other phases' for
    // more than one phase.
    void ShowStringsAndPhases(int strings, int phases);
    // The generator's power is shown while the account's generator port is on.
    void ShowGeneratorPower(bool shown);
    // Renders the diagram's pictures ahead of the tab's first showing.
    void PreparePictures();
    // Replaces the BMS part of rec by the current account's chosen expansion BMS.
    bool ApplyExpanderBMS(TBMSData &rec, QString &statusText) const;
    void BMSSelectionChanged(int index);
    void BMSTimerTick();
    void RadioButtonRDNTempChange();
    // Enables the relay option boxes of relays relFrom..relTo where the NRG tab has them.
    void SetRelOptionsEnabled(int relFrom, int relTo, bool enabled);

    // A reading of the account was handed over.
    void LiveReadingApplied(int account);
    // The data module's animation tick: moves the flow lines while the tab is shown.
    void TimerAnimTimer();
    // Connects the animation tick; it runs only while it is seen.
    void AttachAnimationTimer(QTimer *timer);
    // Runs the animation timer while the tab is shown in a visible, not minimized window of the
    // active application, and stops it otherwise.
    void UpdateAnimationTimer();
    // The application became active or went to the background.
    void ApplicationStateChanged(Qt::ApplicationState state);

signals:
    // The current account's inverter view was shown (valid: the reading was).
    void InverterViewShown(const vantorel::TInverterView &view, bool valid);
    // The current account's valid reading, for the relay outputs and energy totals.
    void RelaysShown(const vantorel::TBMSData &reading);
    // Account 1's firmware number, for what it allows to be saved.
    void FirmwareShown(int firmwareVersion);
    // The current account's reading (empty and invalid without one), for the RDN gauges.
    void GaugeReadingShown(const vantorel::TBMSData &reading);

private:
    void BuildPage();
    QWidget *BuildFlowDiagram();
    void ApplyDataTabView(const TDataTabView &view, int account);
    // The account's reading when it is valid, else an empty invalid record.
    const TBMSData &CurrentReading(int account) const;
    int PhaseCount(int account) const;
    TExpanderSource ExpanderSource(int account) const;
    bool DataTabShown() const;
    static TFlowPowers FlowPowersNow(const TBMSData &reading);
    // Sets the animation timer's interval to the steps the next frame moves the lines.
    void PaceAnimationTimer(const TBMSData &reading, int account, const TFlowPowers &powers);
    // Answers what of the diagram (RectangleDown) each line leaves to repaint.
    std::array<QRegion, 4> ShowFlowLines(const TBMSData &reading, int account, const TFlowPowers &powers);
    // The account card's power label, looked up at the first reading (the cards are the window's).
    QLabel *CardPowerLabel(int account);

    QWidget *window_;
    std::array<QPointer<QLabel>, 3> cardPower_{};
    bool cardPowerLooked_ = false;
    TLiveState &state_;
    std::function<bool()> shown_;
    QPointer<QTimer> animTimer_;
    QGroupBox *inverterGroup_ = nullptr;
    std::array<QLabel *, DataTabCellCount> cellNumber_{};
    std::array<QLabel *, DataTabCellCount> cellValue_{};
    std::array<QProgressBar *, DataTabCellCount> cellBar_{};
    std::array<TCircle *, DataTabCellCount> cellBalance_{};
    QLabel *LabelBalancing = nullptr, *LabelCellRange = nullptr, *LabelVoltageDiff = nullptr,
           *LabelMainVoltage = nullptr, *LabelCurrent = nullptr, *LabelPowerBMS = nullptr,
           *LabelRemainingCapacity = nullptr, *Label_cycles = nullptr, *LabelBMSMaxTemper = nullptr;
    QProgressBar *ProgressBarProc = nullptr;
    QLabel *LabelSS = nullptr, *LabelSSV = nullptr;
    std::array<QLabel *, 3> gridVoltage_{};
    QLabel *labeloutputvoltage = nullptr, *labeloutputload = nullptr, *labeloutputpower = nullptr;
    std::array<QLabel *, 3> outputPowerL_{};
    std::array<QLabel *, 2> inputCurrent_{}, inputVoltage_{};
    std::array<QLabel *, 3> pvPower_{};
    QLabel *labelbatteryvoltage = nullptr, *Label_InvToBMSPower = nullptr, *HeatSink = nullptr,
           *Label_GEN_Power_E1 = nullptr;
    std::array<QLabel *, 4> nrgTemperature_{};
};

}  // namespace vantorel
