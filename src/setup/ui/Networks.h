#pragma once
#include <QWidget>

namespace vantorel {

class TFormNetworks : public QWidget {
    Q_OBJECT
public:
    explicit TFormNetworks(QWidget *parent = nullptr);
};

}  // namespace vantorel
