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

QLabel *NewLabel(const char *name, const QString &text, QWidget *parent)
{
    return vantorel::NewLabel(QLatin1String(name), text, parent);
}

}  // namespace

TNRGLiveIndicators::TNRGLiveIndicators(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NRGLiveIndicators"));
    auto *layout = new QVBoxLayout(this);

    auto *totals = new QGroupBox(QStringLiteral("Dane z pomiaru energii"), this);
    totals->setObjectName(QStringLiteral("GroupBox10"));
    auto *totalsGrid = new QGridLayout(totals);
    totalsGrid->addWidget(NewLabel("Label120", QStringLiteral("Energia Wejśćiowa"), totals), 0, 0);
    totalsGrid->addWidget(LabelTotalEIN = NewLabel("LabelTotalEIN", QStringLiteral("0 W"), totals), 0, 1);
    totalsGrid->addWidget(NewLabel("Label121", QStringLiteral("Energia Wyjśćiowa"), totals), 1, 0);
    totalsGrid->addWidget(LabelTotalEOUT = NewLabel("LabelTotalEOUT", QStringLiteral("0 W"), totals), 1, 1);
    totalsGrid->addWidget(NewLabel("Label122", QStringLiteral("Nadprodukcja"), totals), 2, 0);
    totalsGrid->addWidget(Labelexcess = NewLabel("Labelexcess", QStringLiteral("0 W"), totals), 2, 1);
    layout->addWidget(totals);

    auto *relays = new QWidget(this);
    relays->setObjectName(QStringLiteral("NRGRelayRows"));
    auto *relayGrid = new QGridLayout(relays);
    relayGrid->setContentsMargins(0, 0, 0, 0);
    for (int r = 1; r <= RelayCount; ++r) {
        const std::size_t i = std::size_t(r - 1);
        LabelRel[i] = new QLabel(QStringLiteral("REL %1").arg(r), relays);
        LabelRel[i]->setObjectName(QStringLiteral("LabelRel%1").arg(r));
        CircleRel[i] = new TCircle(QStringLiteral("CircleRel%1").arg(r), RelayOffFill, relays);
        CheckBoxInvertRelay[i] = new QCheckBox(QStringLiteral("INV"), relays);
        CheckBoxInvertRelay[i]->setObjectName(QStringLiteral("CheckBoxInvertRelay%1").arg(r));
        relayGrid->addWidget(LabelRel[i], r - 1, 0);
        relayGrid->addWidget(CircleRel[i], r - 1, 1);
        relayGrid->addWidget(CheckBoxInvertRelay[i], r - 1, 2);
    }
    relayGrid->addWidget(NewLabel("Label118", QStringLiteral("WYJ Aktywnego Balansera"), relays), RelayCount, 0);
    CircleActiveBalance = new TCircle(QStringLiteral("CircleActiveBalance"), RelayOffFill, relays);
    relayGrid->addWidget(CircleActiveBalance, RelayCount, 1);
    CheckBoxActiveBalSOC_I = new QCheckBox(QStringLiteral("INV"), relays);
    CheckBoxActiveBalSOC_I->setObjectName(QStringLiteral("CheckBoxActiveBalSOC_I"));
    relayGrid->addWidget(CheckBoxActiveBalSOC_I, RelayCount, 2);
    layout->addWidget(relays);

    auto *row = new QHBoxLayout;
    TrackBar2 = new QSlider(Qt::Horizontal, this);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    TrackBar2->setRange(0, 1000);
    TrackBar2->setEnabled(false);
    row->addWidget(TrackBar2, 1);
    for (int t = 1; t <= 4; ++t) {
        labelNRGTemp[std::size_t(t - 1)] = new QLabel(QStringLiteral("T%1: --").arg(t), this);
        labelNRGTemp[std::size_t(t - 1)]->setObjectName(QStringLiteral("labelNRGTemp%1").arg(t));
        row->addWidget(labelNRGTemp[std::size_t(t - 1)]);
    }
    layout->addLayout(row);

    Button3 = new QPushButton(QStringLiteral("Zapisz"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setEnabled(false);
    layout->addWidget(Button3);
    layout->addStretch(1);
}

void TNRGLiveIndicators::ShowInverterView(const TInverterView &view, bool valid)
{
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
    const bool first = !Read_Invert_Byte_Done;
    for (int relay = 1; relay <= RelayCount; ++relay) {
        const std::size_t k = std::size_t(relay - 1);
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
    if (NRGSaveAllowed(firmwareVersion)) Button3->setEnabled(true);
}

}  // namespace vantorel
