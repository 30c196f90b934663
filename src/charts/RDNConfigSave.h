#pragma once
// The AI plan configuration save: the stored packet is read, a new one built from the tab's
// controls, written with an optimistic update that also raises the plan flag of the command
// flags, and a forecast request queued, all in one transaction on a pool task's own connection.
#include "charts/RDNConfig.h"
#include "common/AppConfig.h"
#include "common/BiText.h"
#include "monitoring/AnrAsyncIO.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace vantorel {

class Clock;

// What the save takes from the window before it starts.
struct TRDNSaveInput {
    QString Login;
    TRDNConfigControls Controls;
    int PriceSource = 0;  // the NRG tab's price source radios
};

// The SQL expression of the new command flags: the server's current value padded with "0" to 8
// characters and its 8th set to "1"; longer values keep their other characters. Computed in the
// update itself, so an answer the controller writes to another job's character meanwhile stays.
QString PlanCommandExpression();

enum class TRDNSaveEnd {
    Saved,
    Failed,
    SentUnconfirmed,  // the link broke once the commit was sent; the server may hold the save
};
// The packet is the one written (or sent); the error is empty when saved.
using TRDNSaveCompleted = std::function<void(TRDNSaveEnd end, const QString &packet, const QString &error)>;
// The packet's time field comes from `clock` (the system clock when null).
TRequestRef BeginRDNConfigSave(const TDatabaseConfig &source, QObject *receiver, const TRDNSaveInput &input,
                               TRDNSaveCompleted completed, const Clock *clock = nullptr);

TBiText RDNSavingText();
TBiText RDNSavedText(const QDateTime &now);
TBiText RDNSaveErrorText(const QString &message);
TBiText RDNSentUnconfirmedText();
// The save refused: the shown configuration was not loaded for the current login.
TBiText RDNSaveNotLoadedText();
// The save button's caption after a save.
QString RDNSaveButtonText(TRDNSaveEnd end);

}  // namespace vantorel
