#pragma once
// The program's long-lived windows created as at start, without a server: the local settings
// and the start-up log in a folder of their own, and an end of the program that is only counted.
#include "app/AppWindows.h"
#include "common/AppConfig.h"
#include "common/SecretStore.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

namespace vantorel::test {

struct TWindowsUnderTest {
    QTemporaryDir settingsDir;
    std::unique_ptr<TAppWindows> windows;
    int programEnds = 0;

    enum class TOpen {
        All,         // the nine created, nothing shown
        LoginFirst,  // as the program starts: the login window shown, the others once it has painted
    };

    // `stored`: what the user's local settings hold before the program starts.
    explicit TWindowsUnderTest(TOpen open = TOpen::All, const std::function<void(TSettingsStore &)> &stored = {})
    {
        // Showing the main window writes the start-up log; keep it out of the user's documents.
        TAppConfig config = TAppConfig::Current();
        config.documentsDir = settingsDir.path();
        TAppConfig::SetCurrent(config);
        windows = std::make_unique<TAppWindows>(
            TSettingsStore(std::make_shared<TMemorySecretStore>(), settingsDir.path()));
        windows->SetEndProgram([this] { ++programEnds; });
        if (stored) stored(windows->Store());
        if (open == TOpen::All) windows->CreateAll();
        else windows->OpenLoginFirst();
    }
};

// A box or a window lies over its owner: centred on it, as far as the screen allows.
inline bool LiesOver(const QWidget *window, const QWidget *owner)
{
    QRect expected(QPoint(0, 0), window->frameGeometry().size());
    expected.moveCenter(owner->frameGeometry().center());
    const QRect room = owner->screen()->availableGeometry();
    expected.moveLeft(qMax(room.left(), qMin(expected.left(), room.right() - expected.width() + 1)));
    expected.moveTop(qMax(room.top(), qMin(expected.top(), room.bottom() - expected.height() + 1)));
    const QPoint off = window->frameGeometry().topLeft() - expected.topLeft();
    if (off.manhattanLength() <= 4) return true;
    qWarning("%s at %d,%d; over %s expected at %d,%d", qPrintable(window->objectName()), window->x(), window->y(),
             qPrintable(owner->objectName()), expected.x(), expected.y());
    return false;
}

}  // namespace vantorel::test
