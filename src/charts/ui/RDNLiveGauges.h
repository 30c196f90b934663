#pragma once
// The RDN tab's two round gauges: the battery's SOC and the hot water temperature from one of
// the energy manager's three sensors, chosen with RadioButtonT1..T3.
#include "monitoring/BMSData.h"

#include <QPointer>
#include <QWidget>
#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace vantorel {

class TArcGauge;

class TRDNLiveGauges : public QWidget {
    Q_OBJECT
public:
    explicit TRDNLiveGauges(QWidget *parent);

    QLabel *LblSOCValue = nullptr;
    TArcGauge *ArcSOCValue = nullptr;
    QLabel *LblTempValue = nullptr;
    TArcGauge *ArcTempValue = nullptr;
    QLabel *LblTempMax = nullptr;
    std::array<QRadioButton *, 3> RadioButtonT{};  // T1..T3

    // The chosen sensor, 1..3.
    int Sensor() const;
    // The current account's reading (invalid without one), against the window's target
    // water temperature.
    void ShowReading(const TBMSData &reading);

signals:
    // One of the sensor buttons changed.
    void SensorChanged();

private:
    // The window's target water temperature, looked up at the first reading.
    QPointer<const QLineEdit> target_;
    bool targetLooked_ = false;
};

}  // namespace vantorel
