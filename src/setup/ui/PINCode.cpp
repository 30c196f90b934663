/*
 * Lets the user change the controller's PIN over the USB link. Change checks the three entries
 * with CheckPinChange, then submits ChangePin to the host's device thread and shows the reply in a
 * message box. FChanging and the disabled button keep a second request from starting before the
 * reply arrives. Only Button1 is connected to an action.
 */
#include "setup/ui/PINCode.h"

#include "monitoring/UsbLink.h"
#include "platform/DeviceThread.h"
#include "setup/PINCode.h"
#include "setup/SetupHost.h"
#include "widgets/Styles.h"
#include "widgets/WindowSetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantorel {

TFormChangePIN::TFormChangePIN(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormChangePIN"), QStringLiteral("Change PIN"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NewLabel(QStringLiteral("Label1"), QStringLiteral("Change Device PIN "), this));
    auto *grid = new QGridLayout;
    // Each row binds a member pointer to its object name and caption, so the loop creates every
    // edit and its label (Label2 to Label4) in one place.
    const std::array<std::tuple<QLineEdit **, const char *, const char *>, 3> rows{{
        {&EditOldPin, "EditOldPin", "Old PIN"},
        {&EditNewPin1, "EditNewPin1", "New PIN"},
        {&EditNewPin2, "EditNewPin2", "New PIN"},
    }};
    for (int i = 0; i < 3; ++i) {
        const auto &[edit, name, caption] = rows[i];
        grid->addWidget(NewLabel(QStringLiteral("Label%1").arg(i + 2), QLatin1String(caption), this), i, 0);
        *edit = new QLineEdit(QStringLiteral("0000"), this);
        (*edit)->setObjectName(QLatin1String(name));
        (*edit)->setMaxLength(4);
        (*edit)->setEchoMode(QLineEdit::Password);
        grid->addWidget(*edit, i, 1);
    }
    // Placed in the third column of the first "New PIN" row.
    grid->addWidget(NewLabel(QStringLiteral("Label5"), QStringLiteral("4 Digits"), this), 1, 2);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Change"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Abort"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Show"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton *b : {Button1, Button2, Button3}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TFormChangePIN::Button1Click);
}

void TFormChangePIN::ShowMessage(const QString &text, TMessageKind kind)
{
    OpenMessageBox(this, kind, windowTitle(), text);
    // Emitted with the same text for every message, whether a refusal or the controller's reply.
    emit MessageShown(text);
}

void TFormChangePIN::Button1Click()
{
    if (FChanging) return;
    const QString oldPin = EditOldPin->text(), newPin1 = EditNewPin1->text(), newPin2 = EditNewPin2->text();
    // An empty refusal means the entries passed; otherwise the refusal is shown and nothing is
    // sent.
    const QString refusal = CheckPinChange(oldPin, newPin1, newPin2);
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, TMessageKind::Warning);
        return;
    }
    ISetupHost *host = ISetupHost::Current();
    // Without a host or a USB connection the click does nothing and shows no message.
    if (!host || !host->Usb().USB_Connected()) return;
    FChanging = true;
    Button1->setEnabled(false);
    UsbLinkCore *core = &host->Usb().Core();
    // The device thread runs one exchange at a time, so the port timer's tick never overlaps it.
    host->Device().Submit<TPinReply>(
        [core, oldPin, newPin1, newPin2] {
            // The PINs are captured by value because the task runs on the device thread. The port
            // is read there at run time, and a missing port answers NoAnswer.
            ISerialPort *port = core->Port();
            if (!port) return TPinReply::NoAnswer;
            return ChangePin(*port, oldPin, newPin1, newPin2);
        },
        this, [this](TPinReply reply) {
            // Any reply clears the guard and re-enables Change; only Changed is shown as
            // information, every other reply as a warning.
            FChanging = false;
            Button1->setEnabled(true);
            ShowMessage(PinReplyMessage(reply),
                        reply == TPinReply::Changed ? TMessageKind::Information : TMessageKind::Warning);
        });
}

void TFormChangePIN::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (ISetupHost *host = ISetupHost::Current()) LoadLoginStyle(DefaultStylesFolder(), host->StyleName());
}

}  // namespace vantorel
