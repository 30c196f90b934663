/*
 * Two small widgets that paint themselves, a filled and outlined rectangle and a centred code
 * label; each repaints only when one of its colours actually changes.
 */
#include "charts/ui/PlanCodeCell.h"

#include <QPainter>

namespace vantorel {

TPlanMarker::TPlanMarker(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
}

void TPlanMarker::SetColours(quint32 fill, quint32 outline)
{
    // Unchanged colours return early, so repeated loads of the same plan cause no repaint.
    if (fill == fill_ && outline == outline_) return;
    fill_ = fill;
    outline_ = outline;
    update();
}

void TPlanMarker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(fill_));
    p.setPen(QColor::fromRgba(outline_));
    // The rectangle is shrunk by one pixel on the right and bottom so the one-pixel outline stays
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TPlanCodeLabel::TPlanCodeLabel(const QString &objectName, QWidget *parent) : QLabel(parent)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
}

void TPlanCodeLabel::ShowCode(const QString &text, quint32 colour)
{
    // setText runs only when the text differs, and a change of colour alone triggers update().
    if (text != this->text()) setText(text);
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void TPlanCodeLabel::paintEvent(QPaintEvent *)
{
    // The code's own colour, whatever the style sheet gives labels.
    QPainter p(this);
    p.setFont(font());
    p.setPen(QColor::fromRgba(colour_));
    // Uses the label's own alignment inside its contents rectangle, so margins set on the label
    // still apply.
    p.drawText(contentsRect(), int(alignment()), text());
}

}  // namespace vantorel
