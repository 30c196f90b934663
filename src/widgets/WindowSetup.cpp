#include "widgets/WindowSetup.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace vantorel {

void SetupWindow(QWidget *window, const QString &objectName, const QString &caption)
{
    window->setObjectName(objectName);
    window->setWindowTitle(caption);
}

QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QMessageBox *OpenMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

QBoxLayout *PageLayout(QWidget *page)
{
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout())) return box;
    // The page itself keeps its margins; the tab adds none, so a narrow window loses no width.
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

QScrollArea *NewPageScroll(QWidget *page, const QString &objectName, Qt::ScrollBarPolicy sideways)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = NewScrollArea(page, objectName, sideways);
    outer->addWidget(scroll);
    return scroll;
}

QScrollArea *NewScrollArea(QWidget *parent, const QString &objectName, Qt::ScrollBarPolicy sideways)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(sideways);
    return scroll;
}

}  // namespace vantorel
