#pragma once
// Screens of a test's own for the offscreen platform, which otherwise has one small screen.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace vantorel::test {

// Called before the application is made: with the offscreen platform, the application gets the
// screens of `config` (the platform's JSON configuration), written into `dir`, which must outlive
// the application. False when the file could not be written.
inline bool UseOffscreenScreens(const QTemporaryDir &dir, const QByteArray &config)
{
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) return false;
    file.close();
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}

}  // namespace vantorel::test
