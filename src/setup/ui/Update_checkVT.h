#pragma once
#include <QWidget>

namespace vantorel {

class TFormUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TFormUpdate(QWidget *parent = nullptr);
};

}  // namespace vantorel
