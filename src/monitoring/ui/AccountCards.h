#pragma once
// The three account cards of the data tab with the connection status line of the current
// account. The window decides what they show; the cards only apply it.
#include "monitoring/AccountCardRules.h"

#include <QFrame>
#include <array>

class QLabel;

namespace vantorel {

// A rounded card that reports a click when it is enabled.
class TAccountCard : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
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
