/*
 * Starts the simulator, or another tool that prints JSON lines, as a child process and reads its
 * output. Each call to output or errorOutput appends the newly printed bytes to out_ or err_.
 * Every query such as lines, linesWhere or httpPorts therefore parses everything printed so far
 * again. The database password travels in an environment variable, not on the command line. The
 * destructor stops the process and, in a failed test, prints its error output.
 */
#include "support/SimulatorProcess.h"

#include "support/HelperProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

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
        // A line that is not a JSON object parses to an empty object and is still kept, so there
        // is one entry per printed line.
        lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

SimProcess::SimProcess(const TDatabaseConfig &config, const QStringList &args)
    : SimProcess(kSimulatorPath, SimulatorDbArgs(config) + args, [&config] {
          QProcessEnvironment added;
          added.insert(kSimulatorPasswordVar, config.password);
          return added;
      }())
{
}

SimProcess::SimProcess(const QString &program, const QStringList &args, const QProcessEnvironment &added)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added variables take precedence over system variables of the same name.
    env.insert(added);
    p_.setProcessEnvironment(env);
    EndWithThisProcess(p_);
    p_.start(program, args);
}

SimProcess::SimProcess(const QStringList &args)
{
    EndWithThisProcess(p_);
    p_.start(kSimulatorPath, args);
}

SimProcess::~SimProcess()
{
    stop();
    if (QTest::currentTestFailed() && !errorOutput().isEmpty())
        qWarning("%s said: %s", qPrintable(p_.program()), errorOutput().constData());
}

bool SimProcess::started()
{
    return p_.waitForStarted(5000);
}

void SimProcess::stop()
{
    if (p_.state() == QProcess::NotRunning) return;
    // Asks the process to end first, kills it after 5 s, then waits again so the killed process is
    // collected.
    p_.terminate();
    if (!p_.waitForFinished(5000)) p_.kill();
    p_.waitForFinished(5000);
}

QByteArray SimProcess::output()
{
    out_ += p_.readAllStandardOutput();
    return out_;
}

QByteArray SimProcess::errorOutput()
{
    err_ += p_.readAllStandardError();
    return err_;
}

QList<quint16> SimProcess::httpPorts(int timeoutMs)
{
    const auto ready = [this] { return linesWhere(QStringLiteral("http"), QStringLiteral("ready")); };
    // Waits for a line whose "http" is "ready" or for the process to end; ending without that line
    // gives an empty list.
    if (!QTest::qWaitFor([&] { return !ready().isEmpty() || p_.state() == QProcess::NotRunning; }, timeoutMs)
        || ready().isEmpty())
        return {};
    QList<quint16> ports;
    // An entry that is not a number becomes port 0.
    for (const QJsonValue &port : ready().first().value(QStringLiteral("httpPorts")).toArray()) ports << quint16(port.toInt());
    return ports;
}

QList<QJsonObject> SimProcess::lines()
{
    return JsonLines(output());
}

QList<QJsonObject> SimProcess::linesWhere(const QString &key, const QJsonValue &value)
{
    QList<QJsonObject> found;
    for (const QJsonObject &o : lines()) {
        if (o.value(key) == value) found << o;
    }
    return found;
}

int SimProcess::countWhere(const QString &key, const QJsonValue &value)
{
    return int(linesWhere(key, value).size());
}

SimRunResult RunSimulator(const QStringList &args, const QString &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSimulatorPasswordVar, password);
    p.setProcessEnvironment(env);
    EndWithThisProcess(p);
    p.start(kSimulatorPath, args);
    SimRunResult r;
    // After 30 s the process is killed, and the result keeps exitCode -1 and empty output.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash also reports -1, the same as a timeout.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace vantorel::test
