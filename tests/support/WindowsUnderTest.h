#pragma once
// The program's long-lived windows created as at start, without a server: the local settings
// and the start-up log in a folder of their own, and an end of the program that is only counted.
#include "app/AppWindows.h"
#include "common/AppConfig.h"
#include "common/SecretStore.h"

#include <QTemporaryDir>
#include <memory>

namespace vantorel::test {

struct TWindowsUnderTest {
    QTemporaryDir settingsDir;
    std::unique_ptr<TAppWindows> windows;
    int programEnds = 0;

    TWindowsUnderTest()
    {
        // Showing the main window writes the start-up log; keep it out of the user's documents.
        TAppConfig config = TAppConfig::Current();
        config.documentsDir = settingsDir.path();
        TAppConfig::SetCurrent(config);
        windows = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), settingsDir.path()));
        windows->SetEndProgram([this] { ++programEnds; });
        windows->CreateAll();
    }
};

}  // namespace vantorel::test
