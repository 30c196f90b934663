#include "charts/ui/ChartEdit.h"

#include "widgets/WindowSetup.h"

namespace vantorel {

TFormChartEdit::TFormChartEdit(QWidget *parent) : QWidget(parent)
{
    SetupWindow(this, QStringLiteral("FormChartEdit"), QStringLiteral("ChartEdit"));
}

}  // namespace vantorel
