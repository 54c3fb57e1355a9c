/*
 * Paints the button kinds and keeps their checked, group, colour, progress and status values.
 * These values are stored under the control's lock_ through SetState and GetState, and Paint reads
 * them back. Most kinds go through MButton::PaintFace. With a skin image it draws a slice of the
 * image (four slices further on when checked) and then the title. Without a skin it draws the
 * widget style's push-button bevel, filled with the theme blue when checked. Radio buttons that
 * share a group name and an owner dialog uncheck one another.
 */
#include "zuvi/buttons.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <string_view>

#include "zuvi/dialog.h"
#include "zuvi/internal.h"

using namespace zuvi_internal;

namespace {

// What marks a checked control without a skin: the theme's blue.
QColor CheckedFill(bool enabled) { return enabled ? QColor(0x2D, 0x7D, 0xD2) : QColor(0x3A, 0x50, 0x6A); }

// A pair of buttons of which one is selected (the layer buttons) shows it by their pictures: the
// pressed one's skin is named "..._p.png", its partner's "..._n.png". Without the skin the
// pressed one draws as checked.
bool NamesPressedFace(const std::wstring& image) {
  // The name must be longer than the suffix, so a file named just "_p.png" does not count as a
  // pressed face.
  constexpr std::wstring_view kPressed = L"_p.png";
  return image.size() > kPressed.size() &&
         std::wstring_view(image).substr(image.size() - kPressed.size()) == kPressed;
}

}  // namespace

// Reached from Paint by every button kind that has a checked state. The skin branch reads the
// image's slices, and the no-skin branch needs a widget for its style.
void MButton::PaintFace(QPainter& painter, const QRect& area, bool checked) {
  QImage image = LoadSkinImage(GetImage());
  if (image.isNull() && Widget()) {
    // A pressed layer button with no skin has no picture to show it, so the suffix alone marks it
    // as checked here.
    checked = checked || NamesPressedFace(GetImage());
    QStyleOptionButton option;
    option.rect = area;
    option.state = QStyle::State_Raised;
    if (IsEffectivelyEnabled()) option.state |= QStyle::State_Enabled;
    // StateIndex 2 means the mouse button is held on the control. Pressed and checked both draw
    // the sunken face.
    if (StateIndex() == 2 || checked) option.state |= QStyle::State_Sunken | QStyle::State_On;
    if (StateIndex() == 1) option.state |= QStyle::State_MouseOver;
    Widget()->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, Widget());
    QColor text = Widget()->palette().color(QPalette::ButtonText);
    if (checked) {
      // The style's sunken face alone differs from the raised one by a faint shade.
      painter.fillRect(area.adjusted(2, 2, -2, -2), CheckedFill(IsEffectivelyEnabled()));
      text = Qt::white;
    }
    PaintCaption(painter, area, &text);
    return;
  }
  // An offset of 4 picks the checked row. For an 8-slice skin that is hovered and checked,
  // PaintImageOrFrame picks slice 4 + 1 = 5.
  PaintImageOrFrame(painter, area, checked ? 4 : 0);
  PaintTitle(painter, area);
}

void MButton::Paint(QPainter& painter, const QRect& area) { PaintFace(painter, area, false); }

// With a skin it draws only slice 0 and no title. Without a skin it draws a circled question mark,
// and SyncKind shows the title as a tooltip.
void CHelpButton::Paint(QPainter& painter, const QRect& area) {
  if (!LoadSkinImage(GetImage()).isNull()) {
    PaintImageOrFrame(painter, area, 0);
    return;
  }
  // Uses the shorter side less 2 px. For example, 20×16 gives 14, and a side of 0 or less draws
  // nothing.
  const int side = std::min(area.width(), area.height()) - 2;
  if (side <= 0) return;
  const QRectF circle(area.center().x() - side / 2.0 + 0.5, area.center().y() - side / 2.0 + 0.5, side, side);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0xC8, 0xCC, 0xD2), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(circle);
  QFont font = painter.font();
  // Two thirds of the circle, but never below 6 px: a side of 14 gives 9 px.
  font.setPixelSize(std::max(6, side * 2 / 3));
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
}

void CHelpButton::SyncKind(QWidget* widget) {
  // The title becomes the tooltip only when no tooltip was set. SyncWidget calls this with the
  // widget's signals blocked.
  if (GetTooltip().empty()) widget->setToolTip(ToQString(GetTitle()));
}

void CCheckButton::SetCheck(bool checked) { SetState(checked_, checked); }

bool CCheckButton::GetCheck() const { return GetState(checked_); }

void CCheckButton::Toggle() {
  std::lock_guard guard(lock_);
  checked_ = !checked_;
}

// The state is flipped and a sync is requested before MButton::OnInput runs, so anything it
// reports sees the new value. A right click leaves the state alone.
void CCheckButton::OnInput(const MouseInput& input) {
  if (input.button == MouseInput::Left) {
    Toggle();
    UpdateControl();
  }
  MButton::OnInput(input);
}

void CCheckButton::Paint(QPainter& painter, const QRect& area) {
  // The no-skin box is skipped in three cases: when there is a skin, when the alignment is 1 (the
  // button then draws as a plain face), or when there is no widget.
  if (!LoadSkinImage(GetImage()).isNull() || GetAlignment() == 1 || !Widget()) {
    PaintFace(painter, area, GetCheck());
    return;
  }
  // No skin: a box (a circle for a radio button) that is filled and ticked when checked, and the
  // title beside it.
  const bool enabled = IsEffectivelyEnabled();
  // The box side follows the row height less 8, kept within 8 to 16: a 30 px row gives 16, a 20 px
  // row 12, and a 10 px row 8.
  const int side = std::clamp(area.height() - 8, 8, 16);
  // The box is centred vertically in the row. It is one pixel smaller than the side, and the
  // half-pixel offsets place its edges on pixel centres.
  const QRectF box(area.left() + 2.5, area.top() + (area.height() - side) / 2 + 0.5, side - 1, side - 1);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(enabled ? QColor(0xC8, 0xCC, 0xD2) : QColor(0x78, 0x7C, 0x82), 1.2));
  painter.setBrush(GetCheck() ? QBrush(CheckedFill(enabled)) : QBrush(QColor(0x20, 0x22, 0x26)));
  if (RoundIndicator()) {
    painter.drawEllipse(box);
    if (GetCheck()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawEllipse(box.center(), side / 5.0, side / 5.0);
    }
  } else {
    painter.drawRoundedRect(box, 2, 2);
    if (GetCheck()) {
      // The tick is white and at least 1.5 px wide; at side 16 it is 2 px. Its three points are
      // fractions of the box, so it scales with the box.
      painter.setPen(QPen(Qt::white, std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(Qt::NoBrush);
      const QPolygonF tick{{box.left() + box.width() * 0.22, box.top() + box.height() * 0.52},
                           {box.left() + box.width() * 0.42, box.top() + box.height() * 0.72},
                           {box.left() + box.width() * 0.78, box.top() + box.height() * 0.30}};
      painter.drawPolyline(tick);
    }
  }
  // The pen, brush and antialiasing are restored before the title is drawn. The title starts side
  // + 6 px to the right, clear of the box.
  painter.restore();
  PaintTitle(painter, area.adjusted(side + 6, 0, 0, 0));
}

void CSwitchButton::Paint(QPainter& painter, const QRect& area) { PaintFace(painter, area, GetCheck()); }

void KeyLayerButton::Paint(QPainter& painter, const QRect& area) { PaintFace(painter, area, GetCheck()); }

void CRadioButton::SetGroupName(const std::wstring& group) {
  std::lock_guard guard(lock_);
  group_ = group;
}

std::wstring CRadioButton::GetGroupName() const { return GetState(group_); }

// Only checking clears the other radios in the group; unchecking one leaves the rest as they are.
void CRadioButton::SetCheck(bool checked) {
  CCheckButton::SetCheck(checked);
  if (checked) ClearOthers();
}

// A click on a radio button always sets it and never clears it, unlike the check button's flip.
void CRadioButton::Toggle() {
  {
    std::lock_guard guard(lock_);
    checked_ = true;
  }
  ClearOthers();
}

// Does nothing without a group name or an owner. It scans every control of the owner and calls
// CCheckButton::SetCheck on the others directly, which bypasses CRadioButton::SetCheck.
void CRadioButton::ClearOthers() {
  std::wstring group = GetGroupName();
  if (group.empty() || !GetOwner()) return;
  for (MControl* control : GetOwner()->Controls()) {
    auto* radio = dynamic_cast<CRadioButton*>(control);
    if (radio && radio != this && radio->GetGroupName() == group) radio->CCheckButton::SetCheck(false);
  }
}

void CColorButton::SetColor(ARGB color) { SetState(color_, color); }

ARGB CColorButton::GetColor() const { return GetState(color_); }

void CColorButton::Paint(QPainter& painter, const QRect& area) {
  // The stored alpha is ignored: the swatch is always opaque and inset 3 px. Checked adds a 2 px
  // white frame.
  painter.fillRect(area.adjusted(3, 3, -3, -3), ToQColor(GetColor() | 0xFF000000u));
  if (GetCheck()) {
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(area.adjusted(1, 1, -1, -1));
  }
}

// Out-of-range values are clamped: 150 is stored as 100 and -5 as 0.
void DownloadButton::SetDownloadProcess(int percent) { SetState(percent_, std::clamp(percent, 0, 100)); }

int DownloadButton::GetDownloadProcess() const { return GetState(percent_); }

void DownloadButton::Paint(QPainter& painter, const QRect& area) {
  PaintFace(painter, area, false);
  int percent = GetDownloadProcess();
  if (percent > 0) {
    // Draws a 3 px strip above the bottom edge, scaled by the percent: a 96 px wide strip at 50
    // becomes 48 px.
    QRect bar = area.adjusted(2, area.height() - 5, -2, -2);
    bar.setWidth(bar.width() * percent / 100);
    painter.fillRect(bar, QColor(0x3C, 0xB4, 0x4B));
  }
}

void UpgradeButton::SetUpgradeStatus(int status) { SetState(status_, status); }

int UpgradeButton::GetUpgradeStatus() const { return GetState(status_); }

void UpgradeButton::Paint(QPainter& painter, const QRect& area) {
  PaintFace(painter, area, false);
  // Only status 1 adds the 6 px red dot in the top-right corner; every other value draws the plain
  // face.
  if (GetUpgradeStatus() == 1) {
    painter.setBrush(QColor(0xE0, 0x30, 0x30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(area.right() - 7, area.top() + 1, 6, 6));
  }
}
