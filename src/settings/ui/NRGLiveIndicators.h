#pragma once
// The live part of the NRG tab: the energy totals, the relay outputs with their inversion boxes,
// the active balancer output, the SSV slider and the energy manager's temperatures. The live
// view fills it from the current reading. It lays out the totals group and the temperatures;
// the NRG tab page places the relay parts, TrackBar2 and Button3 in its own rows
// (PlaceLiveIndicators).
#include "monitoring/BMSData.h"
#include "monitoring/DataTabRules.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace vantorel {

class TCircle;

class TNRGLiveIndicators : public QWidget {
    Q_OBJECT
public:
    explicit TNRGLiveIndicators(QWidget *parent);

    QLabel *LabelTotalEIN = nullptr;
    QLabel *LabelTotalEOUT = nullptr;
    QLabel *Labelexcess = nullptr;
    QGroupBox *GroupBox10 = nullptr;
    QGridLayout *TotalsGrid = nullptr;  // the page adds the data source and meter address rows
    QLabel *Label118 = nullptr;
    std::array<QLabel *, 11> LabelRel{};  // relays 1..11 at 0..10
    std::array<TCircle *, 11> CircleRel{};
    std::array<QCheckBox *, 11> CheckBoxInvertRelay{};
    QCheckBox *CheckBoxActiveBalSOC_I = nullptr;
    TCircle *CircleActiveBalance = nullptr;
    QSlider *TrackBar2 = nullptr;
    std::array<QLabel *, 4> labelNRGTemp{};
    QPushButton *Button3 = nullptr;  // save of the NRG settings

    // The inversion boxes were filled from the controller once; the account change clears it.
    bool Read_Invert_Byte_Done = false;

    // The current account's inverter view: the SSV slider (valid readings only), the energy
    // totals and the temperatures.
    void ShowInverterView(const TInverterView &view, bool valid);
    // A valid reading: totals, relay outputs and, the first time, the inversion boxes.
    void ShowRelays(const TBMSData &r);
    // Account 1's firmware allows the NRG settings to be saved.
    void ApplyFirmwareCompatibility(int firmwareVersion);
};

}  // namespace vantorel
