#include "settings/SettingsWriter.h"

#include "common/Clock.h"
#include "common/LanguageTables.h"
#include "common/MainThread.h"
#include "monitoring/AnrAsyncIO.h"
#include "monitoring/DbConnection.h"
#include "settings/InverterProtocols.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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
const QString NrgNoConfirmation = QStringLiteral("Błąd: Potwierdzenie nie zostało odebrane w czasie.");
const QString FlagWriteFailed = QStringLiteral("Błąd podczas aktualizacji e_command: ");
const QString FlagReadFailed = QStringLiteral("Błąd podczas pobierania e_command: ");

const QString SqlReadFlags =
    QStringLiteral("SELECT e_login, e_command FROM vt_parameters WHERE BINARY e_login = :login");
const QString SqlPollFlags = QStringLiteral("SELECT e_command FROM vt_parameters WHERE BINARY e_login = :login");
const QString SqlWriteInverter =
    QStringLiteral("UPDATE vt_parameters SET INV_Param_To_Write = :ADA WHERE BINARY e_login = :login");
const QString SqlWriteBms =
    QStringLiteral("UPDATE vt_parameters SET BMS_Param_To_Write = :ADA WHERE BINARY e_login = :login");
const QString SqlWriteNrg = QStringLiteral(
    "UPDATE vt_parameters SET vt_NRG = :ADA, Energy_Price_Source = :PriceSource WHERE BINARY e_login = :login");
const QString SqlWriteNrgOnly = QStringLiteral("UPDATE vt_parameters SET vt_NRG = :ADA WHERE BINARY e_login = :login");
// Only the job's own character changes, on the server: a flag that the controller cleared or
// another writer raised after our read is neither raised again nor lost.
const QString SqlRaiseFlag = QStringLiteral(
    "UPDATE vt_parameters SET e_command = INSERT("
    "CASE WHEN e_command IS NULL OR CHAR_LENGTH(e_command) < 8 OR LEFT(e_command, 4) = '____' "
    "THEN '0000000000000000' ELSE RPAD(e_command, GREATEST(CHAR_LENGTH(e_command), :len), '0') END, "
    ":pos, 1, '1') WHERE BINARY e_login = :login");

// A stop of the write with what the user is told; the status line always shows the error.
struct WriteStop {
    QString error;      // the server's error text, shown in a box when not empty
    QString boxPrefix;  // a text of the Part put before the error in that box
    TBiText box;        // a message of its own instead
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

QString BuildBrandBlock(const TBrandState &s, const TBrandTabValues &v)
{
    switch (v.protocolIndex) {
    case BrandProtocol::DeyeHv: return BuildDeyeHvOptions(s, v);
    case BrandProtocol::Felicity: return BuildFelicityOptions(s, v);
    case BrandProtocol::Jsd: return BuildJsdOptions(s, v);
    case BrandProtocol::FoxH3: return BuildFoxOptions(s, v);
    case BrandProtocol::SolaxX3:
    case BrandProtocol::SolaxX1: return BuildNeoOptions(s, v);
    case BrandProtocol::Hoymiles: return BuildHoymOptions(s, v);
    default: return {};
    }
}

class WriteTask {
public:
    WriteTask(const TSettingsWriteJob &job, QPointer<QObject> receiver, TWriterHooks hooks, Clock *clock)
        : job_(job), receiver_(std::move(receiver)), hooks_(std::move(hooks)), clock_(clock)
    {
        job_.login = job_.login.trimmed();
    }

    TWriteResult Run(QSqlDatabase &db)
    {
        try {
            return Write(db);
        } catch (const WriteStop &stop) {
            Status(SavingError);
            if (!stop.box.IsEmpty()) Box(stop.box);
            else if (!stop.error.isEmpty()) BoxText(stop.boxPrefix + stop.error);
            TWriteResult r;
            r.outcome = TWriteOutcome::Failed;
            r.error = stop.error;
            return r;
        }
    }

private:
    TCommandJob Job() const { return WriteKindJob(job_.kind); }

    void Status(const TBiText &text)
    {
        if (!hooks_.status) return;
        PostToReceiver(receiver_, [status = hooks_.status, text](QObject *) { status(L(text)); });
    }
    void Box(const TBiText &text)
    {
        if (!hooks_.box) return;
        PostToReceiver(receiver_, [box = hooks_.box, text](QObject *) { box(L(text)); });
    }
    void BoxText(const QString &text) { Box(TBiText::Same(text)); }

    void Exec(QSqlQuery &q, const QString &boxPrefix = {})
    {
        if (!q.exec()) throw WriteStop{SqlErrorText(q.lastError()), boxPrefix, {}};
    }

    // The row's flags; a vanished row is a failure, not an answer.
    QString ReadFlags(QSqlDatabase &db, const QString &sql, const QString &boxPrefix = {})
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":login"), job_.login);
        Exec(q, boxPrefix);
        if (!q.next()) throw WriteStop{NoRow(), boxPrefix, {}};
        return q.value(QStringLiteral("e_command")).toString();
    }

    QString NoRow() const
    {
        return L(QStringLiteral("Brak wiersza ustawien dla loginu %1.").arg(job_.login),
                 QStringLiteral("No settings row for the login %1.").arg(job_.login));
    }

    // One UPDATE of the row; false when it failed, a stop when it matched no row.
    bool Update(QSqlDatabase &db, const QString &sql, const QString &text, bool withPrice, QString *error)
    {
        QSqlQuery q(db);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":ADA"), text);
        if (withPrice) q.bindValue(QStringLiteral(":PriceSource"), job_.priceSource);
        q.bindValue(QStringLiteral(":login"), job_.login);
        if (!q.exec()) {
            *error = SqlErrorText(q.lastError());
            return false;
        }
        if (q.numRowsAffected() <= 0) throw WriteStop{NoRow(), {}, {}};
        return true;
    }

    void WriteText(QSqlDatabase &db, const QString &text)
    {
        QString error;
        switch (job_.kind) {
        case TWriteKind::Inverter:
            if (!Update(db, SqlWriteInverter, text, false, &error)) throw WriteStop{error, {}, {}};
            return;
        case TWriteKind::Bms:
            if (!Update(db, SqlWriteBms, text, false, &error)) throw WriteStop{error, {}, {}};
            return;
        case TWriteKind::Nrg:
            // A server without the price source column still takes the text.
            if (Update(db, SqlWriteNrg, text, true, &error)) return;
            if (!Update(db, SqlWriteNrgOnly, text, false, &error)) throw WriteStop{error, {}, {}};
            return;
        }
    }

    void RaiseFlag(QSqlDatabase &db)
    {
        QSqlQuery q(db);
        q.prepare(SqlRaiseFlag);
        q.bindValue(QStringLiteral(":len"), CommandFlagPosition(Job()));
        q.bindValue(QStringLiteral(":pos"), CommandFlagPosition(Job()));
        q.bindValue(QStringLiteral(":login"), job_.login);
        Exec(q, job_.kind == TWriteKind::Nrg ? FlagWriteFailed : QString());
        if (q.numRowsAffected() <= 0) throw WriteStop{NoRow(), {}, {}};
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

    TWriteResult Write(QSqlDatabase &db)
    {
        if (!db.open()) throw WriteStop{SqlErrorText(db.lastError()), {}, {}};
        if (job_.login.isEmpty()) throw WriteStop{};
        ReadFlags(db, SqlReadFlags);

        const TPreparedText prepared = Prepare();
        if (prepared.refused) {
            TWriteResult r;
            r.outcome = TWriteOutcome::Refused;
            if (prepared.refusal.IsEmpty()) throw WriteStop{};
            // The BMS refusal (an expansion port) belongs in the status line.
            if (job_.kind == TWriteKind::Bms) Status(prepared.refusal);
            else {
                Status(SavingError);
                Box(prepared.refusal);
            }
            return r;
        }

        WriteText(db, prepared.text);
        RaiseFlag(db);

        if (job_.kind != TWriteKind::Nrg) {
            const QChar own = CommandFlagAt(ReadFlags(db, SqlPollFlags), Job());
            const bool reached = own == QLatin1Char('1') || (job_.kind == TWriteKind::Inverter && own == QLatin1Char('2'));
            if (!reached) {
                if (job_.kind == TWriteKind::Inverter) throw WriteStop{{}, {}, InverterReadBackWrong};
                throw WriteStop{};
            }
        }

        const QString pollError = job_.kind == TWriteKind::Inverter ? QString() : FlagReadFailed;
        QChar own = QLatin1Char('1');
        for (int reads = 0; own == QLatin1Char('1') && reads < WriterPollCount;) {
            own = CommandFlagAt(ReadFlags(db, SqlPollFlags, pollError), Job());
            ++reads;
            if (own == QLatin1Char('1')) clock_->SleepMs(WriterPollPauseMs);
        }

        TWriteResult r;
        r.answer = own;
        r.outcome = own == QLatin1Char('1') ? TWriteOutcome::NotAnswered : TWriteOutcome::Answered;
        const bool answered = r.outcome == TWriteOutcome::Answered;
        switch (job_.kind) {
        case TWriteKind::Inverter:
            if (!answered) Box(InverterNotAnswered);
            else if (own == QLatin1Char('0')) Box(InverterSaved);
            else if (own == QLatin1Char('2')) Box(InverterPartlySaved);
            Status(Done);
            break;
        case TWriteKind::Bms:
            Box(answered ? BmsSaved : BmsNotAnswered);
            Status(answered ? BmsSaved : BmsNotAnswered);
            if (answered) Status(Done);
            break;
        case TWriteKind::Nrg:
            if (answered) {
                Box(NrgSaved);
                Status(Done);
            } else {
                BoxText(NrgNoConfirmation);
                Box(NrgNotAnswered);
                Status(SavingError);
            }
            break;
        }
        return r;
    }

    TSettingsWriteJob job_;
    QPointer<QObject> receiver_;
    TWriterHooks hooks_;
    Clock *clock_;
};

}  // namespace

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
        return TPreparedText::Refuse(FelicitySaveMessage());
    }
    if (p == IP::MODS && (!s.mode.HasSelection() || !s.priority.HasSelection())) return TPreparedText::Refuse({});

    TBrandTabValues tab = in.tab;
    tab.protocolIndex = p;
    s.deyeHvReady = in.brand.FDeyeHvReady;
    s.srneReady = in.brand.FSrneReady;
    s.brandBlock.clear();
    if (BrandBlockRequired(in.brand, tab)) {
        s.brandBlock = BuildBrandBlock(in.brand, tab);
        if (s.brandBlock.isEmpty()) return TPreparedText::Refuse(BrandSaveMessage(p));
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
        hooks.status(L(job.kind == TWriteKind::Inverter ? StartInverter
                       : job.kind == TWriteKind::Bms    ? StartBms
                                                        : StartNrg));
    }
    QPointer<QObject> target(receiver);
    Clock *useClock = clock ? clock : &Clock::System();
    QThreadPool::globalInstance()->start([config, busy, job, target, hooks, useClock]() mutable {
        TWriteResult result;
        {
            ScopedConnection connection(config, QStringLiteral("settings-write"), 5);
            WriteTask task(job, target, hooks, useClock);
            result = task.Run(connection.db());
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            busy.Release();
            return;
        }
        // Cleared on the receiving thread just before the end is delivered, so the caller sees
        // the flag free when it restores its timer and button.
        QMetaObject::invokeMethod(
            app,
            [busy, target, finished = hooks.finished, result]() mutable {
                busy.Release();
                if (target && finished) finished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace vantorel
