#pragma once
// The pictures of the power-flow diagram: drawings of our own, kept as SVG in the program's
// resources. Each is rendered once into a pixmap for its size and screen; the flow lines in
// front of them move 25 times a second over a backdrop composed with the pictures once.
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace vantorel {

inline constexpr char FlowPictureSolarPanel[] = ":/pictures/SolarPanel.svg";
inline constexpr char FlowPictureInverter[] = ":/pictures/Inverter.svg";
inline constexpr char FlowPictureHouse[] = ":/pictures/House.svg";
inline constexpr char FlowPictureBattery[] = ":/pictures/Battery.svg";

// The grid picture of an item of the main window's image list: item 6 is "GridDark" (drawn for
// light panels), any other the light "GridWhite".
QString GridPicture(int imageListItem);

class TFlowPicture : public QWidget {
    Q_OBJECT
public:
    TFlowPicture(const QString &objectName, const QString &image, const QRect &geometry, QWidget *parent);

    // Shows another drawing; it is rendered at the next paint.
    void SetImage(const QString &image);
    const QString &Image() const { return image_; }
    // The drawing as rendered for the last paint; null before it.
    const QPixmap &Pixmap() const { return pixmap_; }
    // Renders the drawing for the screen it is to be shown on, unless it is already, so that
    // its first paint only copies it.
    void Prepare();

signals:
    // Another drawing, opacity or visibility: what shows it composed must compose it again.
    void DrawingChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Paints at its opacity (SetOpacity): the grid's picture is dimmed while it has no voltage.
    void initPainter(QPainter *painter) const override;

private:
    void Render(qreal pixelRatio);

    QString image_;
    QPixmap pixmap_;
};

}  // namespace vantorel
