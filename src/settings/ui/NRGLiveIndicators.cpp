/*
 * Builds the NRG tab's live widgets and refreshes them from readings. The constructor lays out
 * only the totals group and the temperature row; the relay parts, the balancer output, TrackBar2
 * and Button3 are created as children but left unplaced. ShowInverterView and ShowRelays both set
 * the in and out totals, so whichever runs last decides them. ShowRelays seeds the inversion boxes
 * from the controller's InvertByte only while Read_Invert_Byte_Done is false.
 */
#include "settings/ui/NRGLiveIndicators.h"


#include "monitoring/DataTabRules.h"
#include "widgets/LiveIndicators.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Lets the calls below pass literal object names; the name is wrapped as Latin-1 and handed to
// vantorel::NewLabel.
QLabel *NewLabel(const char *name, const QString &text, QWidget *parent)
{
    return vantorel::NewLabel(QLatin1String(name), text, parent);
}

}  // namespace

TNRGLiveIndicators::TNRGLiveIndicators(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NRGLiveIndicators"));
    auto *layout = new QVBoxLayout(this);

    GroupBox10 = new QGroupBox(QStringLiteral("Dane z pomiaru energii"), this);
    GroupBox10->setObjectName(QStringLiteral("GroupBox10"));
    TotalsGrid = new QGridLayout(GroupBox10);
    TotalsGrid->addWidget(NewLabel("Label120", QStringLiteral("Energia Wejśćiowa"), GroupBox10), 0, 0);
    TotalsGrid->addWidget(LabelTotalEIN = NewLabel("LabelTotalEIN", QStringLiteral("0 W"), GroupBox10), 0, 1);
    TotalsGrid->addWidget(NewLabel("Label121", QStringLiteral("Energia Wyjśćiowa"), GroupBox10), 1, 0);
    TotalsGrid->addWidget(LabelTotalEOUT = NewLabel("LabelTotalEOUT", QStringLiteral("0 W"), GroupBox10), 1, 1);
    TotalsGrid->addWidget(NewLabel("Label122", QStringLiteral("Nadprodukcja"), GroupBox10), 2, 0);
    TotalsGrid->addWidget(Labelexcess = NewLabel("Labelexcess", QStringLiteral("0 W"), GroupBox10), 2, 1);
    layout->addWidget(GroupBox10);

    auto *temperatures = new QHBoxLayout;
    for (int t = 1; t <= 4; ++t) {
        // Label T1 goes to index 0 and T4 to index 3; "--" stays until a view supplies a value.
        labelNRGTemp[std::size_t(t - 1)] = NewLabel(QStringLiteral("labelNRGTemp%1").arg(t), QStringLiteral("T%1: --").arg(t), this);
        temperatures->addWidget(labelNRGTemp[std::size_t(t - 1)]);
    }
    layout->addLayout(temperatures);

    // Placed by the page: one column per relay in its grid, the slider in the 0..10 V group.
    for (int r = 1; r <= RelayCount; ++r) {
        // Relay r sits at index r-1, so relay 1 is at 0.
        const std::size_t i = std::size_t(r - 1);
        LabelRel[i] = vantorel::NewLabel(QStringLiteral("LabelRel%1").arg(r), QString::number(r), this);
        LabelRel[i]->setAlignment(Qt::AlignCenter);
        CircleRel[i] = new TCircle(QStringLiteral("CircleRel%1").arg(r), RelayOffFill, this);
        CheckBoxInvertRelay[i] = new QCheckBox(this);
        CheckBoxInvertRelay[i]->setObjectName(QStringLiteral("CheckBoxInvertRelay%1").arg(r));
    }
    Label118 = NewLabel("Label118", QStringLiteral("WYJ Aktywnego Balansera"), this);
    CircleActiveBalance = new TCircle(QStringLiteral("CircleActiveBalance"), RelayOffFill, this);
    CheckBoxActiveBalSOC_I = new QCheckBox(QStringLiteral("I"), this);
    CheckBoxActiveBalSOC_I->setObjectName(QStringLiteral("CheckBoxActiveBalSOC_I"));

    TrackBar2 = new QSlider(Qt::Horizontal, this);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    // ShowInverterView clamps into this range, so an ssvValue of 3500 shows as 3000 and -5 shows
    // as 0.
    TrackBar2->setRange(0, 3000);
    TrackBar2->setEnabled(false);

    Button3 = new QPushButton(QStringLiteral("Zapisz"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Stays disabled until ApplyFirmwareCompatibility finds the firmware allowed.
    Button3->setEnabled(false);
}

void TNRGLiveIndicators::ShowInverterView(const TInverterView &view, bool valid)
{
    // An invalid view leaves the slider where it was but still overwrites the totals and
    // temperatures.
    if (valid) TrackBar2->setValue(qBound(TrackBar2->minimum(), view.ssvValue, TrackBar2->maximum()));
    LabelTotalEIN->setText(view.totalIn);
    LabelTotalEOUT->setText(view.totalOut);
    for (std::size_t i = 0; i < 4; ++i) labelNRGTemp[i]->setText(view.nrgTemperature[i]);
}

void TNRGLiveIndicators::ShowRelays(const TBMSData &r)
{
    const TNRGTotalsView totals = BuildNRGTotals(r);
    LabelTotalEIN->setText(totals.totalIn);
    LabelTotalEOUT->setText(totals.totalOut);
    Labelexcess->setText(totals.excess);
    // Taken before the loop, so every relay's box and the balancer box are seeded in the same pass
    // before the flag is set.
    const bool first = !Read_Invert_Byte_Done;
    for (int relay = 1; relay <= RelayCount; ++relay) {
        const std::size_t k = std::size_t(relay - 1);
        // After the first reading, the box's current state, possibly changed by the user, decides
        // how the relay's circle is filled.
        if (first) CheckBoxInvertRelay[k]->setChecked(RelayInvertedInByte(r.InvertByte, relay));
        CircleRel[k]->SetFill(RelayFill(r.NRG_OUT_State, relay, CheckBoxInvertRelay[k]->isChecked()));
        SetFontColour(LabelRel[k], RelayLabelColour(r.SonoffConnected, relay));
    }
    if (first) {
        CheckBoxActiveBalSOC_I->setChecked(ActiveBalanceInvertedInByte(r.InvertByte));
        Read_Invert_Byte_Done = true;
    }
    CircleActiveBalance->SetFill(ActiveBalanceFill(r.NRG_OUT_State));
}

void TNRGLiveIndicators::ApplyFirmwareCompatibility(int firmwareVersion)
{
    // There is no else branch, so a later call with unsupported firmware never disables the button
    // again.
    if (NRGSaveAllowed(firmwareVersion)) Button3->setEnabled(true);
}

}  // namespace vantorel
