#include "monitoring/ui/FlowPictures.h"

#include "widgets/LiveIndicators.h"

#include <QDynamicPropertyChangeEvent>
#include <QPainter>
#include <QSvgRenderer>

// The resources are compiled into a static library, whose unreferenced objects the linker
// drops: the pictures register when the first one is made. Outside the namespace, as the
// registration function is.
static void RegisterFlowPictures()
{
    Q_INIT_RESOURCE(FlowPictures);
}

namespace vantorel {

QString GridPicture(int imageListItem)
{
    return QString::fromLatin1(imageListItem == 6 ? ":/pictures/GridDark.svg" : ":/pictures/GridWhite.svg");
}

TFlowPicture::TFlowPicture(const QString &objectName, const QString &image, const QRect &geometry, QWidget *parent)
    : QWidget(parent), image_(image)
{
    static const bool registered = (RegisterFlowPictures(), true);
    Q_UNUSED(registered);
    setObjectName(objectName);
    setGeometry(geometry);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TFlowPicture::SetImage(const QString &image)
{
    if (image == image_) return;
    image_ = image;
    pixmap_ = QPixmap();
    update();
    emit DrawingChanged();
}

bool TFlowPicture::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    const bool opacity = event->type() == QEvent::DynamicPropertyChange
                         && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "opacity";
    if (opacity || event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) emit DrawingChanged();
    return handled;
}

void TFlowPicture::Render(qreal pixelRatio)
{
    QPixmap pixmap(size() * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(image_);
    if (svg.isValid()) {
        svg.setAspectRatioMode(Qt::KeepAspectRatio);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size())));
    } else {
        qWarning("flow picture %s cannot be read", qPrintable(image_));
    }
    // Kept even when unreadable (then empty), so the warning and the attempt are not repeated.
    pixmap_ = pixmap;
}

void TFlowPicture::initPainter(QPainter *painter) const
{
    QWidget::initPainter(painter);
    painter->setOpacity(PaintOpacity(this));
}

void TFlowPicture::Prepare()
{
    const qreal ratio = devicePixelRatioF();
    if (pixmap_.isNull() || pixmap_.devicePixelRatio() != ratio || pixmap_.deviceIndependentSize() != QSizeF(size()))
        Render(ratio);
}

void TFlowPicture::paintEvent(QPaintEvent *)
{
    Prepare();
    QPainter(this).drawPixmap(0, 0, pixmap_);
}

}  // namespace vantorel
