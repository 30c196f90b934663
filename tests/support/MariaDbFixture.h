#pragma once
// A fresh database on the MariaDB server that scripts/test.sh starts, made from db/schema.sql
// and dropped again. Without a server the test is skipped, unless VANTOREL_REQUIRE_DB=1 asks
// for it to fail instead.
#include "common/AppConfig.h"
#include "support/QtConnection.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>
#include <QVariantMap>
#include <memory>

namespace vantorel::test {

class MariaDbFixture {
public:
    enum class Outcome { Ready, NoServer, Failed };

    MariaDbFixture() = default;
    ~MariaDbFixture();
    MariaDbFixture(const MariaDbFixture &) = delete;
    MariaDbFixture &operator=(const MariaDbFixture &) = delete;

    // Creates the database and its tables; `why` tells what went wrong.
    Outcome Create(QString *why);
    // Settings of the fresh database, for the code under test.
    const TDatabaseConfig &config() const { return config_; }
    // A connection of the test thread to the fresh database (opened by Create).
    QSqlDatabase db() const;
    // Runs one statement on the test's connection; false with `why` on error.
    bool Exec(const QString &sql, QString *why = nullptr) const;
    // The same with the values bound to the statement's :names.
    bool Exec(const QString &sql, const QVariantMap &values, QString *why = nullptr) const;

    static bool Required();
    // The server's settings from the VANTOREL_TEST_DB_* variables; false when not set.
    static bool ServerConfig(TDatabaseConfig &config);

private:
    void Drop();

    TDatabaseConfig config_;
    std::unique_ptr<QtConnection> connection_;
    bool created_ = false;
};

}  // namespace vantorel::test

// Use at the top of a test function (or init()) with a MariaDbFixture member.
#define VANTOREL_CREATE_TEST_DATABASE(fixture)                                            \
    do {                                                                                   \
        QString why_;                                                                      \
        switch ((fixture).Create(&why_)) {                                                 \
        case ::vantorel::test::MariaDbFixture::Outcome::Ready:                             \
            break;                                                                         \
        case ::vantorel::test::MariaDbFixture::Outcome::NoServer:                          \
            if (::vantorel::test::MariaDbFixture::Required()) QFAIL(qPrintable(why_));     \
            QSKIP(qPrintable(why_));                                                       \
        case ::vantorel::test::MariaDbFixture::Outcome::Failed:                            \
            QFAIL(qPrintable(why_));                                                       \
        }                                                                                  \
    } while (false)
