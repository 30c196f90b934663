#pragma once
// One hour's cell of a plan card's code rows: the rectangle (marker) and the code label on it.
// Both paint themselves from their own colours, so a load that changes a cell costs a repaint
// of that cell, and one that changes nothing costs nothing.
#include <QLabel>
#include <QWidget>

namespace vantorel {

class TPlanMarker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(uint fill READ Fill)
    Q_PROPERTY(uint outline READ Outline)
public:
    TPlanMarker(const QString &objectName, QWidget *parent);
    // ARGB colours.
    uint Fill() const { return fill_; }
    uint Outline() const { return outline_; }
    void SetColours(quint32 fill, quint32 outline);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 fill_ = 0;
    quint32 outline_ = 0;
};

class TPlanCodeLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(uint textColour READ TextColour)
public:
    TPlanCodeLabel(const QString &objectName, QWidget *parent);
    uint TextColour() const { return colour_; }
    // The code's letters in their colour (ARGB).
    void ShowCode(const QString &text, quint32 colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 colour_ = 0;
};

}  // namespace vantorel
