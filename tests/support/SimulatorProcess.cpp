#include "support/SimulatorProcess.h"

#include <QJsonDocument>
#include <QProcessEnvironment>

namespace vantorel::test {

QStringList SimulatorDbArgs(const TDatabaseConfig &c)
{
    return {QStringLiteral("--host"), c.host, QStringLiteral("--port"), QString::number(c.port),
            QStringLiteral("--database"), c.name, QStringLiteral("--user"), c.user,
            QStringLiteral("--password-env"), kSimulatorPasswordVar};
}

QList<QJsonObject> JsonLines(const QByteArray &out)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : out.split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

SimProcess::SimProcess(const TDatabaseConfig &config, const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSimulatorPasswordVar, config.password);
    p_.setProcessEnvironment(env);
    p_.start(kSimulatorPath, SimulatorDbArgs(config) + args);
}

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::started()
{
    return p_.waitForStarted(5000);
}

void SimProcess::stop()
{
    if (p_.state() == QProcess::NotRunning) return;
    p_.terminate();
    if (!p_.waitForFinished(5000)) p_.kill();
    p_.waitForFinished(5000);
}

QList<QJsonObject> SimProcess::lines()
{
    out_ += p_.readAllStandardOutput();
    return JsonLines(out_);
}

int SimProcess::countWhere(const QString &key, const QJsonValue &value)
{
    int n = 0;
    for (const QJsonObject &o : lines()) n += o.value(key) == value ? 1 : 0;
    return n;
}

SimRunResult RunSimulator(const QStringList &args, const QString &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSimulatorPasswordVar, password);
    p.setProcessEnvironment(env);
    p.start(kSimulatorPath, args);
    SimRunResult r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace vantorel::test
