/*
 * A label that always reserves room for a set number of text lines. LinesWithin wraps the text
 * and, on the last allowed line, cuts the rest with an ellipsis. Height() turns the line count
 * into a fixed height that all three size hints report. paintEvent draws Shown()'s lines centred
 * in TextBox(). event() shows the whole text as a tool tip only when Shown() reports a cut.
 */
#include "widgets/StatusLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

namespace vantorel {

namespace {

// The lines `text` takes wrapped at `width` in `font`, at most `lines` of them. Line breaks in the
// text start new lines.
TShownLines LinesWithin(const QString &text, const QFont &font, int width, int lines)
{
    TShownLines shown;
    if (text.isEmpty() || lines < 1) return shown;
    QString flowing = text;
    // "\r\n" is replaced before '\n' so that it gives one break and not two; LineSeparator makes
    // QTextLayout break there inside a single paragraph.
    flowing.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The current line is the last allowed one once lines - 1 lines are kept. For example,
        // with lines = 2 and one line already pushed, size() == 1 and the rest goes here.
        if (shown.lines.size() == lines - 1) {
            // The last line takes the rest, cut at its end when the rest goes on past it.
            const QString rest =
                flowing.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' ')).trimmed();
            // elidedText returns the text unchanged when it fits in width, so cut stays false for
            // a rest that fits.
            const QString fitting = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            shown.cut = fitting != rest;
            shown.lines << fitting;
            break;
        }
        // A line ending at a break still holds the separator in its span; it is removed and the
        // spaces at the ends are trimmed.
        shown.lines << flowing.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    return shown;
}

}  // namespace

TStatusLabel::TStatusLabel(const QString &name, const QString &text, int lines, QWidget *parent)
    : QLabel(parent), lines_(lines)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setText(text);
    // As wide as the row leaves it, never wider: the text wraps and is cut instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

int TStatusLabel::Height() const
{
    const QMargins m = contentsMargins();
    // For example, lines_ = 2, lineSpacing 16 and zero margins give 32, whatever the text.
    return lines_ * fontMetrics().lineSpacing() + m.top() + m.bottom() + 2 * margin();
}

QSize TStatusLabel::sizeHint() const
{
    // Twenty average characters wide, but the Ignored horizontal policy lets the row give it any
    // width.
    return {fontMetrics().averageCharWidth() * 20, Height()};
}

QSize TStatusLabel::minimumSizeHint() const
{
    return {0, Height()};
}

int TStatusLabel::heightForWidth(int) const
{
    return Height();
}

QRect TStatusLabel::TextBox() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

TShownLines TStatusLabel::Shown() const
{
    return LinesWithin(text(), font(), TextBox().width(), lines_);
}

void TStatusLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect box = TextBox();
    const QStringList lines = Shown().lines;
    const int step = fontMetrics().lineSpacing();
    const int align = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    // Lines never outnumber lines_, so they fit the box height and the top offset is the spare
    // space halved.
    int y = box.top() + (box.height() - int(lines.size()) * step) / 2;
    for (const QString &line : lines) {
        style()->drawItemText(&painter, QRect(box.left(), y, box.width(), step), int(align), palette(), isEnabled(),
                              line, foregroundRole());
        y += step;
    }
}

bool TStatusLabel::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip) return QLabel::event(event);
    // With no cut, any visible tip is hidden and the event is ignored; true is returned either
    // way, so QLabel's own tool tip handling never runs.
    if (Shown().cut) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           Qt::convertFromPlainText(text(), Qt::WhiteSpaceNormal), this);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

}  // namespace vantorel
