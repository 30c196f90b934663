#pragma once
#include <QWidget>

namespace vantorel {

class TFormRegistering : public QWidget {
    Q_OBJECT
public:
    explicit TFormRegistering(QWidget *parent = nullptr);
};

}  // namespace vantorel
