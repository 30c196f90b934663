#pragma once
#include <QWidget>

namespace vantorel {

class TFormChartEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFormChartEdit(QWidget *parent = nullptr);
};

}  // namespace vantorel
