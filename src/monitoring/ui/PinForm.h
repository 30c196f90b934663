#pragma once
#include <QWidget>

namespace vantorel {

// The login window: the program's main form until the main window has been shown.
class TFormLogin : public QWidget {
    Q_OBJECT
public:
    explicit TFormLogin(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};

}  // namespace vantorel
