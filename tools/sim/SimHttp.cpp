#include "SimHttp.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>

namespace vantorel::sim {

namespace {

// Tenths(2305) gives 230.5.
double Tenths(int v) { return v / 10.0; }

struct TSettingsRow {
    const char *protocol;
    const char *invproto;  // hexadecimal protocol number, 1-based
    int bmsType;
    const char *lowReturn;
    const char *fullReturn;
};

// One row per simulated controller, as the demo accounts describe them.
constexpr TSettingsRow kSettings[] = {
    {"DEYE", "6", 3, "48.0", "54.0"},
    {"GROW", "3", 3, "47.5", "53.5"},
    {"PI30", "1", 2, "46.0", "52.0"},
};

const TSettingsRow &Row(int index)
{
    // Indices past the table wrap around: index 4 with three rows uses row 1.
    return kSettings[std::size_t(index) % std::size(kSettings)];
}

}  // namespace

QJsonObject LiveJson(const TSimReading &r)
{
    QJsonObject o{{"ok", 1}};
    o["sys_fw_ver"] = r.firmwareRaw16;
    o["sys_fw_full"] = r.firmwareText;
    int wifi = 0;
    // Each character code becomes one byte, most significant first: "215" gives 0x32, 0x31, 0x35,
    // which is 0x323135.
    for (QChar c : r.wifiVersionDigits) wifi = wifi << 8 | c.unicode();
    o["sys_wifi_v"] = wifi;
    o["sys_wifi_mb"] = r.wifiFlashMB;
    o["grid_volt"] = Tenths(r.gridTenthsL1);
    o["grid_vlt_f1"] = Tenths(r.gridTenthsL1);
    o["grid_vlt_f2"] = Tenths(r.gridTenthsL2);
    o["grid_vlt_f3"] = Tenths(r.gridTenthsL3);
    o["ac_out_vol"] = Tenths(r.outputVoltageTenths);
    o["out_power"] = r.outputPowerTotal;
    o["out_pow_f1"] = r.outputPowerL1;
    o["out_pow_f2"] = r.outputPowerL2;
    o["out_pow_f3"] = r.outputPowerL3;
    o["load_perc"] = r.outputLoadPct;
    o["pv1_volt"] = Tenths(r.pvVoltageTenthsS1);
    o["pv1_curr"] = Tenths(r.pvCurrentTenthsS1);
    o["pv1_power"] = r.pvPowerS1;
    o["pv2_volt"] = Tenths(r.pvVoltageTenthsS2);
    o["pv2_curr"] = Tenths(r.pvCurrentTenthsS2);
    o["pv2_power"] = r.pvPowerS2;
    o["bat_volt_i"] = Tenths(r.invBatteryVoltageTenths);
    o["inv_bat_curr_new"] = r.invBatteryCurrentTenths;
    o["inv_temp_c"] = Tenths(r.heatSinkTenths);
    // Masking keeps 16 bits, so a negative value is sent as its unsigned two's complement: -1
    // becomes 65535. The same holds for bms_curr_a below.
    o["gen_power"] = r.genPower & 0xFFFF;
    o["wifi_rssi"] = r.rssi;
    o["solar_sens"] = r.ssValue;
    o["analog_010"] = r.ssvValue;
    o["bms_p_volt"] = r.packVoltageCenti;
    o["bms_curr_a"] = r.packCurrentCenti & 0xFFFF;
    o["bms_soc_pc"] = r.socTenths;
    o["bms_cap_wh"] = r.remainingCenti;
    o["bms_cycles"] = r.cycles;
    o["bms_mosfet"] = r.mosState;
    o["bms_balanc"] = r.balanceBits;
    for (int k = 0; k < 4; ++k) o[QStringLiteral("bms_temp_%1").arg(k + 1)] = r.tempDeciKelvin[std::size_t(k)];
    for (int i = 0; i < kCells; ++i)
        o[QStringLiteral("cellv_%1").arg(i + 1, 4, 10, QLatin1Char('0'))] = r.cellMv[std::size_t(i)];
    o["nrg_out_st"] = r.relayBits;
    o["inv_byte_f"] = r.invertBits;
    o["sonoff_mask"] = r.sonoffBits;
    for (int k = 0; k < 3; ++k) o[QStringLiteral("temp_ds%1_10").arg(k + 1)] = r.nrgTempTenths[std::size_t(k)];
    o["grid_pwr_m"] = r.meterPower;
    return o;
}

QJsonObject InverterSettingsJson(int index)
{
    const TSettingsRow &row = Row(index);
    QJsonObject o{{"ok", 1},          {"protocol", row.protocol}, {"invproto", row.invproto},
                  {"phasecnt", 1},    {"stringcnt", 2},           {"invenable", 1},
                  {"bmsenable", 1},   {"modbusadr", "1"},         {"rsmode", 1},
                  {"genenable", 0},   {"pvuimode", 0},            {"invmode", 2},
                  {"chgprio", 1},     {"batlowgridv", row.lowReturn}, {"batfullchgv", row.fullReturn},
                  {"batcutoffv", "44.0"}, {"bulkv", "56.4"},      {"floatv", "54.0"},
                  {"maxutilchg", 30}, {"maxtotalchg", 60},        {"ifbat_en", 0},
                  {"ifbatval", 10},   {"ifbatamp", 2}};
    // Charging currents 10..150 A in steps of 10, as hexadecimal texts.
    for (int i = 1; i <= 15; ++i)
        o[QStringLiteral("maxchg%1").arg(i, 2, 10, QLatin1Char('0'))] = QString::number(10 * i, 16).toUpper();
    // Tariff 1 charges from the grid 02:00..06:00 at 20 A up to 80 %.
    o["tarflags"] = "0003";
    o["t1buytime"] = "0206";
    o["t1buycur"] = "14";
    o["t1buysoc"] = "50";
    o["t1buyprc"] = "0";
    // The sell current and SOC texts are hexadecimal like the buy ones: "A" is 10 and "1E" is 30.
    o["t1selltim"] = "1214";
    o["t1sellcur"] = "A";
    o["t1sellsoc"] = "1E";
    o["t1sellprc"] = "0";
    o["t2buytime"] = "0000";
    o["t2buycur"] = "2";
    o["t2buysoc"] = "0A";
    o["t2buyprc"] = "0";
    o["t2selltim"] = "0000";
    o["t2sellcur"] = "2";
    o["t2sellsoc"] = "0A";
    o["t2sellprc"] = "0";
    return o;
}

QJsonObject BmsSettingsJson(int index)
{
    return {{"ok", 1},          {"nomcap", 28000},   {"cellovp", 3650},  {"cellovpr", 3400},
            {"celluvp", 2800},  {"celluvpr", 3000},  {"packovp", 5840},  {"packovpr", 5520},
            {"balnperc", 10},   {"balmaxcell", 345}, {"balsocen", 1},    {"balmaxen", 0},
            {"bmsenable", 1},   {"modbusadr", 1},    {"bmstype", Row(index).bmsType}};
}

QByteArray AnswerTarget(const QByteArray &target, int index, const TSimReading *reading)
{
    if (!target.startsWith("/api?")) return {};
    // Takes the text between "/api?" and the first '&': "/api?live&pw" gives "live". The password
    // part is not checked.
    const QByteArray command = target.mid(5).split('&').value(0);
    QJsonObject answer;
    // Before the first reading, "live" falls through to ok 0.
    if (command == "live" && reading) answer = LiveJson(*reading);
    else if (command == "ipar") answer = InverterSettingsJson(index);
    else if (command == "bpar") answer = BmsSettingsJson(index);
    else if (command == "ping") answer = {{"ok", 1}};
    else answer = {{"ok", 0}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

TSimHttp::TSimHttp(std::function<const TSimReading *(int)> reading) : reading_(std::move(reading)) {}

bool TSimHttp::Listen(int index, quint16 port, QString *why)
{
    // The unique_ptr in servers_ owns the server. The lambda's raw pointer stays valid as long as
    // this object does.
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, port)) {
        if (why) *why = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server->errorString());
        return false;
    }
    QTcpServer *s = server.get();
    connect(s, &QTcpServer::newConnection, this, [this, s, index] {
        while (QTcpSocket *socket = s->nextPendingConnection()) {
            // Each readyRead calls Serve, which accumulates the request across calls. The socket
            // frees itself after it disconnects.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { Serve(socket, index); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    servers_.push_back(std::move(server));
    return true;
}

QList<quint16> TSimHttp::Ports() const
{
    QList<quint16> ports;
    for (const auto &server : servers_) ports << server->serverPort();
    return ports;
}

void TSimHttp::Serve(QTcpSocket *socket, int index)
{
    // Bytes from earlier readyRead calls are kept in a dynamic property on the socket.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // A request that grows past 8192 bytes without a complete header is cut off.
    if (request.size() > 8192) {
        socket->abort();
        return;
    }
    socket->setProperty("request", request);
    // Waits for the blank line that ends the header; any request body is ignored.
    if (request.indexOf("\r\n\r\n") < 0) return;
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    // A request that is not a GET, or a target outside /api?, yields an empty body and a 404. An
    // unknown command still gets 200 with ok 0.
    const QByteArray body = line.value(0) == "GET" ? AnswerTarget(line.value(1), index, reading_(index)) : QByteArray();
    const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // One answer per connection, matching the Connection: close header.
    socket->disconnectFromHost();
}

}  // namespace vantorel::sim
