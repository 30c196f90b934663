/*
 * Builds the two round gauges and fills them from a reading. The constructor lays out a grid:
 * titles in row 0, each arc gauge in row 1 with its value label laid over the same cell, the
 * scale's top in the temperature cell's bottom-right corner, and the three sensor buttons in row 2
 * under the temperature gauge. ShowReading finds the target temperature edit once, passes the
 * reading, the chosen sensor and that edit's text to BuildRDNGaugeView, and copies the resulting
 * texts and angles into the labels and arcs.
 */
#include "charts/ui/RDNLiveGauges.h"

#include "common/LanguageTables.h"
#include "monitoring/DataTabRules.h"
#include "widgets/ControlLookup.h"
#include "widgets/Language.h"
#include "widgets/LiveIndicators.h"
#include "widgets/WindowSetup.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace vantorel {

namespace {

// A title of the plan host; its texts come from the hint table by object name.
QLabel *NewTitle(const char *name, QWidget *parent)
{
    return NewLabel(QLatin1String(name), QString(), parent);
}

}  // namespace

TRDNLiveGauges::TRDNLiveGauges(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RDNLiveGauges"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(NewTitle("LblSOCTitle", this), 0, 0, Qt::AlignHCenter);
    grid->addWidget(NewTitle("LblTempTitle", this), 0, 1, Qt::AlignHCenter);
    ArcSOCValue = new TArcGauge(QStringLiteral("ArcSOCValue"), 0xFF42A5F5, this);
    ArcTempValue = new TArcGauge(QStringLiteral("ArcTempValue"), 0xFFFF7043, this);
    for (TArcGauge *gauge : {ArcSOCValue, ArcTempValue}) gauge->setFixedSize(160, 160);
    grid->addWidget(ArcSOCValue, 1, 0, Qt::AlignHCenter);
    grid->addWidget(ArcTempValue, 1, 1, Qt::AlignHCenter);
    LblSOCValue = NewLabel(QStringLiteral("LblSOCValue"), QStringLiteral("--%"), this);
    LblTempValue = NewLabel(QStringLiteral("LblTempValue"), QStringLiteral("--.- C"), this);
    // The value labels share their gauge's cell, so each number sits centred over its arc.
    grid->addWidget(LblSOCValue, 1, 0, Qt::AlignCenter);
    grid->addWidget(LblTempValue, 1, 1, Qt::AlignCenter);
    // The scale's top: the plan's target water temperature.
    LblTempMax = NewLabel(QStringLiteral("LblTempMax"), QStringLiteral("60"), this);
    grid->addWidget(LblTempMax, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    auto *sensors = new QHBoxLayout;
    for (int t = 1; t <= 3; ++t) {
        auto *button = new QRadioButton(QStringLiteral("T%1").arg(t), this);
        button->setObjectName(QStringLiteral("RadioButtonT%1").arg(t));
        // T1 starts checked, so Sensor() answers 1 until another button is chosen.
        button->setChecked(t == 1);
        // Changing the choice toggles two exclusive buttons, one off and one on, so a single
        // change emits SensorChanged twice.
        connect(button, &QRadioButton::toggled, this, &TRDNLiveGauges::SensorChanged);
        RadioButtonT[std::size_t(t - 1)] = button;
        sensors->addWidget(button);
    }
    grid->addLayout(sensors, 2, 1);
    grid->setRowStretch(3, 1);
    ApplyBilingualTextsTo(this, IsEN());
}

int TRDNLiveGauges::Sensor() const
{
    // Only T2 and T3 are tested; T1 checked, or no button checked, both give 1.
    if (RadioButtonT[1]->isChecked()) return 2;
    if (RadioButtonT[2]->isChecked()) return 3;
    return 1;
}

void TRDNLiveGauges::ShowReading(const TBMSData &reading)
{
    // The lookup by name runs at the first reading only. If the edit is not found then, target_
    // stays null from then on and the view gets an empty target text; QPointer also turns null if
    // the edit is destroyed later.
    if (!targetLooked_) {
        target_ = FindControl<QLineEdit>(window(), QStringLiteral("EditTargetWaterTemp"));
        targetLooked_ = true;
    }
    const TRDNGaugeView g = BuildRDNGaugeView(&reading, Sensor(), target_ ? target_->text() : QString());
    LblSOCValue->setText(g.socText);
    ArcSOCValue->SetEndAngle(g.socAngle);
    LblTempValue->setText(g.temperatureText);
    ArcTempValue->SetEndAngle(g.temperatureAngle);
}

}  // namespace vantorel
