#pragma once
// The main window as the options tab page sees it, for tests of the page alone.
#include "common/LanguageTables.h"
#include "settings/ui/OptionsTab.h"

namespace vantorel::test {

class TFakeOptionsHost : public IOptionsHost {
public:
    TDatabaseConfig db;
    int firmwareMajor = 7;
    QString info;
    bool AppClosing() const override { return false; }
    bool IsLoginOK() const override { return true; }
    bool NrgSaving() const override { return false; }
    TDatabaseConfig Database() const override { return db; }
    int FirmwareMajor(int) const override { return firmwareMajor; }
    TStatusLine line{[this](const TBiText &text) { info = L(text); }};
    TStatusLine &StatusLine() override { return line; }
    void SendDirectCommand(int, const QString &) override {}
};

}  // namespace vantorel::test
