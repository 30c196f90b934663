#pragma once
#include <QWidget>

namespace vantorel {

class TFormWizzard : public QWidget {
    Q_OBJECT
public:
    explicit TFormWizzard(QWidget *parent = nullptr);
};

}  // namespace vantorel
