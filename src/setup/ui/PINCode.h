#pragma once
#include <QWidget>

namespace vantorel {

class TFormChangePIN : public QWidget {
    Q_OBJECT
public:
    explicit TFormChangePIN(QWidget *parent = nullptr);
};

}  // namespace vantorel
