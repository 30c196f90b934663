#pragma once
// Pixels put straight onto the screen for a small area that changes many times a second (an
// animation), without Qt's repaint of the window: on an X display Qt's paint of any part of a
// window waits for the display server to answer a round trip first (its shared paint buffer must
// not be written while the server still reads the last picture from it), and walks the window's
// widgets and regions for every frame. Here a frame is one request of the pixels to the display
// server, answered by nothing. Where that cannot be done (another platform, a scaled screen, a
// window not shown), the caller paints through Qt as always.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace vantorel {

class TDirectPixels : public QObject {
public:
    // Puts pixels on `widget`'s part of its window. Qt's own paints of the widget stay as they are:
    // they must show what the pixels put last show, so the window's paint buffer, which does not
    // hold those, is only shown again (when the window is uncovered) after the widget is repainted.
    explicit TDirectPixels(QWidget *widget);
    ~TDirectPixels() override;

    // Whether pixels can be put on the screen now.
    bool Ready();
    // Puts `rect` of `image` (one device pixel per widget pixel, opaque) at the same place of the
    // widget, cut to the part of the widget its window shows. Call Ready() first.
    void Put(const QImage &image, const QRect &rect);
    // Sends what was put.
    void Flush();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TDisplay;
    // The window's drawable and its pixel format are learnt once per window.
    bool Attach();
    void Detach();

    QPointer<QWidget> widget_;
    TDisplay *display_ = nullptr;
    QPointer<QObject> watchedWindow_;
    quintptr drawable_ = 0;
    bool usable_ = false;  // the drawable's pixels are 32-bit words in this machine's byte order
    QByteArray rows_;      // a rect's rows, packed as the request carries them
};

}  // namespace vantorel
