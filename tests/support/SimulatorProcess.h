#pragma once
// The controller simulator (tools/sim) run by a test against a test database.
#include "common/AppConfig.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace vantorel::test {

inline const QString kSimulatorPath = QStringLiteral(VANTOREL_BINARY_DIR "/tools/sim/vantorel_sim");
// The variable that carries the database password to the simulator.
inline const QString kSimulatorPasswordVar = QStringLiteral("VANTOREL_SIM_TEST_PASSWORD");

// The database arguments for `config`, the password by the variable above.
QStringList SimulatorDbArgs(const TDatabaseConfig &config);
// One JSON object per non-empty line.
QList<QJsonObject> JsonLines(const QByteArray &out);

// The simulator in its loop; stopped when the object goes, whatever happened, and with the test
// process however that ends. What it wrote to its error output shows with the test's failure.
class SimProcess {
public:
    SimProcess(const TDatabaseConfig &config, const QStringList &args);
    // Without a database: only the device side the arguments ask for.
    explicit SimProcess(const QStringList &args);
    // Another demo tool that prints JSON lines, with variables added to the environment.
    SimProcess(const QString &program, const QStringList &args, const QProcessEnvironment &added);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool started();
    void stop();
    qint64 processId() const { return p_.processId(); }
    // Every JSON line printed so far.
    QList<QJsonObject> lines();
    int countWhere(const QString &key, const QJsonValue &value);
    // The lines whose `key` is `value`.
    QList<QJsonObject> linesWhere(const QString &key, const QJsonValue &value);
    // Everything printed so far, as printed.
    QByteArray output();
    // Everything written to the error output so far.
    QByteArray errorOutput();
    // The ports of the --http-port options, free ones included, once the simulator says it
    // listens on them; empty when it has not said so within `timeoutMs` (or ended).
    QList<quint16> httpPorts(int timeoutMs = 20000);

private:
    QProcess p_;
    QByteArray out_, err_;
};

struct SimRunResult {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the simulator to its end (at most 30 s).
SimRunResult RunSimulator(const QStringList &args, const QString &password = {});

}  // namespace vantorel::test
