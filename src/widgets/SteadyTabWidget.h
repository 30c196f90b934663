#pragma once
// A tab widget that paints itself again after a layout request only when its tab bar, page stack
// or corner widgets move. Qt's tab widget repaints itself and every page under it on each layout
// request, and any size hint that changes on the shown page (a label's new text) sends one up.
// It also tells which page comes before Qt shows it, whatever changes the tab (a click, a key,
// the wheel, the program).
#include <QTabWidget>

namespace vantorel {

class TSteadyTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit TSteadyTabWidget(QWidget *parent = nullptr);

signals:
    // The tab at `index` becomes the current one; its page is not shown yet, the page of the tab
    // before still is.
    void PageComing(int index);

protected:
    bool event(QEvent *event) override;

private:
    // Where Qt's layout would put the parts is where they are.
    bool PartsInPlace() const;

    QWidget *stack_ = nullptr;
};

}  // namespace vantorel
