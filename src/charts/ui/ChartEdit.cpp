/*
 * Builds a small input window with a prompt, a line edit and OK and Cancel buttons. OK or Enter
 * emits ValueEntered with the edit's text and leaves the window open; Cancel only closes it.
 */
#include "charts/ui/ChartEdit.h"

#include "widgets/WindowSetup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantorel {

TFormChartEdit::TFormChartEdit(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormChartEdit"), QStringLiteral("New Chart Value"));
    auto *layout = new QVBoxLayout(this);
    Label1 = NewLabel(QStringLiteral("Label1"), QStringLiteral("Enter New Chart Value"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, OK is the one that Enter triggers in a dialog.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { emit ValueEntered(Edit1->text()); });
    // Enter in the edit emits the same signal as OK.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { emit ValueEntered(Edit1->text()); });
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
}

}  // namespace vantorel
