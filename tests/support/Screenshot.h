#pragma once
// Screenshots for docs/, taken by the tests that show a window as the demo shows it.
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace vantorel::test {

// With VANTOREL_SCREENSHOT_DIR set, the window as it looks now goes to `file` in that folder;
// false only when it was asked for and could not be saved.
inline bool SaveScreenshotIfAsked(QWidget *window, const char *file)
{
    const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return true;
    QTest::qWait(300);
    return window->grab().save(QDir(dir).filePath(QLatin1String(file)));
}

// The same with a dialog open over the window, drawn where a window-modal box sits: centred.
inline bool SaveScreenshotIfAsked(QWidget *window, QWidget *dialog, const char *file)
{
    const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
    if (dir.isEmpty()) return true;
    QTest::qWait(300);
    QPixmap shot = window->grab();
    const QPixmap over = dialog->grab();
    QPainter painter(&shot);
    painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
    painter.end();
    return shot.save(QDir(dir).filePath(QLatin1String(file)));
}

}  // namespace vantorel::test
