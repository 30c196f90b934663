#pragma once
// The controller's PIN change over the USB link. Nothing in the program opens this window.
#include "common/BiText.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vantorel {

class TFormChangePIN : public QWidget {
    Q_OBJECT
public:
    explicit TFormChangePIN(QWidget *parent = nullptr);

    QLineEdit *EditOldPin = nullptr;
    QLineEdit *EditNewPin1 = nullptr;
    QLineEdit *EditNewPin2 = nullptr;
    QPushButton *Button1 = nullptr;  // Change
    QPushButton *Button2 = nullptr;  // Abort, no action
    QPushButton *Button3 = nullptr;  // Show, no action

    void Button1Click();

signals:
    // A message was shown for a click (the refusal or the controller's answer).
    void MessageShown(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowMessage(const QString &text, TMessageKind kind);
    bool FChanging = false;
};

}  // namespace vantorel
