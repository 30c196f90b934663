#pragma once
// Small display controls of the live pages: a filled circle (balancing marks, relay outputs),
// a 270-degree arc gauge, the Wi-Fi signal icon, a label that can be dimmed, and helpers that
// change a label's colour or a control's opacity only when the value changes.
#include <QLabel>
#include <QWidget>
#include <cstdint>

namespace vantorel {

class TCircle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint32 fill READ Fill WRITE SetFill)
public:
    TCircle(const QString &objectName, quint32 fill, QWidget *parent);
    quint32 Fill() const { return fill_; }
    void SetFill(quint32 argb);
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 fill_;
};

class TArcGauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double endAngle READ EndAngle WRITE SetEndAngle)
public:
    TArcGauge(const QString &objectName, quint32 colour, QWidget *parent);
    double EndAngle() const { return endAngle_; }
    void SetEndAngle(double degrees);
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 colour_;
    double endAngle_ = 0;
};

// Four bars; icon 0..3 lights that many plus one, the strongest being 3.
class TSignalIcon : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int icon READ Icon WRITE SetIcon)
public:
    TSignalIcon(const QString &objectName, QWidget *parent);
    int Icon() const { return icon_; }
    void SetIcon(int icon);
    QSize sizeHint() const override { return {24, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int icon_ = 0;
};

// The label's text colour (ARGB), kept in the property "fontColour". Under a style sheet it is
// shown through the sheet's rule for its "textColour" ("#rrggbb"), which may lighten or darken
// it for that style's panels; without a sheet it is shown as given.
void SetFontColour(QLabel *label, quint32 argb);
quint32 FontColour(const QLabel *label);
// 1.0 draws the control normally; kept in the property "opacity". A dimmed control paints
// itself at its opacity, without a picture of it drawn first and laid over the page on every
// paint: only controls that paint at their PaintOpacity can be dimmed (TDimmableLabel and the
// live pages' own pictures and cards), and so are the controls they hold.
void SetOpacity(QWidget *control, double opacity);
double Opacity(const QWidget *control);
// The opacity a control paints at: its own and that of every control that holds it.
double PaintOpacity(const QWidget *control);

// A label that paints at its PaintOpacity.
class TDimmableLabel : public QLabel {
    Q_OBJECT
public:
    // As every label of the program: its text is shown as it is, never as markup.
    TDimmableLabel(const QString &text, QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
    }

protected:
    void initPainter(QPainter *painter) const override;
};

}  // namespace vantorel
