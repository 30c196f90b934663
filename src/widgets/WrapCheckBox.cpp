/*
 * Sizes and paints a check box whose caption wraps. The style measures the indicator and spacing
 * around a caption area, and the font metrics give the caption's wrapped height. The paint lets
 * the style draw the box without its text, then draws the caption into the contents rectangle with
 * the same flags used for measuring.
 */
#include "widgets/WrapCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace vantorel {

TWrapCheckBox::TWrapCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::CheckBox);
    // Layouts ask heightForWidth only of a widget whose policy says it has one; without this, the
    // wrapped lines get no height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TWrapCheckBox::BoxAround(const QSize &caption) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, caption, this);
}

int TWrapCheckBox::CaptionFlags() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // Measuring and drawing share these flags, so the measured height matches what is drawn.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    return flags;
}

QSize TWrapCheckBox::minimumSizeHint() const
{
    // As narrow as the caption's longest word allows.
    int widest = 0;
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().size(Qt::TextShowMnemonic, word).width());
    return BoxAround(QSize(widest, fontMetrics().height()));
}

int TWrapCheckBox::heightForWidth(int width) const
{
    // The width of the box around an empty caption is the decoration. For example, 20 px of
    // decoration in 200 px leaves 180 px for the caption; max keeps the caption width at least 1.
    const int decoration = BoxAround(QSize(0, 0)).width();
    const int captionWidth = std::max(1, width - decoration);
    const QRect caption = fontMetrics().boundingRect(QRect(0, 0, captionWidth, QWIDGETSIZE_MAX), CaptionFlags(), text());
    return BoxAround(QSize(captionWidth, caption.height())).height();
}

void TWrapCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect captionRect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const QString caption = option.text;
    // The style draws the indicator and its focus frame; the caption is drawn here, wrapped.
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    style()->drawItemText(&painter, captionRect, CaptionFlags(), option.palette, isEnabled(), caption,
                          QPalette::WindowText);
}

bool TWrapCheckBox::hitButton(const QPoint &pos) const
{
    // Wrapped lines below the indicator toggle it too.
    return rect().contains(pos);
}

}  // namespace vantorel
