#pragma once
// Screenshots for docs/, taken by the tests that show a window as the demo shows it.
#include "widgets/LiveIndicators.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <functional>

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

// Live values coloured while no sheet was in force carry the colour in their own sheet, which a
// sheet applied later cannot override; the program applies its sheet before any window exists.
inline void RecolourLiveTexts(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        const QVariant colour = label->property("fontColour");
        if (!colour.isValid()) continue;
        label->setProperty("fontColour", QVariant());
        SetFontColour(label, colour.toUInt());
    }
}

// Both of the above in each style of resources/Styles: Dark, the program's default, under `file`
// itself, Air and Light under its name with "-air" and "-light", each after `prepare` (what else
// the style changes, by its name), which runs once the style is in force and its layouts are
// settled (a page scrolled to a row then shows that row). The application's style sheet is put
// back afterwards.
inline bool SaveScreenshotsInEveryStyleIfAsked(QWidget *window, QWidget *dialog, const char *file,
                                               const std::function<void(const QString &)> &prepare = {})
{
    if (qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR").isEmpty()) return true;
    const QString before = qApp->styleSheet();
    bool saved = true;
    for (const char *styleName : {"Dark", "Air", "Light"}) {
        const QString style = QString::fromLatin1(styleName);
        const QString sheet = FindStyleFile(QStringLiteral(VANTOREL_SOURCE_DIR "/resources/Styles"), style);
        QString name = QString::fromLatin1(file);
        if (style != QLatin1String("Dark"))
            name.replace(QStringLiteral(".png"), QLatin1Char('-') + style.toLower() + QStringLiteral(".png"));
        const QByteArray shot = name.toLatin1();
        const bool applied = ApplyStyleSheetFile(sheet);
        if (prepare) {
            QCoreApplication::processEvents();
            prepare(style);
        }
        RecolourLiveTexts(window);
        saved = applied
                && (dialog ? SaveScreenshotIfAsked(window, dialog, shot.constData())
                           : SaveScreenshotIfAsked(window, shot.constData()))
                && saved;
    }
    qApp->setStyleSheet(before);
    return saved;
}

}  // namespace vantorel::test
