#pragma once
// A check box whose caption wraps onto more lines when its column is narrow. A plain check box
// keeps its caption on one line, so one long caption sets the width of the whole page. The
// caption stays the check box's own text: lookups by object name and the language switch reach
// it as they reach any check box, and a click anywhere on it toggles it.
#include <QCheckBox>

namespace vantorel {

class TWrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TWrapCheckBox(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    // The box's size around a caption area of `caption`.
    QSize BoxAround(const QSize &caption) const;
    int CaptionFlags() const;
};

}  // namespace vantorel
