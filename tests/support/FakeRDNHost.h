#pragma once
// The main window as the AI plan tab's load sees it: state set by the test, the shared write
// flag, and what a full load hands to the other tabs.
#include "charts/RDNDataLoad.h"

#include <QList>
#include <QStringList>

namespace vantorel::test {

class FakeRDNHost : public IRDNHost {
public:
    TRDNHostState state;
    bool busy = false;
    TDatabaseConfig db;
    QList<int> priceSources;
    QStringList inverterTexts;

    TRDNHostState RDNHostState() const override { return state; }
    bool Is_MYSQL_Busy() const override { return busy; }
    void SetMySQLBusy(bool b) override { busy = b; }
    TDatabaseConfig RDNDatabase() const override { return db; }
    void ApplyRDNPriceSource(int source) override { priceSources << source; }
    void LoadRDNInverterContext(const QString &text) override { inverterTexts << text; }
};

}  // namespace vantorel::test
