#pragma once
// The message boxes a window opened, read and closed by a test.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace vantorel::test {

// A test's folder has no style files, so the windows that load their style say so.
inline bool IsStyleFileNote(const QMessageBox *box)
{
    const QString text = box->text();
    return text.startsWith(QStringLiteral("Nie znaleziono pliku stylu")) ||
           text.startsWith(QStringLiteral("Style file not found"));
}

// The message boxes open now, the style file notes left out.
inline QList<QMessageBox *> OpenMessageBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && !IsStyleFileNote(box))
            boxes << box;
    }
    return boxes;
}

// The texts of the message boxes open now, closing them (the style file notes too, unread).
inline QStringList TakeMessages()
{
    QStringList texts;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
            if (!IsStyleFileNote(box)) texts << box->text();
            box->close();
        }
    }
    return texts;
}

}  // namespace vantorel::test
