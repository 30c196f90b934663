#pragma once
// The three account cards of the data tab with the connection status line of the current
// account. The window decides what they show; the cards only apply it.
#include "monitoring/AccountCardRules.h"

#include <QFrame>
#include <QPixmap>
#include <array>

class QLabel;

namespace vantorel {

// A rounded card that reports a click when it is enabled. A card that is not the current one is
// dimmed (SetOpacity) as it paints, without a picture of it and its texts made on every paint:
// its face (background and border, as the style draws them) is drawn whole once for its look
// and laid over the page at its opacity, since the style's border pieces overlap where they
// meet and dimmed one by one would darken the joints; its texts paint at its opacity.
class TAccountCard : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool Dimmed() const;
    QPixmap face_;  // for the current look and size; null: none yet
};

class TAccountCards : public QWidget {
    Q_OBJECT
public:
    explicit TAccountCards(QWidget *parent = nullptr);

    std::array<TAccountCard *, 3> RectangleVTR{};
    std::array<QLabel *, 3> NameLabel{};  // LabelVTRN1, Label17, Label85
    std::array<QLabel *, 3> SocLabel{};   // LabelVTR1SOC..
    std::array<QLabel *, 3> PowLabel{};   // LabelVTR1Pow..
    QFrame *RectCon = nullptr;
    QLabel *LabelIsConnected = nullptr;
    QLabel *LabelLTime = nullptr;

    // Card n (1..3).
    void ShowTexts(int card, const TCardTexts &texts);
    void ShowLook(int card, const TCardLook &look);
    void ShowConnectionStatus(const TConnectionStatusLook &look);

signals:
    void CardClicked(int account);
};

}  // namespace vantorel
