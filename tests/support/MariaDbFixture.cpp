/*
 * Builds a scratch database with a random name. ServerConfig reads the server from environment
 * variables. Create makes the database over an admin connection that names no database, then opens
 * the fixture's own connection to it and runs each statement of the schema file. created_ is set
 * as soon as the database exists, so Drop, called at the start of every Create and from the
 * destructor, removes it even when a later step fails. Exec runs statements on the fixture's
 * connection, with or without bound values.
 */
#include "MariaDbFixture.h"

#include "support/QtConnection.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace vantorel::test {

namespace {

QString SchemaPath()
{
    return QStringLiteral(VANTOREL_SOURCE_DIR "/db/schema.sql");
}

// The schema file as single statements: comment lines dropped, split at ";" line ends.
QStringList SchemaStatements(QString *why)
{
    // `why` is written without a null check, so callers must pass a pointer.
    QFile f(SchemaPath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *why = QStringLiteral("cannot read %1").arg(SchemaPath());
        return {};
    }
    QString text;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // Only lines that start with "--" are dropped; a comment after code on the same line
        // stays.
        if (!line.trimmed().startsWith(QLatin1String("--"))) text += line + QLatin1Char('\n');
    }
    QStringList statements;
    // Splits at a ";" followed by blanks and a line end, so "CREATE ...;\n\nCREATE ..." gives two
    // statements, and a ";" in the middle of a line stays inside its statement.
    for (const QString &s : text.split(QRegularExpression(QStringLiteral(";\\s*\\n")))) {
        if (!s.trimmed().isEmpty()) statements << s.trimmed();
    }
    return statements;
}

}  // namespace

bool MariaDbFixture::Required()
{
    // Only the exact value "1" makes a missing server a failure.
    return qEnvironmentVariable("VANTOREL_REQUIRE_DB") == QLatin1String("1");
}

bool MariaDbFixture::ServerConfig(TDatabaseConfig &config)
{
    if (!qEnvironmentVariableIsSet("VANTOREL_TEST_DB_PORT")) return false;
    config.host = qEnvironmentVariable("VANTOREL_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    config.port = qEnvironmentVariableIntValue("VANTOREL_TEST_DB_PORT");
    config.user = qEnvironmentVariable("VANTOREL_TEST_DB_USER", QStringLiteral("root"));
    config.password = qEnvironmentVariable("VANTOREL_TEST_DB_PASSWORD");
    // With no database name the connection can create and drop databases.
    config.name.clear();
    return true;
}

MariaDbFixture::Outcome MariaDbFixture::Create(QString *why)
{
    // A second Create on the same fixture first removes the database the earlier call made.
    Drop();
    TDatabaseConfig server;
    if (!ServerConfig(server)) {
        *why = QStringLiteral("no test database server (VANTOREL_TEST_DB_PORT unset; run scripts/test.sh)");
        return Outcome::NoServer;
    }
    // 64 random bits as 16 zero-padded hex digits; because the name is only hex digits, quoting it
    // in backticks below is enough.
    const QString name = QStringLiteral("vt_test_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    {
        // The admin connection lives only inside these braces and closes before the fixture's own
        // connection opens.
        QtConnection admin(server);
        if (!admin.open()) {
            *why = QStringLiteral("test database server not reachable: %1").arg(admin.errorText());
            return Outcome::NoServer;
        }
        QSqlQuery q(admin.db());
        if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(name))) {
            *why = q.lastError().text();
            return Outcome::Failed;
        }
    }
    config_ = server;
    config_.name = name;
    // Set before the connection opens, so that if it or the schema fails, Drop still removes the
    // database.
    created_ = true;
    connection_ = std::make_unique<QtConnection>(config_);
    if (!connection_->open()) {
        *why = connection_->errorText();
        return Outcome::Failed;
    }
    const QStringList statements = SchemaStatements(why);
    // An empty list fails the Create.
    if (statements.isEmpty()) return Outcome::Failed;
    for (const QString &s : statements) {
        // Stops at the first failing statement; `why` then holds the error and the first 200
        // characters of the statement.
        if (!Exec(s, why)) return Outcome::Failed;
    }
    return Outcome::Ready;
}

QSqlDatabase MariaDbFixture::db() const
{
    // Before Create, or after Drop, this is a default QSqlDatabase that holds no open connection.
    return connection_ ? connection_->db() : QSqlDatabase();
}

bool MariaDbFixture::Exec(const QString &sql, QString *why) const
{
    QSqlQuery q(db());
    if (q.exec(sql)) return true;
    if (why) *why = QStringLiteral("%1\n%2").arg(q.lastError().text(), sql.left(200));
    return false;
}

bool MariaDbFixture::Exec(const QString &sql, const QVariantMap &values, QString *why) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    // The keys must match the placeholders including the colon, as ":id".
    for (auto it = values.cbegin(); it != values.cend(); ++it) q.bindValue(it.key(), it.value());
    if (q.exec()) return true;
    if (why) *why = QStringLiteral("%1\n%2").arg(q.lastError().text(), sql.left(200));
    return false;
}

void MariaDbFixture::Drop()
{
    // The fixture's connection is closed first, before the database is dropped.
    connection_.reset();
    if (!created_) return;
    created_ = false;
    TDatabaseConfig server = config_;
    server.name.clear();
    QtConnection admin(server);
    if (admin.open()) {
        QSqlQuery q(admin.db());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(config_.name));
    }
}

MariaDbFixture::~MariaDbFixture()
{
    Drop();
}

}  // namespace vantorel::test
