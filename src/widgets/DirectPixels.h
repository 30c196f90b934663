#pragma once
// Pixels put straight onto the screen for a small area that changes many times a second (an
// animation), without Qt's repaint of the window: on an X display Qt's paint of any part of a
// window waits for the display server to answer a round trip first (its shared paint buffer must
// not be written while the server still reads the last picture from it), and walks the window's
// widgets and regions for every frame. Here a frame is one request of the pixels to the display
// server, answered by nothing, or, for pixels shown before and kept there, a copy the server makes
// itself. Where that cannot be done (another platform, a window not shown), the caller paints
// through Qt as always.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <vector>

class QWidget;

namespace vantorel {

// Where a widget's pixels lie on its window's device pixels, as Qt paints them at the window's ratio
// of device pixels to units: the widget's top left at its place in the window times the ratio,
// rounded, and a rectangle of the window as the device pixels between its corners times the ratio,
// each rounded. At a ratio that is not whole, a widget's units do not fall on whole device pixels
// alike wherever it is placed, so what is composed for one place holds for that place only.
struct TDevicePlace {
    QPoint origin;     // the widget's top left in its window, in units
    qreal ratio = 1;   // device pixels a unit
    // The widget's top left in device pixels of its window.
    QPoint DeviceOrigin() const;
    // The device pixels Qt paints for a rectangle of the widget, in device pixels from its top left.
    QRect ToDevice(const QRect &rect) const;
    QRegion ToDevice(const QRegion &region) const;
    // Places where the widget's pixels are composed alike (the same ratio and the same part of a
    // device pixel left over at the widget's top left).
    bool ComposesAlike(const TDevicePlace &other) const;
};
// The widget's place in its window (the one that holds its pixels) at that window's ratio.
TDevicePlace DevicePlace(const QWidget *widget);

class TDirectPixels : public QObject {
public:
    // Puts pixels on `widget`'s part of its window. Qt's own paints of the widget stay as they are:
    // they must show what the pixels put last show, so the window's paint buffer, which does not
    // hold those, is only shown again (when the window is uncovered) after the widget is repainted.
    explicit TDirectPixels(QWidget *widget);
    ~TDirectPixels() override;

    // Whether pixels can be put on the screen now.
    bool Ready();
    // The widget's place in its window as Ready() found it.
    const TDevicePlace &Place() const { return place_; }
    // Puts `rect` of `image` (the widget's device pixels, opaque, as Place() gives them) at the
    // same device pixels of the widget, cut to the part of the widget its window shows. Call Ready()
    // first.
    void Put(const QImage &image, const QRect &rect);
    // Sends what was put.
    void Flush();

    // Pictures kept on the display server for this window, shown again by a copy there rather than
    // by their pixels sent every time. A store is gone when the widget's window changes
    // (Generation() then changes) and with this object.
    // A store of `size`, or 0 where none can be made. Call Ready() first.
    quint32 NewStore(const QSize &size);
    void DropStore(quint32 store);
    // Puts `rect` of `image` (as Put takes it) into `store` with its top left at `at`.
    void PutInStore(quint32 store, const QImage &image, const QRect &rect, const QPoint &at);
    // Shows `rect` of `store` with its top left at `to` in the widget's device pixels, cut to the
    // part of the widget its window shows. Call Ready() first.
    void ShowFromStore(quint32 store, const QRect &rect, const QPoint &to);
    int Generation() const { return generation_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TDisplay;
    // The window's drawable and its pixel format are learnt once per window.
    bool Attach();
    void Detach();
    void SendPixels(quint32 drawable, const QImage &image, const QRect &rect, const QPoint &at);

    QPointer<QWidget> widget_;
    TDisplay *display_ = nullptr;
    QPointer<QObject> watchedWindow_;
    quintptr drawable_ = 0;
    bool usable_ = false;  // the drawable's pixels are 32-bit words in this machine's byte order
    QByteArray rows_;      // a rect's rows, packed as the request carries them
    QRect shown_;          // the device pixels of the widget its window shows, as Ready() found them
    TDevicePlace place_;   // as Ready() found it
    std::vector<quint32> stores_;
    int generation_ = 0;
};

}  // namespace vantorel
