#pragma once
// The one writer of the settings editors: writes an inverter, BMS or NRG settings text into the
// controller's row and raises the job's flag in `e_command` in the same statement, then waits
// for the controller to change it. The write runs on the thread pool on a connection of its own; status texts, message boxes
// and the end are handed to the receiver's thread.
#include "common/AppConfig.h"
#include "common/BiText.h"
#include "common/BusyFlag.h"
#include "settings/BMSParamText.h"
#include "settings/BrandOptionBlocks.h"
#include "settings/CommandFlags.h"
#include "settings/InverterParamText.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <functional>

namespace vantorel {

class Clock;

enum class TWriteKind : int { Inverter = 1, Bms = 2, Nrg = 4 };

TCommandJob WriteKindJob(TWriteKind kind);

// This writer's reading of a stored flag string: empty, beginning with "____" or shorter than
// 8 characters counts as sixteen "0".
QString NormaliseCommandFlags(QStringView flags);

// A write text ready to send, or the reason it may not be sent. A refusal without a message is
// still a stop the user is told about.
struct TPreparedText {
    QString text;
    TBiText refusal;
    bool refused = false;

    static TPreparedText Refuse(const TBiText &why) { return {QString(), why, true}; }
};

struct TInverterWriteInputs {
    TInverterSettings settings;
    TBrandState brand;
    TBrandTabValues tab;  // its protocolIndex is the settings' one
};

// The inverter refusals (mode codes of VOLT/MUST, the Felicity firmware, a required brand block
// that cannot be built, MODBUS2S without mode or priority) and then the write text.
TPreparedText PrepareInverterWrite(const TInverterWriteInputs &inputs);
TPreparedText PrepareBmsWrite(const TBmsSettings &settings, const TBmsWriteContext &context);

struct TSettingsWriteJob {
    TWriteKind kind = TWriteKind::Inverter;
    // Kinds 1 and 2: the login of the account chosen on the options tab; kind 4: the current
    // account's. Trimmed here, as every read of the row does; empty means no account.
    QString login;
    TInverterWriteInputs inverter;  // kind 1
    TBmsSettings bms;               // kind 2
    TBmsWriteContext bmsContext;    // kind 2
    TPreparedText nrg;              // kind 4, built on the NRG tab
    int priceSource = 0;            // kind 4, EnergyPriceSource 1..4
};

enum class TWriteOutcome {
    Refused,      // a check of the kind refused it; its message was shown
    Failed,       // the database or the row failed; "ERROR During Saving Data..." was shown, or,
                  // when the connection was lost after the write went out, that the controller
                  // may still apply it
    Answered,     // the controller changed the job's character
    NotAnswered,  // 50 reads without a change; the flag stays raised
};

struct TWriteResult {
    TWriteOutcome outcome = TWriteOutcome::Failed;
    QChar answer;          // the job's character after the wait
    QString error;         // the server's error text of a failure
    bool written = false;  // the text and its flag went to the server (may, when the link broke)
};

// Called on the receiver's thread. `status` sets the status line, in both languages (during the
// wait for the controller it counts the seconds left), `box` shows a message box (queued) of its
// kind; `finished` comes last, after the busy flag was cleared.
struct TWriterHooks {
    std::function<void(const TBiText &)> status;
    std::function<void(const QString &, TMessageKind)> box;
    std::function<void(const TWriteResult &)> finished;
};

// What the status line says when the controller answered a save after the wait had given up:
// the answer's own text of the kind (the inverter's "2", a part applied, included).
TBiText LateAnswerText(TWriteKind kind, QChar answer);

inline constexpr int WriterPollCount = 50;
inline constexpr int WriterPollPauseMs = 500;

// Send_MYSQL_ParametersAndCommand: claims `busy` and starts the write on the pool; false (and
// nothing else happens) when another write holds it. The start text is shown before it
// returns. `clock` times the pauses between the flag reads (the system clock when null).
bool Send_MYSQL_ParametersAndCommand(const TDatabaseConfig &config, TBusyFlag busy,
                                     const TSettingsWriteJob &job, QObject *receiver,
                                     TWriterHooks hooks, Clock *clock = nullptr);

}  // namespace vantorel
