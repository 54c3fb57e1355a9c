/*
 * Paints and handles input for two views. The device slot draws the device's skin image scaled
 * into its box, or a painted keyboard when that image does not load. Below the picture it draws
 * the title, and in the top-right corner a dot that is green for status 1. The circle palette
 * paints a hue wheel that fades to white at its center. ColorAt maps a point to a color, with hue
 * from the angle and saturation from the distance to the center. Left clicks store that color and
 * notify its RGB.
 */
#include "zuvi/views.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "zuvi/internal.h"

using namespace zuvi_internal;

void CDeviceCtrl::SetDeviceStatus(int status) { SetState(status_, status); }

int CDeviceCtrl::GetDeviceStatus() const { return GetState(status_); }

namespace {

// The slot's picture while the device's own does not ship: a keyboard seen from above, its keys
// lit while it is connected and an outline of grey keys while it is not.
void PaintKeyboardPicture(QPainter& painter, const QRect& room, bool connected) {
  constexpr int kColumns = 15;
  constexpr int kRows = 5;
  // The body keeps a width-to-height ratio of 1 to 0.38. A 200x100 room gives a 200x76 body, while
  // a 200x60 room is height-bound and gives about 158x60.
  QSizeF size(room.width(), room.width() * 0.38);
  if (size.height() > room.height()) size = QSizeF(room.height() / 0.38, room.height());
  QRectF body(QPointF(0, 0), size);
  body.moveCenter(QRectF(room).center());
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(connected ? QColor(0x9A, 0xA4, 0xB0) : QColor(0x70, 0x70, 0x70), 2));
  painter.setBrush(connected ? QColor(0x26, 0x2A, 0x30) : Qt::NoBrush);
  painter.drawRoundedRect(body, 6, 6);
  const QRectF keys =
      body.adjusted(body.width() * 0.04, body.height() * 0.1, -body.width() * 0.04, -body.height() * 0.1);
  const qreal pitchX = keys.width() / kColumns;
  const qreal pitchY = keys.height() / kRows;
  painter.setPen(connected ? Qt::NoPen : QPen(QColor(0x70, 0x70, 0x70), 1));
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      qreal left = keys.left() + column * pitchX;
      qreal width = pitchX;
      // On the bottom row, column 4 widens to six pitches and so covers columns 4 to 9. Columns 5
      // to 9 are skipped so nothing is drawn over it.
      if (row == kRows - 1) {  // the space bar takes the middle of the bottom row
        if (column > 4 && column < 10) continue;
        if (column == 4) width = pitchX * 6;
      }
      // Insetting each key by 1.5 on every side leaves a 3-unit gap between neighbours.
      const QRectF key(left + 1.5, keys.top() + row * pitchY + 1.5, width - 3, pitchY - 3);
      // The hue steps 24 per column and 12 per row, so column 3 on row 2 gets hue 96.
      if (connected)
        painter.setBrush(QColor::fromHsv((column * 24 + row * 12) % 360, 150, 235));
      else
        painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(key, 1.5, 1.5);
    }
  }
  painter.restore();
}

}  // namespace

void CDeviceCtrl::Paint(QPainter& painter, const QRect& area) {
  // A translucent white wash is laid under everything while the state index is 1.
  if (StateIndex() == 1) painter.fillRect(area, QColor(255, 255, 255, 0x18));
  // The picture keeps a 10-pixel margin and leaves 40 pixels at the bottom for the title strip
  // drawn below.
  QRect picture = area.adjusted(10, 10, -10, -40);
  QImage image = LoadSkinImage(GetImage());
  if (!image.isNull()) {
    QSize size = image.size().scaled(picture.size(), Qt::KeepAspectRatio);
    QRect box(QPoint(0, 0), size);
    box.moveCenter(picture.center());
    painter.drawImage(box, image);
  } else {
    PaintKeyboardPicture(painter, picture, GetDeviceStatus() == 1);
  }
  PaintTitle(painter, QRect(area.left(), area.bottom() - 36, area.width(), 30));
  painter.setBrush(GetDeviceStatus() == 1 ? QColor(0x3C, 0xB4, 0x4B) : QColor(0x80, 0x80, 0x80));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(area.right() - 18, area.top() + 8, 10, 10));
}

void CirclePalette::SetSelectColor(ARGB color) { SetState(color_, color); }

ARGB CirclePalette::GetSelectColor() const { return GetState(color_); }

bool CirclePalette::ColorAt(POINT point, ARGB* color) const {
  RECT r = GetRect();
  double radius = std::min(r.Width(), r.Height()) / 2.0;
  double dx = point.x - (r.left + r.Width() / 2.0);
  double dy = point.y - (r.top + r.Height() / 2.0);
  double distance = std::hypot(dx, dy);
  // A zero-size rect or a point outside the circle returns false and leaves `*color` untouched.
  if (radius <= 0 || distance > radius) return false;
  // The y offset is negated because screen y grows downward. atan2 gives -π..π, which becomes
  // -0.5..0.5 of a turn, and negatives wrap. A point straight above the center gives a quarter
  // turn, hue 0.25.
  double hue = std::atan2(-dy, dx) / (2 * M_PI);
  if (hue < 0) hue += 1;
  QColor c = QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(distance / radius), 1.0f);
  *color = 0xFF000000u | (static_cast<ARGB>(c.red()) << 16) | (static_cast<ARGB>(c.green()) << 8) |
           static_cast<ARGB>(c.blue());
  return true;
}

void CirclePalette::OnInput(const MouseInput& input) {
  ARGB color;
  if (input.button != MouseInput::Left || !ColorAt(input.point, &color)) return;
  SetSelectColor(color);
  // The notification carries only the RGB bits, with the alpha byte masked off.
  Notify(NOTIFY_PALETTE_COLOR, static_cast<LPARAM>(color & 0xFFFFFF));
}

void CirclePalette::Paint(QPainter& painter, const QRect& area) {
  int side = std::min(area.width(), area.height());
  QRect wheel(0, 0, side, side);
  wheel.moveCenter(area.center());
  QConicalGradient hue(wheel.center(), 0);
  for (int i = 0; i <= 6; ++i)
    hue.setColorAt(i / 6.0, QColor::fromHsvF(static_cast<float>(i % 6) / 6.0f, 1, 1));
  painter.setPen(Qt::NoPen);
  painter.setBrush(hue);
  painter.drawEllipse(wheel);
  // The white centre fading to transparent at the rim mirrors the saturation that ColorAt derives
  // from the distance.
  QRadialGradient white(wheel.center(), side / 2.0);
  white.setColorAt(0, Qt::white);
  white.setColorAt(1, QColor(255, 255, 255, 0));
  painter.setBrush(white);
  painter.drawEllipse(wheel);
}
