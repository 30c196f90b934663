/*
 * Builds the three clickable account cards of the data tab and the status line under them, and
 * applies the looks and texts the window hands in. Each card is a styled frame whose labels let
 * clicks through to it. At full opacity a card paints as a plain frame; dimmed, it paints a cached
 * picture of its background and border at its opacity. That picture is dropped on resize and on
 * style, enabled or palette changes, so the next dimmed paint builds it again. ShowLook and
 * ShowConnectionStatus replace a style sheet only when its text changed, and always set the colour
 * property.
 */
#include "monitoring/ui/AccountCards.h"

#include "widgets/LiveIndicators.h"
#include "widgets/WindowSetup.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace vantorel {

namespace {

QString Argb(quint32 argb)
{
    // Qt's HexArgb form puts alpha first: 0xFFFF0000 gives "#ffff0000".
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

QLabel *NewCardLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new TDimmableLabel(text, parent);
    label->setObjectName(name);
    // Clicks on the texts belong to the card beneath them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

void TAccountCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The base handler runs first. Only a left-button release inside the card while it is enabled
    // counts, so pressing, dragging off and releasing outside emits nothing.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

bool TAccountCard::Dimmed() const
{
    // Any opacity below 1.0 counts as dimmed; at exactly 1.0 the card paints as an ordinary frame.
    return PaintOpacity(this) < 1.0;
}

bool TAccountCard::event(QEvent *event)
{
    // Dimmed, the face is painted from its picture only: the window does not paint the style's
    // background first.
    if (event->type() == QEvent::DynamicPropertyChange)
        setAttribute(Qt::WA_NoSystemBackground, Dimmed());
    return QFrame::event(event);
}

void TAccountCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::PaletteChange)
        face_ = QPixmap();
    QFrame::changeEvent(event);
}

void TAccountCard::resizeEvent(QResizeEvent *event)
{
    // The picture is sized for the card, so any resize makes it stale.
    face_ = QPixmap();
    QFrame::resizeEvent(event);
}

void TAccountCard::paintEvent(QPaintEvent *event)
{
    if (!Dimmed()) {
        QFrame::paintEvent(event);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Also rebuilt when the screen's pixel ratio changed: at ratio 2.0 the 100x53 card gets a
    // 200x106 pixmap.
    if (face_.isNull() || face_.devicePixelRatio() != ratio) {
        face_ = QPixmap(size() * ratio);
        face_.setDevicePixelRatio(ratio);
        // Transparent first, so the corners outside the rounded border stay see-through when it is
        // laid over the page.
        face_.fill(Qt::transparent);
        // What the window and the frame paint for the card at full opacity.
        QPainter painter(&face_);
        QStyleOption background;
        background.initFrom(this);
        // The style's widget background comes first and the frame with its border on top of it, as
        // a normal paint would draw them.
        style()->drawPrimitive(QStyle::PE_Widget, &background, &painter, this);
        QStyleOptionFrame frame;
        initStyleOption(&frame);
        style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);
    }
    QPainter painter(this);
    // The whole face is blended once at the card's opacity, so joints where border pieces overlap
    // get no darker than the rest.
    painter.setOpacity(PaintOpacity(this));
    painter.drawPixmap(0, 0, face_);
}

TAccountCards::TAccountCards(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountCards"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *row = new QHBoxLayout;
    // The name labels keep these object names while the other controls are numbered by card.
    static constexpr const char *kNames[3] = {"LabelVTRN1", "Label17", "Label85"};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        auto *card = new TAccountCard(this);
        card->setObjectName(QStringLiteral("RectangleVTR") + n);
        // 33 for the name row plus 20 for the values row, 53 in all.
        card->setFixedSize(100, 33 + 20);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(4, 1, 4, 1);
        cardLayout->setSpacing(0);
        // Name texts run "Vantorel-1" to "Vantorel-3".
        NameLabel[i] = NewCardLabel(card, QLatin1String(kNames[i]), QStringLiteral("Vantorel-") + n);
        auto *values = new QHBoxLayout;
        SocLabel[i] = NewCardLabel(card, QStringLiteral("LabelVTR%1SOC").arg(n), QStringLiteral("0%"));
        PowLabel[i] = NewCardLabel(card, QStringLiteral("LabelVTR%1Pow").arg(n), QStringLiteral("0 W"));
        values->addWidget(SocLabel[i]);
        values->addWidget(PowLabel[i]);
        cardLayout->addWidget(NameLabel[i]);
        cardLayout->addLayout(values);
        // The card's index 0..2 leaves as account 1..3.
        connect(card, &TAccountCard::clicked, this, [this, i] { emit CardClicked(i + 1); });
        RectangleVTR[i] = card;
        // Each card starts with the default look, which also builds its first style sheet.
        ShowLook(i + 1, TCardLook{});
        row->addWidget(card);
    }
    row->addStretch(1);
    column->addLayout(row);

    auto *status = new QHBoxLayout;
    RectCon = new QFrame(this);
    RectCon->setObjectName(QStringLiteral("RectCon"));
    RectCon->setFixedSize(12, 12);
    // The status texts also let clicks through, though they sit on this widget and not on a card.
    LabelIsConnected = NewCardLabel(this, QStringLiteral("LabelIsConnected"), QStringLiteral("Rozlaczono"));
    LabelLTime = NewCardLabel(this, QStringLiteral("LabelLTime"), QString());
    status->addWidget(RectCon);
    status->addWidget(LabelIsConnected);
    status->addWidget(LabelLTime, 1);
    column->addLayout(status);
    // Starts red with "Rozlaczono" and no last-data time, as before any connection.
    ShowConnectionStatus({0xFFFF0000, QStringLiteral("Rozlaczono"), QString()});
}

void TAccountCards::ShowTexts(int card, const TCardTexts &texts)
{
    // Cards outside 1..3 are ignored.
    if (card < 1 || card > 3) return;
    SocLabel[card - 1]->setText(texts.soc);
    PowLabel[card - 1]->setText(texts.power);
}

void TAccountCards::ShowLook(int card, const TCardLook &look)
{
    if (card < 1 || card > 3) return;
    TAccountCard *c = RectangleVTR[card - 1];
    // A new sheet restyles the card and its texts: only when the look changed.
    const QString sheet = QStringLiteral("#%1 { border: %2px solid %3; border-radius: 8px; }")
                              .arg(c->objectName())
                              .arg(look.thickness)
                              .arg(Argb(look.stroke));
    // Compared as text: an equal sheet would still restyle the card and its labels and drop its
    // cached face.
    if (c->styleSheet() != sheet) c->setStyleSheet(sheet);
    // Set every time, even when the sheet is equal.
    c->setProperty("strokeColor", look.stroke);
    SetOpacity(c, look.opacity);
}

void TAccountCards::ShowConnectionStatus(const TConnectionStatusLook &look)
{
    const QString sheet = QStringLiteral("#RectCon { background: %1; border-radius: 4px; }").arg(Argb(look.fill));
    // As for the cards, the sheet is replaced only when its text changed.
    if (RectCon->styleSheet() != sheet) RectCon->setStyleSheet(sheet);
    RectCon->setProperty("fillColor", look.fill);
    LabelIsConnected->setText(look.state);
    LabelLTime->setText(look.lastData);
}

}  // namespace vantorel
