#pragma once
// The controller's HTTP interface for direct mode, one listening port on 127.0.0.1 per
// simulated controller: GET /api?<command>&<password> answered with a JSON object whose "ok" is
// 1. "live" carries the reading last reported (the same numbers the status text holds), "ipar"
// and "bpar" the controller's fixed inverter and BMS settings, "ping" only "ok".
#include "SimModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

namespace vantorel::sim {

QJsonObject LiveJson(const TSimReading &r);
// The settings of controller `index` (the order of the --login values).
QJsonObject InverterSettingsJson(int index);
QJsonObject BmsSettingsJson(int index);

// The answer body to a request target ("/api?live&pw"); empty for a target that is no command.
QByteArray AnswerTarget(const QByteArray &target, int index, const TSimReading *reading);

class TSimHttp : public QObject {
    Q_OBJECT
public:
    // `reading(index)` is the last reading of controller `index`, none before the first.
    explicit TSimHttp(std::function<const TSimReading *(int)> reading);

    // Listens for controller `index` on 127.0.0.1:`port` (0: any free one); false (and `why`)
    // when it cannot.
    bool Listen(int index, quint16 port, QString *why);
    // The ports listened on, in the order of the Listen calls.
    QList<quint16> Ports() const;

private:
    void Serve(QTcpSocket *socket, int index);

    std::function<const TSimReading *(int)> reading_;
    std::vector<std::unique_ptr<QTcpServer>> servers_;
};

}  // namespace vantorel::sim
