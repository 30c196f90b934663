#pragma once
#include <QWidget>

namespace vantorel {

// The login window: the program's main form until the main window has been shown.
class TFormLogin : public QWidget {
    Q_OBJECT
public:
    explicit TFormLogin(QWidget *parent = nullptr);

    // The stored style, read when the window is created ("EStyle", "EStyle_Name").
    int combstyl = 1;
    QString stylenam;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
};

}  // namespace vantorel
