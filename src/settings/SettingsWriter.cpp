#include "settings/SettingsWriter.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "common/SavesInFlight.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"
#include "monitoring/LostSave.h"
#include "settings/InverterProtocols.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlError>
#include <QThreadPool>

namespace vantorel {

namespace {

namespace IP = InverterProtocol;

const TBiText StartInverter{QStringLiteral("Zapis Danych do Inwertera. Proszę Czekać...."),
                            QStringLiteral("Please Wait Saving Inverter Data....")};
const TBiText StartBms{QStringLiteral("Zapis Danych do BMS-a. Proszę Czekać...."),
                       QStringLiteral("Please Wait Saving BMS Data....")};
const TBiText StartNrg{QStringLiteral("Zapis Danych. Proszę Czekać...."), QStringLiteral("Please Wait Saving Data....")};
const TBiText SavingError{QStringLiteral("Błąd zapisu danych...."), QStringLiteral("ERROR During Saving Data...")};
const TBiText Done{QStringLiteral("Wykonano."), QStringLiteral("Done.")};
const TBiText InverterReadBackWrong{QStringLiteral("Błąd zapisu danych do bazy danych."),
                                    QStringLiteral("ERROR During Send Inverter Data.")};
const TBiText InverterSaved{QStringLiteral("Dane do Falownika zapisano prawidłowo."),
                            QStringLiteral("Inverter Data Succesfuly Save In To The Device")};
const TBiText InverterPartlySaved{
    QStringLiteral("Wiekszość (ale nie wszystkie) danych została zapisana prawidłowo."),
    QStringLiteral("Some But Not ALL Inverter Data Succesfuly Save In To The Device")};
const TBiText InverterNotAnswered{QStringLiteral("Błą zapisu danych do falownika."),
                                  QStringLiteral("ERROR During Send Inverter Data.")};
const TBiText BmsSaved{QStringLiteral("Dane do BMS-a zapisane prawidłowo."),
                       QStringLiteral("BMS Data Succesfuly Save In To The Device")};
const TBiText BmsNotAnswered{QStringLiteral("Błąd zapisu danych do BMS-a."), QStringLiteral("ERROR During Send BMS Data.")};
const TBiText NrgSaved{QStringLiteral("Dane energii zapisane prawidłowo."),
                       QStringLiteral("Energy Saving Data Succesfuly Save In To The Device")};
const TBiText NrgNotAnswered{QStringLiteral("Błąd zapisu danych energii."), QStringLiteral("ERROR During Send Energy Data.")};
// Added to a no-answer box: the flag stays raised, so the controller may still take the text.
const TBiText StillWaiting{QStringLiteral("Ustawienia czekają na serwerze; sterownik może je jeszcze zastosować."),
                           QStringLiteral("The settings are waiting on the server; the controller may still apply them.")};
const TBiText LostAfterSending{
    QStringLiteral("Połączenie przerwane po wysłaniu zapisu; sterownik może jeszcze zastosować ustawienia."),
    QStringLiteral("The connection was lost after the save was sent; the controller may still apply the settings.")};
const TBiText WaitingSeconds{QStringLiteral("Oczekiwanie na potwierdzenie sterownika: %1 s"),
                             QStringLiteral("Waiting for the controller to confirm: %1 s")};
const QString FlagWriteFailed = QStringLiteral("Błąd podczas aktualizacji e_command: ");
const QString FlagReadFailed = QStringLiteral("Błąd podczas pobierania e_command: ");

const QString SqlReadFlags =
    QStringLiteral("SELECT e_login, e_command FROM vt_parameters WHERE BINARY e_login = :login");
const QString SqlPollFlags = QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login");
// The text and its job's flag go in one statement: they land both or neither. Only the job's own
// character changes, on the server: a flag that the controller cleared or another writer raised
// after our read is neither raised again nor lost.
const QString RaiseFlag = QStringLiteral(
    "e_command = INSERT("
    "CASE WHEN e_command IS NULL OR CHAR_LENGTH(e_command) < 8 OR LEFT(e_command, 4) = '____' "
    "THEN '0000000000000000' ELSE RPAD(e_command, GREATEST(CHAR_LENGTH(e_command), :len), '0') END, "
    ":pos, 1, '1')");
const QString SqlWriteInverter =
    QStringLiteral("UPDATE vt_parameters SET INV_Param_To_Write = :ADA, %1 WHERE BINARY e_login = :login").arg(RaiseFlag);
const QString SqlWriteBms =
    QStringLiteral("UPDATE vt_parameters SET BMS_Param_To_Write = :ADA, %1 WHERE BINARY e_login = :login").arg(RaiseFlag);
const QString SqlWriteNrg = QStringLiteral(
    "UPDATE vt_parameters SET vt_NRG = :ADA, Energy_Price_Source = :PriceSource, %1 WHERE BINARY e_login = :login")
                                .arg(RaiseFlag);
const QString SqlWriteNrgOnly =
    QStringLiteral("UPDATE vt_parameters SET vt_NRG = :ADA, %1 WHERE BINARY e_login = :login").arg(RaiseFlag);
// What each kind wrote, read back when the link broke during the write.
const QString SqlWrittenInverter =
    QStringLiteral("SELECT INV_Param_To_Write FROM vt_parameters WHERE BINARY e_login = :login");
const QString SqlWrittenBms = QStringLiteral("SELECT BMS_Param_To_Write FROM vt_parameters WHERE BINARY e_login = :login");
const QString SqlWrittenNrg =
    QStringLiteral("SELECT vt_NRG, Energy_Price_Source FROM vt_parameters WHERE BINARY e_login = :login");
const QString SqlWrittenNrgOnly = QStringLiteral("SELECT vt_NRG FROM vt_parameters WHERE BINARY e_login = :login");
// MySQL's "Unknown column": the only failure that the NRG write without the price source mends.
const QString UnknownColumn = QStringLiteral("1054");

// A stop of the write with what the user is told; the status line always shows the error.
struct WriteStop {
    QString error;      // the server's error text, shown in a box when not empty
    QString boxPrefix;  // a text of the Part put before the error in that box
    TBiText box;        // a message of its own instead
    bool lost = false;  // the connection ended (or broke so that the write may be on the server)
};

TBiText BrandSaveMessage(int protocolIndex)
{
    switch (protocolIndex) {
    case BrandProtocol::DeyeHv: return DeyeHvSaveMessage();
    case BrandProtocol::Felicity: return FelicitySaveMessage();
    case BrandProtocol::Jsd: return JsdSaveMessage();
    case BrandProtocol::FoxH3: return FoxSaveMessage();
    case BrandProtocol::SolaxX3:
    case BrandProtocol::SolaxX1: return NeoSaveMessage();
    case BrandProtocol::Hoymiles: return HoymSaveMessage();
    default: return {};
    }
}

QString BuildBrandBlock(const TBrandState &s, const TBrandTabValues &v, TBiText *refusal)
{
    switch (v.protocolIndex) {
    case BrandProtocol::DeyeHv: return BuildDeyeHvOptions(s, v, refusal);
    case BrandProtocol::Felicity: return BuildFelicityOptions(s, v, refusal);
    case BrandProtocol::Jsd: return BuildJsdOptions(s, v, refusal);
    case BrandProtocol::FoxH3: return BuildFoxOptions(s, v, refusal);
    case BrandProtocol::SolaxX3:
    case BrandProtocol::SolaxX1: return BuildNeoOptions(s, v, refusal);
    case BrandProtocol::Hoymiles: return BuildHoymOptions(s, v, refusal);
    default: return {};
    }
}

// A brand refusal: the field named first, where the builder named one, then the brand's message.
TBiText BrandRefusal(int protocolIndex, const TBiText &field)
{
    const TBiText brand = BrandSaveMessage(protocolIndex);
    if (field.IsEmpty()) return brand;
    return {field.pl + QLatin1Char('\n') + brand.pl, field.en + QLatin1Char('\n') + brand.en};
}

class WriteTask {
public:
    WriteTask(const TDatabaseConfig &config, const TSettingsWriteJob &job, QPointer<QObject> receiver,
              TWriterHooks hooks, Clock *clock)
        : config_(config), job_(job), receiver_(std::move(receiver)), hooks_(std::move(hooks)), clock_(clock)
    {
        job_.login = job_.login.trimmed();
    }

    TWriteResult Run(ScopedConnection &connection)
    {
        try {
            return Write(connection);
        } catch (const WriteStop &stop) {
            TWriteResult r;
            r.outcome = TWriteOutcome::Failed;
            r.error = stop.error;
            r.written = sent_;
            // Once the text and its flag may be on the server, a lost connection is no error of
            // the save: the controller may still take it.
            if (sent_ && stop.lost) {
                Status(LostAfterSending);
                Warn(LostAfterSending);
                return r;
            }
            Status(SavingError);
            if (!stop.box.IsEmpty()) Warn(stop.box);
            else if (!stop.error.isEmpty()) Warn(TBiText::Same(stop.boxPrefix + stop.error));
            return r;
        }
    }

private:
    TCommandJob Job() const { return WriteKindJob(job_.kind); }

    void Status(const TBiText &text)
    {
        if (!hooks_.status) return;
        PostToReceiver(receiver_, [status = hooks_.status, text](QObject *) { status(text); });
    }
    void Box(const TBiText &text, TMessageKind kind)
    {
        if (!hooks_.box) return;
        PostToReceiver(receiver_, [box = hooks_.box, text, kind](QObject *) { box(L(text), kind); });
    }
    void Inform(const TBiText &text) { Box(text, TMessageKind::Information); }
    // A failure, a refusal, or a save the controller took only in part or not in time.
    void Warn(const TBiText &text) { Box(text, TMessageKind::Warning); }

    static WriteStop Stop(const QSqlError &error, const QString &boxPrefix = {})
    {
        return WriteStop{SqlErrorText(error), boxPrefix, {}, ConnectionLost(error)};
    }

    // The row's flags; a vanished row is a failure, not an answer.
    QString ReadFlags(ScopedConnection &connection, const QString &sql, const QString &boxPrefix = {})
    {
        QSqlError error;
        const std::optional<TSqlRows> rows = connection.Run(sql, {{QStringLiteral(":login"), job_.login}}, &error);
        if (!rows) throw Stop(error, boxPrefix);
        if (rows->rows.isEmpty()) throw WriteStop{NoRow(), boxPrefix, {}};
        return rows->rows.first().value(QStringLiteral("e_command")).toString();
    }

    QString NoRow() const
    {
        return L(QStringLiteral("Brak wiersza ustawien dla loginu %1.").arg(job_.login),
                 QStringLiteral("No settings row for the login %1.").arg(job_.login));
    }

    // Whether the row holds what the write sent, read on another connection.
    std::optional<bool> Landed(ScopedConnection &check, const QString &text, bool withPrice) const
    {
        const std::optional<TSqlRows> rows = check.Run(job_.kind == TWriteKind::Inverter ? SqlWrittenInverter
                                                       : job_.kind == TWriteKind::Bms    ? SqlWrittenBms
                                                       : withPrice                       ? SqlWrittenNrg
                                                                                         : SqlWrittenNrgOnly,
                                                       {{QStringLiteral(":login"), job_.login}});
        if (!rows) return std::nullopt;
        if (rows->rows.isEmpty()) return false;
        const QSqlRecord &row = rows->rows.first();
        return row.value(0).toString() == text && (!withPrice || row.value(1).toInt() == job_.priceSource);
    }

    // The text and the raised flag in one UPDATE of the row; an error of the statement that left
    // nothing on the server, or a stop when it matched no row or may have landed all the same.
    std::optional<QSqlError> Update(ScopedConnection &connection, const QString &sql, const QString &text,
                                    bool withPrice)
    {
        TSqlValues values{{QStringLiteral(":ADA"), text},
                          {QStringLiteral(":len"), CommandFlagPosition(Job())},
                          {QStringLiteral(":pos"), CommandFlagPosition(Job())},
                          {QStringLiteral(":login"), job_.login}};
        if (withPrice) values.append({QStringLiteral(":PriceSource"), job_.priceSource});
        QSqlError error;
        const std::optional<TSqlRows> rows = connection.Run(sql, values, &error);
        if (!rows) {
            const TSaveFate fate = FateOfFailedWrite(config_, connection, error, [&](ScopedConnection &check) {
                return Landed(check, text, withPrice);
            });
            if (fate == TSaveFate::NotSaved) return error;
            sent_ = true;
            throw WriteStop{SqlErrorText(error), {}, {}, true};
        }
        sent_ = true;
        if (rows->affected <= 0) throw WriteStop{NoRow(), {}, {}};
        return std::nullopt;
    }

    void WriteTextAndFlag(ScopedConnection &connection, const QString &text)
    {
        // The NRG write's failure shows with the flag write's prefix: the flag is in it.
        const QString prefix = job_.kind == TWriteKind::Nrg ? FlagWriteFailed : QString();
        std::optional<QSqlError> error;
        switch (job_.kind) {
        case TWriteKind::Inverter: error = Update(connection, SqlWriteInverter, text, false); break;
        case TWriteKind::Bms: error = Update(connection, SqlWriteBms, text, false); break;
        case TWriteKind::Nrg:
            error = Update(connection, SqlWriteNrg, text, true);
            // A server without the price source column still takes the text; any other error
            // is the user's to know, not masked by a write without the price source.
            if (error && error->nativeErrorCode() == UnknownColumn)
                error = Update(connection, SqlWriteNrgOnly, text, false);
            break;
        }
        if (error) throw Stop(*error, prefix);
    }

    TPreparedText Prepare() const
    {
        switch (job_.kind) {
        case TWriteKind::Inverter: return PrepareInverterWrite(job_.inverter);
        case TWriteKind::Bms: return PrepareBmsWrite(job_.bms, job_.bmsContext);
        case TWriteKind::Nrg: return job_.nrg;
        }
        return {};
    }

    TWriteResult Write(ScopedConnection &connection)
    {
        if (!connection.OpenForWrites()) throw WriteStop{SqlErrorText(connection.OpenError()), {}, {}};
        if (job_.login.isEmpty()) throw WriteStop{};
        ReadFlags(connection, SqlReadFlags);

        const TPreparedText prepared = Prepare();
        if (prepared.refused) {
            TWriteResult r;
            r.outcome = TWriteOutcome::Refused;
            if (prepared.refusal.IsEmpty()) throw WriteStop{};
            // The BMS refusal (an expansion port) belongs in the status line.
            if (job_.kind == TWriteKind::Bms) Status(prepared.refusal);
            else {
                Status(SavingError);
                Warn(prepared.refusal);
            }
            return r;
        }

        WriteTextAndFlag(connection, prepared.text);

        if (job_.kind != TWriteKind::Nrg) {
            const QChar own = CommandFlagAt(ReadFlags(connection, SqlPollFlags), Job());
            const bool reached = own == QLatin1Char('1') || (job_.kind == TWriteKind::Inverter && own == QLatin1Char('2'));
            if (!reached) {
                if (job_.kind == TWriteKind::Inverter) throw WriteStop{{}, {}, InverterReadBackWrong};
                throw WriteStop{};
            }
        }

        const QString pollError = job_.kind == TWriteKind::Inverter ? QString() : FlagReadFailed;
        QChar own = QLatin1Char('1');
        int secondsShown = -1;
        // The end of the program does not wait for the controller: the save ends as not yet answered.
        for (int reads = 0;
             own == QLatin1Char('1') && reads < WriterPollCount && !TSaveInFlight::ControllerWaitsEnded();) {
            own = CommandFlagAt(ReadFlags(connection, SqlPollFlags, pollError), Job());
            ++reads;
            if (own != QLatin1Char('1')) break;
            // The wait is long: the status line counts down what is left of it.
            const int seconds = ((WriterPollCount - reads) * WriterPollPauseMs + 999) / 1000;
            if (seconds != secondsShown && reads < WriterPollCount) {
                secondsShown = seconds;
                Status({WaitingSeconds.pl.arg(seconds), WaitingSeconds.en.arg(seconds)});
            }
            clock_->SleepMs(WriterPollPauseMs);
        }

        TWriteResult r;
        r.written = true;
        r.answer = own;
        r.outcome = own == QLatin1Char('1') ? TWriteOutcome::NotAnswered : TWriteOutcome::Answered;
        if (r.outcome == TWriteOutcome::NotAnswered) {
            // The error in place of "Done.", and one box, in the chosen language, says the flag
            // is still up.
            const TBiText error = NotAnsweredText();
            Warn({error.pl + QLatin1Char('\n') + StillWaiting.pl, error.en + QLatin1Char('\n') + StillWaiting.en});
            Status(error);
            return r;
        }
        switch (job_.kind) {
        case TWriteKind::Inverter:
            if (own == QLatin1Char('0')) Inform(InverterSaved);
            else if (own == QLatin1Char('2')) Warn(InverterPartlySaved);
            break;
        case TWriteKind::Bms:
            Inform(BmsSaved);
            Status(BmsSaved);
            break;
        case TWriteKind::Nrg:
            Inform(NrgSaved);
            break;
        }
        Status(Done);
        return r;
    }

    TBiText NotAnsweredText() const
    {
        switch (job_.kind) {
        case TWriteKind::Inverter: return InverterNotAnswered;
        case TWriteKind::Bms: return BmsNotAnswered;
        case TWriteKind::Nrg: return NrgNotAnswered;
        }
        return {};
    }

    TDatabaseConfig config_;
    TSettingsWriteJob job_;
    QPointer<QObject> receiver_;
    TWriterHooks hooks_;
    Clock *clock_;
    bool sent_ = false;  // the text and its flag may be on the server
};

}  // namespace

TBiText LateAnswerText(TWriteKind kind, QChar answer)
{
    switch (kind) {
    case TWriteKind::Inverter:
        return answer == QLatin1Char('0') ? InverterSaved : answer == QLatin1Char('2') ? InverterPartlySaved : Done;
    case TWriteKind::Bms: return BmsSaved;
    case TWriteKind::Nrg: return NrgSaved;
    }
    return Done;
}

TCommandJob WriteKindJob(TWriteKind kind)
{
    switch (kind) {
    case TWriteKind::Inverter: return TCommandJob::Inverter;
    case TWriteKind::Bms: return TCommandJob::Bms;
    case TWriteKind::Nrg: return TCommandJob::NrgAndPlan;
    }
    return TCommandJob::Inverter;
}

QString NormaliseCommandFlags(QStringView flags)
{
    if (flags.size() < 8 || flags.startsWith(u"____")) return QString(CommandFlagCount, QLatin1Char('0'));
    return flags.toString();
}

TPreparedText PrepareInverterWrite(const TInverterWriteInputs &in)
{
    TInverterSettings s = in.settings;
    const int p = s.protocolIndex;
    if (p == IP::VOLT && (s.mode.SelectedItemCode() < 0 || s.priority.SelectedItemCode() < 0)) {
        return TPreparedText::Refuse(TBiText::Same(QStringLiteral("Select Volt/Must mode and charge priority first.")));
    }
    if (p == BrandProtocol::Felicity && !FelicityFirmwareSupported(in.tab.firmwareMajor)) {
        return TPreparedText::Refuse(BrandRefusal(p, FelicityFirmwareRefusal(in.tab.firmwareMajor)));
    }
    if (p == IP::MODS && (!s.mode.HasSelection() || !s.priority.HasSelection())) return TPreparedText::Refuse({});

    TBrandTabValues tab = in.tab;
    tab.protocolIndex = p;
    s.deyeHvReady = in.brand.FDeyeHvReady;
    s.srneReady = in.brand.FSrneReady;
    s.brandBlock.clear();
    if (BrandBlockRequired(in.brand, tab)) {
        TBiText field;
        s.brandBlock = BuildBrandBlock(in.brand, tab, &field);
        if (s.brandBlock.isEmpty()) return TPreparedText::Refuse(BrandRefusal(p, field));
    }
    const TInverterWriteResult built = BuildInverterWriteText(s);
    if (built.text.isEmpty()) return TPreparedText::Refuse(built.error);
    return {built.text, {}, false};
}

TPreparedText PrepareBmsWrite(const TBmsSettings &settings, const TBmsWriteContext &context)
{
    const TBmsWriteResult built = BuildBmsWriteText(settings, context);
    if (built.text.isEmpty()) return TPreparedText::Refuse(built.error);
    return {built.text, {}, false};
}

bool Send_MYSQL_ParametersAndCommand(const TDatabaseConfig &config, TBusyFlag busy, const TSettingsWriteJob &job,
                                     QObject *receiver, TWriterHooks hooks, Clock *clock)
{
    if (!busy.TryClaim()) return false;
    if (hooks.status) {
        hooks.status(job.kind == TWriteKind::Inverter ? StartInverter
                     : job.kind == TWriteKind::Bms    ? StartBms
                                                      : StartNrg);
    }
    QPointer<QObject> target(receiver);
    Clock *useClock = clock ? clock : &Clock::System();
    QThreadPool::globalInstance()->start([save = BeginSave(), config, busy, job, target, hooks, useClock]() mutable {
        TWriteResult result;
        {
            ScopedConnection connection(config);
            WriteTask task(config, job, target, hooks, useClock);
            result = task.Run(connection);
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            busy.Release();
            return;
        }
        // Cleared on the receiving thread just before the end is delivered (after the texts the
        // write handed over), so the caller sees the flag free when it restores its timer and button.
        PostToMainThread([busy, target, finished = hooks.finished, result]() mutable {
            busy.Release();
            if (target && finished) finished(result);
        });
    });
    return true;
}

}  // namespace vantorel
