#pragma once
// The small window that takes a new value for one bar of the daily or monthly chart. It shows
// without modality; the charts tab decides what "OK" does with the text.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantorel {

class TFormChartEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFormChartEdit(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *Button1 = nullptr;  // OK
    QPushButton *Button2 = nullptr;  // Cancel

signals:
    // "OK" with the typed text; the window stays open until the value is taken.
    void ValueEntered(const QString &text);
};

}  // namespace vantorel
