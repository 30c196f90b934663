/*
 * Paints the small live indicators and keeps the display state of labels and controls in Qt
 * dynamic properties. Each setter returns early when the value is unchanged, so repeated live
 * updates cost no repaint or restyle. Opacity is stored per widget, multiplied up the parent chain
 * by PaintOpacity, and applied by TDimmableLabel when its painter is set up.
 */
#include "widgets/LiveIndicators.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace vantorel {

TCircle::TCircle(const QString &objectName, quint32 fill, QWidget *parent) : QWidget(parent), fill_(fill)
{
    setObjectName(objectName);
    setFixedSize(12, 12);
}

void TCircle::SetFill(quint32 argb)
{
    if (argb == fill_) return;
    fill_ = argb;
    update();
}

void TCircle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(QColor::fromRgba(fill_));
    // Inset by one pixel so the 1-px outline stays inside the 12 by 12 area.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

TArcGauge::TArcGauge(const QString &objectName, quint32 colour, QWidget *parent) : QWidget(parent), colour_(colour)
{
    setObjectName(objectName);
    setMinimumSize(100, 100);
}

void TArcGauge::SetEndAngle(double degrees)
{
    if (degrees == endAngle_) return;
    endAngle_ = degrees;
    update();
}

void TArcGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the 8-px pen; e.g. a 100 by 140 widget gives side 88 and a box at (6, 26).
    const int side = std::min(width(), height()) - 12;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // The gauge opens at the bottom: it starts at 225 degrees and runs clockwise.
    QPen pen(QColor(0x5A, 0x5A, 0x5A), 8, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    // Angles are in sixteenths of a degree, so the track ends at -45 degrees, the lower right. The
    // coloured arc uses the same start, capped at 270, so 135 fills half of it.
    p.drawArc(box, 225 * 16, -270 * 16);
    if (endAngle_ <= 0) return;
    pen.setColor(QColor::fromRgba(colour_));
    p.setPen(pen);
    p.drawArc(box, 225 * 16, -int(std::min(endAngle_, 270.0) * 16));
}

TSignalIcon::TSignalIcon(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    setFixedSize(24, 18);
}

void TSignalIcon::SetIcon(int icon)
{
    // Out-of-range values are clamped, so 7 shows all four bars.
    icon = std::clamp(icon, 0, 3);
    if (icon == icon_) return;
    icon_ = icon;
    update();
}

void TSignalIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(Qt::NoPen);
    for (int bar = 0; bar < 4; ++bar) {
        // Bars are 4, 8, 12 and 16 px high, 6 px apart and bottom-aligned; bar <= icon_ lights
        // icon_ + 1 of them.
        const int h = 4 + bar * 4;
        p.setBrush(bar <= icon_ ? QColor(0x42, 0xA5, 0xF5) : QColor(0x77, 0x77, 0x77));
        p.drawRect(bar * 6, height() - h, 4, h);
    }
}

void SetFontColour(QLabel *label, quint32 argb)
{
    if (!label) return;
    const QVariant old = label->property("fontColour");
    // An unset property never matches, so the first call always styles the label.
    if (old.isValid() && old.toUInt() == argb) return;
    label->setProperty("fontColour", argb);
    const QColor c = QColor::fromRgba(argb);
    // A style sheet shows the colour through a rule on textColour, adjusted where the colour would be
    // unreadable on its panels; without a sheet the colour is shown as it is.
    label->setProperty("textColour", c.name());
    if (qApp->styleSheet().isEmpty()) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
    } else {
        label->setStyleSheet(QString());
        // Repolishing makes the sheet match its textColour property selector again; setting the
        // property alone does not restyle the label.
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

quint32 FontColour(const QLabel *label)
{
    return label ? label->property("fontColour").toUInt() : 0;
}

void SetOpacity(QWidget *control, double opacity)
{
    // An unset opacity reads as 1.0, so setting 1.0 on a fresh control stores nothing.
    if (!control || Opacity(control) == opacity) return;
    control->setProperty("opacity", opacity);
    control->update();
}

double Opacity(const QWidget *control)
{
    const QVariant v = control ? control->property("opacity") : QVariant();
    return v.isValid() ? v.toDouble() : 1.0;
}

double PaintOpacity(const QWidget *control)
{
    double opacity = 1.0;
    // Multiplies up to the window; e.g. 0.5 on a label inside a 0.4 card paints at 0.2.
    for (const QWidget *w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) opacity *= Opacity(w);
    return opacity;
}

void TDimmableLabel::initPainter(QPainter *painter) const
{
    QLabel::initPainter(painter);
    // Set after the base setup so all of QLabel's drawing uses it.
    painter->setOpacity(PaintOpacity(this));
}

}  // namespace vantorel
