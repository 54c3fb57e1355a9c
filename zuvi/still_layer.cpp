#include "zuvi/still_layer.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstring>

namespace still_layer {

namespace {

// The image the painter draws into, with `area` placed on it, when it draws at whole pixels
// (a plain shift, no scaling); else none.
QImage* TargetOf(QPainter& painter, const QRect& area, QRect& placed) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  if (image->devicePixelRatio() != 1.0) return nullptr;
  const QTransform t = painter.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
    return nullptr;
  placed = area.translated(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  if (!image->rect().contains(placed)) return nullptr;
  return image;
}

// Whether `a`'s pixels in `part` equal `b`'s at the same size from `from`.
bool SamePixels(const QImage& a, const QRect& part, const QImage& b, const QPoint& from) {
  if (a.format() != b.format() || a.depth() != 32) return false;
  const size_t bytes = static_cast<size_t>(part.width()) * 4;
  for (int y = 0; y < part.height(); ++y) {
    const uchar* row = a.constScanLine(part.top() + y) + static_cast<size_t>(part.left()) * 4;
    const uchar* kept = b.constScanLine(from.y() + y) + static_cast<size_t>(from.x()) * 4;
    if (std::memcmp(row, kept, bytes) != 0) return false;
  }
  return true;
}

}  // namespace

bool Layer::Place(QPainter& painter, const QRect& area, const QRect& drawn, const std::vector<double>& key,
                  const std::function<void(QPainter&)>& draw) {
  QRect placed;
  QImage* target = TargetOf(painter, area, placed);
  if (!target || area.isEmpty()) return false;
  const QRect part = drawn.intersected(area);
  if (part.isEmpty()) return true;
  const QPoint shift = placed.topLeft() - area.topLeft();  // painter to image pixels
  const QPoint inLayer = part.topLeft() - area.topLeft();
  bool kept = key == key_ && layer_.size() == area.size() && layer_.format() == target->format();
  if (kept) {
    // Only the pixels painted now were painted over again beneath the control; the rest of the
    // part still holds this control's last picture.
    QRegion beneath(part.translated(shift));
    const QRegion painted = painter.paintEngine()->systemClip();
    if (!painted.isEmpty()) beneath &= painted;
    for (const QRect& r : beneath)
      if (!SamePixels(*target, r, beneath_, r.topLeft() - placed.topLeft())) kept = false;
  }
  if (!kept) {
    // A layer is made only from the whole area's pixels beneath it.
    if (part != area) return false;
    beneath_ = target->copy(placed);
    layer_ = beneath_.copy();
    QPainter layer(&layer_);
    layer.setRenderHints(painter.renderHints());
    layer.translate(-area.left(), -area.top());
    draw(layer);
    key_ = key;
  }
  // Copied, not blended: the layer already holds what lies beneath.
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(part.topLeft(), layer_, QRect(inLayer, part.size()));
  painter.restore();
  return true;
}

}  // namespace still_layer
