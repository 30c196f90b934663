#pragma once
// What a controller reports after it applied a settings text the program wrote: the inverter
// and BMS read texts, built from the written fields with the simulator's own position tables.
// Brand blocks of the previous read text stay as they were, but for a Deye HV block, which
// takes the values of the written one; so do the settings a write text leaves unset (the zero
// body that brands with a brand block are written).
#include <QString>

namespace vantorel::sim {

// The inverter read text for a written text of at least 49 fields; empty when it has fewer.
QString InverterReadText(const QString &written, const QString &previous);

// The BMS read text for a written text of at least 15 fields; empty when it has fewer. The BMS
// type, which is never written, is kept from the previous text.
QString BmsReadText(const QString &written, const QString &previous);

// The write texts a simulated controller starts from (index picks the protocol): three phases
// and two PV strings, as its status reports carry them.
QString DefaultInverterWriteText(int index);
QString DefaultBmsWriteText();

}  // namespace vantorel::sim
