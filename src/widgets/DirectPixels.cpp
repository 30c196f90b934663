#include "widgets/DirectPixels.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace vantorel {

struct TDirectPixels::TDisplay {
    xcb_connection_t *connection = nullptr;
    xcb_gcontext_t gc = 0;
    quint8 depth = 0;
};

namespace {

xcb_connection_t *X11Connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether pixels of a drawable of this depth are 32-bit words, 0xAARRGGBB in this machine's byte
// order, as an opaque QImage::Format_RGB32 keeps them.
bool WordsAsQtKeepsThem(xcb_connection_t *c, quint8 depth)
{
    if (depth != 24 && depth != 32) return false;
    const xcb_setup_t *setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) return false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    }
    return false;
}

}  // namespace

QPoint TDevicePlace::DeviceOrigin() const
{
    return QPoint(qRound(origin.x() * ratio), qRound(origin.y() * ratio));
}

QRect TDevicePlace::ToDevice(const QRect &rect) const
{
    // As Qt maps a widget's paint region onto the window's device pixels: each corner rounded.
    const QRect w = rect.translated(origin);
    const QPoint from(qRound(w.x() * ratio), qRound(w.y() * ratio));
    const QPoint to(qRound((w.x() + w.width()) * ratio), qRound((w.y() + w.height()) * ratio));
    return QRect(from, QSize(to.x() - from.x(), to.y() - from.y())).translated(-DeviceOrigin());
}

QRegion TDevicePlace::ToDevice(const QRegion &region) const
{
    if (ratio == 1.0) return region;
    QRegion device;
    for (const QRect &r : region) device += ToDevice(r);
    return device;
}

bool TDevicePlace::ComposesAlike(const TDevicePlace &other) const
{
    const auto leftOver = [](const TDevicePlace &p) { return QPointF(p.origin) * p.ratio - QPointF(p.DeviceOrigin()); };
    return ratio == other.ratio && leftOver(*this) == leftOver(other);
}

TDevicePlace DevicePlace(const QWidget *widget)
{
    const QWidget *native = widget->nativeParentWidget();
    if (!native) native = widget->window();
    const QWindow *window = native->windowHandle();
    // The window's own ratio: the widget's would look its screen up through every holder.
    return {widget->mapTo(native, QPoint()), window ? window->devicePixelRatio() : widget->devicePixelRatioF()};
}

TDirectPixels::TDirectPixels(QWidget *widget) : QObject(widget), widget_(widget) {}

TDirectPixels::~TDirectPixels()
{
    Detach();
}

void TDirectPixels::Detach()
{
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = nullptr;
    // The connection is Qt's: only while it is still the one the GC and the stores were made on.
    if (display_ && X11Connection() == display_->connection) {
        for (quint32 store : stores_) xcb_free_pixmap(display_->connection, store);
        if (display_->gc) xcb_free_gc(display_->connection, display_->gc);
    }
    if (display_) ++generation_;
    stores_.clear();
    delete display_;
    display_ = nullptr;
    drawable_ = 0;
    usable_ = false;
}

bool TDirectPixels::Attach()
{
    QWidget *native = widget_ ? widget_->nativeParentWidget() : nullptr;
    QWindow *window = native ? native->windowHandle() : nullptr;
    const quintptr drawable = native ? quintptr(native->internalWinId()) : 0;
    if (!window || !drawable) return false;
    if (drawable == drawable_ && display_) return usable_;
    Detach();
    xcb_connection_t *c = X11Connection();
    if (!c) return false;
    display_ = new TDisplay;
    display_->connection = c;
    drawable_ = drawable;
    // One round trip, once per window: the depth of its pixels.
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(drawable)), nullptr);
    if (geometry) {
        display_->depth = geometry->depth;
        std::free(geometry);
    }
    usable_ = WordsAsQtKeepsThem(c, display_->depth);
    if (usable_) {
        display_->gc = xcb_generate_id(c);
        const uint32_t noExposures = 0;
        xcb_create_gc(c, display_->gc, xcb_drawable_t(drawable), XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    window->installEventFilter(this);
    watchedWindow_ = window;
    return usable_;
}

bool TDirectPixels::Ready()
{
    if (!widget_ || !widget_->isVisible() || !Attach()) return false;
    QWidget *native = widget_->nativeParentWidget();
    if (!native->windowHandle()->isExposed()) return false;
    // The part of the widget its window shows, cut by every widget that holds it; what is put
    // until the next call goes there.
    QRect shown = widget_->rect();
    QPoint origin;
    for (const QWidget *w = widget_; w != native; w = w->parentWidget()) {
        origin += w->pos();
        shown &= QRect(-origin, w->parentWidget()->size());
    }
    // The window's own ratio: the widget's would look its screen up through every holder.
    place_ = {origin, native->windowHandle()->devicePixelRatio()};
    shown_ = place_.ToDevice(shown);
    return true;
}

void TDirectPixels::SendPixels(quint32 drawable, const QImage &image, const QRect &rect, const QPoint &at)
{
    xcb_connection_t *c = display_->connection;
    const int stride = rect.width() * 4;
    // A request carries at most the server's limit; taller rects go in bands of rows.
    const qsizetype room = qsizetype(xcb_get_maximum_request_length(c)) * 4 - qsizetype(sizeof(xcb_put_image_request_t));
    const int band = int(std::clamp<qsizetype>(room / stride, 1, rect.height()));
    for (int top = rect.top(); top <= rect.bottom(); top += band) {
        const int rows = qMin(band, rect.bottom() + 1 - top);
        rows_.resize(qsizetype(stride) * rows);
        for (int y = 0; y < rows; ++y)
            std::memcpy(rows_.data() + qsizetype(y) * stride, image.constScanLine(top + y) + rect.left() * 4, size_t(stride));
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(drawable), display_->gc, uint16_t(rect.width()),
                      uint16_t(rows), int16_t(at.x()), int16_t(at.y() + top - rect.top()), 0, display_->depth,
                      uint32_t(rows_.size()), reinterpret_cast<const uint8_t *>(rows_.constData()));
    }
}

void TDirectPixels::Put(const QImage &image, const QRect &rect)
{
    if (!display_ || !usable_ || !widget_) return;
    const QRect r = rect & shown_ & image.rect();
    if (!r.isEmpty()) SendPixels(drawable_, image, r, place_.DeviceOrigin() + r.topLeft());
}

quint32 TDirectPixels::NewStore(const QSize &size)
{
    if (!display_ || !usable_ || size.isEmpty() || size.width() > 32767 || size.height() > 32767) return 0;
    xcb_connection_t *c = display_->connection;
    const xcb_pixmap_t store = xcb_generate_id(c);
    xcb_create_pixmap(c, display_->depth, store, xcb_drawable_t(drawable_), uint16_t(size.width()), uint16_t(size.height()));
    stores_.push_back(store);
    return store;
}

void TDirectPixels::DropStore(quint32 store)
{
    const auto kept = std::find(stores_.begin(), stores_.end(), store);
    if (kept == stores_.end()) return;  // gone with an earlier window
    stores_.erase(kept);
    xcb_free_pixmap(display_->connection, store);
}

void TDirectPixels::PutInStore(quint32 store, const QImage &image, const QRect &rect, const QPoint &at)
{
    if (!display_ || !usable_ || std::find(stores_.begin(), stores_.end(), store) == stores_.end()) return;
    const QRect r = rect & image.rect();
    if (!r.isEmpty()) SendPixels(store, image, r, at + (r.topLeft() - rect.topLeft()));
}

void TDirectPixels::ShowFromStore(quint32 store, const QRect &rect, const QPoint &to)
{
    if (!display_ || !usable_ || !widget_ || std::find(stores_.begin(), stores_.end(), store) == stores_.end()) return;
    const QRect target = QRect(to, rect.size()) & shown_;
    if (target.isEmpty()) return;
    const QPoint from = rect.topLeft() + (target.topLeft() - to);
    const QPoint at = place_.DeviceOrigin() + target.topLeft();
    xcb_copy_area(display_->connection, xcb_drawable_t(store), xcb_drawable_t(drawable_), display_->gc, int16_t(from.x()),
                  int16_t(from.y()), int16_t(at.x()), int16_t(at.y()), uint16_t(target.width()), uint16_t(target.height()));
}

void TDirectPixels::Flush()
{
    if (display_) xcb_flush(display_->connection);
}

bool TDirectPixels::eventFilter(QObject *, QEvent *event)
{
    // An uncovered window is shown from its paint buffer, which holds an older frame of the widget.
    if (event->type() == QEvent::Expose && widget_) widget_->update();
    return false;
}

}  // namespace vantorel
