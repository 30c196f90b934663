#pragma once
// The message boxes a window opened, read and closed by a test.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace vantorel::test {

// The texts of the message boxes open now, closing them. A test's folder has no style files,
// so the windows that load their style say so; those notes are left out.
inline QStringList TakeMessages()
{
    QStringList texts;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
            const QString text = box->text();
            if (!text.startsWith(QStringLiteral("Nie znaleziono pliku stylu")) &&
                !text.startsWith(QStringLiteral("Style file not found")))
                texts << text;
            box->close();
        }
    }
    return texts;
}

}  // namespace vantorel::test
