#include "charts/RDNConfigSave.h"

#include "charts/CodecError.h"
#include "charts/PlanPackets.h"
#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "monitoring/DbConnection.h"
#include "monitoring/LostSave.h"
#include "settings/CommandFlags.h"

#include <QSqlError>

namespace vantorel {

namespace {

// MySQL's "Unknown column": the only failure that the update without the price source mends.
const QString UnknownColumn = QStringLiteral("1054");

struct SaveError {
    QString message;
    bool sentUnconfirmed = false;  // the commit went to the server; the link broke before its answer
};

[[noreturn]] void Fail(const QSqlError &error)
{
    throw SaveError{SqlErrorText(error)};
}

TSqlRows Run(ScopedConnection &connection, const QString &sql, const TSqlValues &values)
{
    QSqlError error;
    std::optional<TSqlRows> rows = connection.Run(sql, values, &error);
    if (!rows) Fail(error);
    return std::move(*rows);
}

const QString SqlStoredConfig = QStringLiteral("SELECT RDN_Data_Config FROM vt_parameters WHERE BINARY e_login=:login");

QString UpdateStatement(bool withPriceSource)
{
    // Fixed text: every value is bound. The stored text is compared byte for byte, so a change
    // of case or of trailing blanks also counts as somebody else's change.
    return QStringLiteral("UPDATE vt_parameters SET RDN_Data_Config=:config, e_command=%1%2 "
                          "WHERE BINARY e_login=:login AND (BINARY RDN_Data_Config=:expected "
                          "OR (RDN_Data_Config IS NULL AND :expected_empty=''))")
        .arg(PlanCommandExpression(),
             withPriceSource ? QStringLiteral(", Energy_Price_Source=:price_source") : QString());
}

// The update with the price source, or without it on a server whose table has no such column.
TSqlRows Update(ScopedConnection &connection, const TRDNSaveInput &input, const QString &packet, const QString &expected)
{
    TSqlValues values{{QStringLiteral(":config"), packet},
                      {QStringLiteral(":login"), input.Login},
                      {QStringLiteral(":expected"), expected},
                      {QStringLiteral(":expected_empty"), expected}};
    QSqlError error;
    std::optional<TSqlRows> rows = connection.Run(UpdateStatement(true),
                                                  values + TSqlValues{{QStringLiteral(":price_source"), input.PriceSource}},
                                                  &error);
    if (rows) return std::move(*rows);
    if (error.nativeErrorCode() != UnknownColumn) Fail(error);
    return Run(connection, UpdateStatement(false), values);
}

// Whether the row holds the packet the save wrote.
std::optional<bool> PacketOnServer(ScopedConnection &check, const QString &login, const QString &packet)
{
    const std::optional<TSqlRows> rows = check.Run(SqlStoredConfig, {{QStringLiteral(":login"), login}});
    if (!rows) return std::nullopt;
    return !rows->rows.isEmpty() && rows->rows.first().value(0).toString() == packet;
}

QString Save(const TDatabaseConfig &config, ScopedConnection &connection, const TRDNSaveInput &input,
             const Clock &clock)
{
    // The transaction below holds the row's lock and the queue's: a network that drops inside
    // it must not keep them for the server's hours.
    if (!connection.OpenForWrites())
        throw SaveError{QStringLiteral("brak połączenia z bazą: ") + SqlErrorText(connection.OpenError())};
    const TSqlRows stored = Run(connection, SqlStoredConfig, {{QStringLiteral(":login"), input.Login}});
    if (stored.rows.isEmpty()) throw SaveError{QStringLiteral("brak rekordu użytkownika")};
    // NULL reads as empty; a null QString would be bound as NULL, which matches nothing.
    QString expected = stored.rows.first().value(0).toString();
    if (expected.isNull()) expected = QStringLiteral("");

    const QString payload = BuildConfigPayload(StoredConfigPayload(expected), input.Controls);
    const QString packet = BuildPacket(PacketType::Config, payload, clock);
    if (packet.isEmpty()) throw SaveError{QStringLiteral("nieprawidłowa długość pakietu 01")};

    Run(connection, QStringLiteral("START TRANSACTION"), {});
    try {
        if (Update(connection, input, packet, expected).affected != 1)
            throw SaveError{QStringLiteral("konfiguracja nie została zaktualizowana")};
        Run(connection,
            QStringLiteral("INSERT INTO vt_forecast_queue (e_login, request_id, ready_at) "
                           "VALUES (:login, UUID(), NOW(6)) "
                           "ON DUPLICATE KEY UPDATE request_id=UUID(), ready_at=LEAST(ready_at,NOW(6))"),
            {{QStringLiteral(":login"), input.Login}});
        QSqlError failure;
        if (!connection.Run(QStringLiteral("COMMIT"), {}, &failure)) {
            const TSaveFate fate = FateOfFailedWrite(config, connection, failure, [&](ScopedConnection &check) {
                return PacketOnServer(check, input.Login, packet);
            });
            // Saved: only the commit's answer was lost.
            if (fate != TSaveFate::Saved) throw SaveError{SqlErrorText(failure), fate == TSaveFate::Unknown};
        }
    } catch (...) {
        connection.Run(QStringLiteral("ROLLBACK"));
        throw;
    }
    return packet;
}

}  // namespace

QString PlanCommandExpression()
{
    // The job's character raised on the server's own value; a shorter value is padded up to it.
    const int at = CommandFlagPosition(TCommandJob::NrgAndPlan);
    return QStringLiteral("IF(CHAR_LENGTH(COALESCE(e_command,''))<%1, CONCAT(RPAD(COALESCE(e_command,''),%2,'0'),'1'), "
                          "INSERT(e_command,%1,1,'1'))")
        .arg(at)
        .arg(at - 1);
}

TRequestRef BeginRDNConfigSave(const TDatabaseConfig &source, QObject *receiver, const TRDNSaveInput &input,
                               TRDNSaveCompleted completed, const Clock *clock)
{
    auto request = std::make_shared<TRequest>();
    const Clock *useClock = clock ? clock : &Clock::System();
    RunSaveTask(source, receiver, request, [source, input, completed, useClock](ScopedConnection &connection) {
        QString packet, error;
        TRDNSaveEnd end = TRDNSaveEnd::Saved;
        try {
            packet = Save(source, connection, input, *useClock);
        } catch (const SaveError &e) {
            error = e.message;
            end = e.sentUnconfirmed ? TRDNSaveEnd::SentUnconfirmed : TRDNSaveEnd::Failed;
        } catch (const CodecError &e) {
            error = e.message();
            end = TRDNSaveEnd::Failed;
        }
        return std::function<void()>([completed, end, packet, error] { completed(end, packet, error); });
    });
    return request;
}

TBiText RDNSavingText()
{
    return {QStringLiteral("Zapisywanie konfiguracji..."), QStringLiteral("Saving configuration...")};
}

TBiText RDNSavedText(const QDateTime &now)
{
    const QString time = now.toString(QStringLiteral("dd.MM HH:mm"));
    return {QStringLiteral("Konfiguracja zapisana: ") + time, QStringLiteral("Configuration saved: ") + time};
}

TBiText RDNSaveErrorText(const QString &message)
{
    return {QStringLiteral("Błąd zapisu: ") + message, QStringLiteral("Save error: ") + message};
}

TBiText RDNSentUnconfirmedText()
{
    return {QStringLiteral("Połączenie przerwane po wysłaniu zapisu; konfiguracja może już być na serwerze."),
            QStringLiteral("The connection was lost after the save was sent; the configuration may already be on "
                           "the server.")};
}

TBiText RDNSaveNotLoadedText()
{
    return {QStringLiteral("Błąd zapisu: konfiguracja tego konta nie jest jeszcze wczytana."),
            QStringLiteral("Save error: this account's configuration is not loaded yet.")};
}

QString RDNSaveButtonText(TRDNSaveEnd end)
{
    switch (end) {
    case TRDNSaveEnd::Saved: return L(QStringLiteral("Zapisano"), QStringLiteral("Saved"));
    case TRDNSaveEnd::SentUnconfirmed: return L(QStringLiteral("Wysłano"), QStringLiteral("Sent"));
    case TRDNSaveEnd::Failed: break;
    }
    return L(QStringLiteral("Błąd zapisu"), QStringLiteral("Save failed"));
}

}  // namespace vantorel
