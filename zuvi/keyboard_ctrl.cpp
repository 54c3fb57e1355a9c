/*
 * Implements the keyboard picture control: every setter changes the key items or display state
 * under lock_ and then asks for a repaint, most of them of the whole control, while light changes
 * go through ChangeLights and repaint only the keys whose shown colour changed. Paint copies what
 * it needs under the lock and draws outside it, in this order: backdrop and key faces (possibly
 * copied from the still layer), then each key's light, check, disabled mark and label, then the
 * current key's outline, the tip text and a dimming veil. Hit testing in KeyAt, TipAt and OnInput
 * makes window-client points control-relative and uses the same MappingFor as painting.
 * KeyboardWidget sends tooltip events to TipAt.
 */
#include "zuvi/keyboard_ctrl.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "zuvi/control_widget.h"
#include "zuvi/internal.h"
#include "zuvi/key_label.h"
#include "zuvi/light_effect.h"
#include "zuvi/still_layer.h"

using namespace zuvi_internal;

namespace {

// Shows the tip of the key under the cursor.
class KeyboardWidget : public ControlWidget {
 public:
  using ControlWidget::ControlWidget;

 protected:
  // help->pos() is relative to the widget, so adding the control rectangle's top-left gives the
  // window-client point that TipAt expects; other events, or a widget without a control, go to the
  // base class unchanged.
  bool event(QEvent* event) override {
    auto* view = static_cast<KeyboardCtrl*>(Control());
    if (event->type() != QEvent::ToolTip || !view) return ControlWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    RECT r = view->GetRect();
    std::wstring tip = view->TipAt(POINT{r.left + help->pos().x(), r.top + help->pos().y()});
    if (tip.empty()) return ControlWidget::event(event);  // the control's own tooltip, if any
    QToolTip::showText(help->globalPos(), ToQString(tip), this);
    return true;
  }
};

// Scales a picture-coordinate rectangle and shifts it by the mapping offset; for example
// {10,20,50,40} at scale 2 with x 5 and y 0 becomes (25,40) sized 80 x 40.
QRectF MapRect(const RECT& r, double scale, double x, double y) {
  return QRectF(x + r.left * scale, y + r.top * scale, r.Width() * scale, r.Height() * scale);
}

// How far a key's drawing reaches past its rectangle: the outlines' half widths and their
// anti-aliasing.
constexpr int kPaintMargin = 3;

// The control-relative pixels a key's drawing may touch.
RECT KeyArea(const RECT& r, const key_layout::Mapping& m) {
  // toAlignedRect rounds outward to whole pixels before the margin grows each side, so fractional
  // edges are never cut off.
  const QRect area = MapRect(r, m.scale, m.x, m.y)
                         .toAlignedRect()
                         .adjusted(-kPaintMargin, -kPaintMargin, kPaintMargin, kPaintMargin);
  // QRect's right() and bottom() are inclusive, hence the +1 for RECT's exclusive edges: an
  // aligned (10,10) 20 x 20 becomes RECT{7,7,33,33}.
  return RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

// Light states of KeyItem::state (1 plain, 7 scaled by level) and the first mode in which keys
// show only their marks.
constexpr int kPlainLight = 1;
constexpr int kScaledLight = 7;
constexpr int kFirstMarkMode = 101;
// Display only: every key filled with its colour, clicks do nothing.
constexpr int kDisplayMode = 102;

// Masks off the top byte so the stored colour stays 0x00BBGGRR and sets the level to full; under
// state 1 LightColor does not use the level.
void SetPlainLight(KeyItem& item, std::uint32_t color) {
  item.color = color & 0xFFFFFF;
  item.state = kPlainLight;
  item.level = 255;
}

// What a key's light looks like: none for a dark key, else its colour (scaled by the level).
std::optional<QColor> LightColor(const KeyItem& item) {
  // State 0 means off whatever colour is stored, so a dark key compares as nullopt in
  // ChangeLights.
  if (item.state == 0) return std::nullopt;
  // The colour is 0x00BBGGRR, so red sits in the low byte and blue in the third.
  int red = static_cast<int>(item.color & 0xFF);
  int green = static_cast<int>((item.color >> 8) & 0xFF);
  int blue = static_cast<int>((item.color >> 16) & 0xFF);
  if (item.state == kScaledLight) {
    const int level = std::clamp(item.level, 0, 255);
    // Divides by 256, not 255: red 200 at level 128 gives 100, and full level 255 turns 255 into
    // 254; level 0 gives black.
    red = red * level / 256;
    green = green * level / 256;
    blue = blue * level / 256;
  }
  return QColor(red, green, blue);
}

// The same rule as lightMode in Paint: modes 1..100 and 102 show lights, 0 and the other mark
// modes do not.
bool LightsShown(int mode) { return mode == kDisplayMode || (mode > 0 && mode < kFirstMarkMode); }

}  // namespace

KeyboardCtrl::KeyboardCtrl()
    : kept_(std::make_unique<key_label::Kept>()), still_(std::make_unique<still_layer::Layer>()) {}

KeyboardCtrl::~KeyboardCtrl() = default;

// Compares each item's shown colour before and after `change`, so setting an unchanged light adds
// no area and repaints nothing. The areas are gathered under the lock and repainted only after it
// is released; nothing is repainted while lights are hidden or the mapping has no scale. The
// control rectangle is read before the lock is taken.
template <typename F>
void KeyboardCtrl::ChangeLights(F change) {
  const RECT control = GetRect();
  std::vector<RECT> areas;
  {
    std::lock_guard guard(lock_);
    const bool shown = LightsShown(mode_);
    const Mapping m = MappingFor(control.Width(), control.Height());
    for (size_t i = 0; i < items_.size(); ++i) {
      KeyItem& item = items_[i];
      const std::optional<QColor> before = LightColor(item);
      change(i, item);
      if (shown && m.scale > 0 && LightColor(item) != before) areas.push_back(KeyArea(item.rect, m));
    }
  }
  RepaintAreas(areas);
}

// Repaints the whole control even when no item had `code`.
template <typename F>
void KeyboardCtrl::ForCode(int code, F change) {
  {
    std::lock_guard guard(lock_);
    for (KeyItem& item : items_)
      if (item.code == code) change(item);
  }
  UpdateControl();
}

void KeyboardCtrl::ClearItem() {
  {
    std::lock_guard guard(lock_);
    items_.clear();
    current_ = -1;
  }
  UpdateControl();
}

// Appends, so a later item with an overlapping rectangle wins hit tests; the new item's light
// starts off (state 0).
void KeyboardCtrl::AddKeyItem(const std::wstring& name, const std::wstring& desc, int code, const RECT& rect,
                              const std::wstring& icon) {
  {
    std::lock_guard guard(lock_);
    KeyItem item;
    item.name = name;
    item.desc = desc;
    item.code = code;
    item.rect = rect;
    item.icon = icon;
    items_.push_back(std::move(item));
  }
  UpdateControl();
}

void KeyboardCtrl::SetKeyboardImage(const std::wstring& file) { SetState(keyboardImage_, file); }

void KeyboardCtrl::SetWidthAndHeight(int width, int height) {
  {
    std::lock_guard guard(lock_);
    width_ = width;
    height_ = height;
  }
  UpdateControl();
}

void KeyboardCtrl::SetKeyboardType(int type) { SetState(type_, type); }

void KeyboardCtrl::SetKeyboardCtrlMode(int mode) { SetState(mode_, mode); }

int KeyboardCtrl::GetKeyboardCtrlMode() const { return GetState(mode_); }

void KeyboardCtrl::SetTipInfo(const std::wstring& tip) { SetState(tip_, tip); }

std::wstring KeyboardCtrl::GetTipInfo() const { return GetState(tip_); }

void KeyboardCtrl::SetKeyBackgroundColor(ARGB color) { SetState(background_, color); }

void KeyboardCtrl::SetKeyCheck(int code, bool checked) {
  ForCode(code, [checked](KeyItem& item) { item.checked = checked; });
}

void KeyboardCtrl::ResetAllItemCheck() {
  {
    std::lock_guard guard(lock_);
    for (KeyItem& item : items_) item.checked = false;
  }
  UpdateControl();
}

void KeyboardCtrl::SetTipKey(int code, const std::wstring& heading, const std::wstring& text) {
  ForCode(code, [&](KeyItem& item) {
    item.tipHeading = heading;
    item.tipText = text;
  });
}

void KeyboardCtrl::ResetAllTips() {
  {
    std::lock_guard guard(lock_);
    for (KeyItem& item : items_) {
      item.tipHeading.clear();
      item.tipText.clear();
    }
  }
  UpdateControl();
}

void KeyboardCtrl::SetKeyDesc(int code, const std::wstring& caption) {
  ForCode(code, [&](KeyItem& item) { item.caption = caption; });
}

void KeyboardCtrl::SetKeyDisabled(int code, bool disabled) {
  ForCode(code, [disabled](KeyItem& item) { item.disabledMark = disabled; });
}

// Captions are left as they are; an item whose code is missing from `marks` gets a default
// KeyMark: unchecked, no tip, not disabled.
void KeyboardCtrl::SetKeyMarks(const std::map<int, KeyMark>& marks) {
  {
    std::lock_guard guard(lock_);
    for (KeyItem& item : items_) {
      auto it = marks.find(item.code);
      const KeyMark mark = it == marks.end() ? KeyMark{} : it->second;
      item.checked = mark.checked;
      item.tipHeading = mark.tipHeading;
      item.tipText = mark.tipText;
      item.disabledMark = mark.disabled;
    }
  }
  UpdateControl();
}

void KeyboardCtrl::SetCurrentKey(int code) {
  {
    std::lock_guard guard(lock_);
    // Any code not held by some item is rejected under the lock without a repaint; -1 is always
    // accepted.
    if (code != -1 &&
        std::none_of(items_.begin(), items_.end(), [code](const KeyItem& k) { return k.code == code; }))
      return;
    current_ = code;
  }
  UpdateControl();
}

int KeyboardCtrl::GetCurrentKey() const { return GetState(current_); }

std::vector<KeyItem> KeyboardCtrl::GetKeyItems() const { return GetState(items_); }

void KeyboardCtrl::LoadColorFulEffect() { SetState(effect_, Effect::kColorful); }

void KeyboardCtrl::SetColorEffect(std::uint32_t color) {
  {
    std::lock_guard guard(lock_);
    effect_ = Effect::kPlainColor;
    effectColor_ = color;
  }
  UpdateControl();
}

void KeyboardCtrl::SetItemLight(size_t index, std::uint32_t color, int state, int level) {
  // Only the item at `index` is changed; an index past the last item matches none, so nothing is
  // repainted.
  ChangeLights([&](size_t i, KeyItem& item) {
    if (i != index) return;
    item.color = color;
    item.state = state;
    item.level = level;
  });
}

void KeyboardCtrl::SetItemColors(const std::vector<int>& codes,
                                 const std::vector<std::optional<std::uint32_t>>& colors) {
  // codes and colors are indexed by item position; items past the end of either vector, or with no
  // value, keep their light.
  ChangeLights([&](size_t k, KeyItem& item) {
    if (k < codes.size() && k < colors.size() && colors[k] && item.code == codes[k])
      SetPlainLight(item, *colors[k]);
  });
}

void KeyboardCtrl::SetStaticModeColor(ARGB color, bool colorful) {
  {
    std::lock_guard guard(lock_);
    // ARGB 0xAARRGGBB to 0x00BBGGRR.
    const std::uint32_t plain = ((color >> 16) & 0xFF) | (color & 0xFF00) | ((color & 0xFF) << 16);
    std::vector<int> positions;
    // Positions are computed once from every item's rectangle, and Hue turns each key's position
    // into its rainbow colour.
    if (colorful) {
      std::vector<light_effect::Key> keys(items_.size());
      for (size_t i = 0; i < items_.size(); ++i) keys[i].rect = items_[i].rect;
      positions = light_effect::Positions(keys);
    }
    for (size_t i = 0; i < items_.size(); ++i)
      SetPlainLight(items_[i], colorful ? light_effect::Hue(positions[i]) : plain);
  }
  UpdateControl();
}

void KeyboardCtrl::SetCustomModeColor(std::uint32_t color) {
  {
    std::lock_guard guard(lock_);
    // Only checked keys change, and the whole control is repainted rather than the changed keys
    // alone.
    for (KeyItem& item : items_)
      if (item.checked) SetPlainLight(item, color);
  }
  UpdateControl();
}

void KeyboardCtrl::SetCustomModeColor(int code, std::uint32_t color) {
  ChangeLights([code, color](size_t, KeyItem& item) {
    if (item.code == code) SetPlainLight(item, color);
  });
}

void KeyboardCtrl::SetCustomModeColors(const std::map<int, std::uint32_t>& colors) {
  ChangeLights([&colors](size_t, KeyItem& item) {
    if (auto it = colors.find(item.code); it != colors.end()) SetPlainLight(item, it->second);
  });
}

void KeyboardCtrl::ResetAllItemsColor(std::uint32_t color) {
  {
    std::lock_guard guard(lock_);
    for (KeyItem& item : items_) SetPlainLight(item, color);
  }
  UpdateControl();
}

void KeyboardCtrl::SetPerKeyMode(bool on) { SetState(perKeyMode_, on); }

bool KeyboardCtrl::GetPerKeyMode() const { return GetState(perKeyMode_); }

// Only counts; it neither repaints nor changes any light.
void KeyboardCtrl::Redraw() {
  std::lock_guard guard(lock_);
  ++redraws_;
}

int KeyboardCtrl::Redraws() const { return GetState(redraws_); }

std::wstring KeyboardCtrl::Image() const { return GetState(keyboardImage_); }

int KeyboardCtrl::Type() const { return GetState(type_); }

int KeyboardCtrl::Width() const { return GetState(width_); }

int KeyboardCtrl::Height() const { return GetState(height_); }

KeyboardCtrl::Effect KeyboardCtrl::ColorEffect() const { return GetState(effect_); }

std::uint32_t KeyboardCtrl::EffectColor() const { return GetState(effectColor_); }

KeyboardCtrl::Mapping KeyboardCtrl::MappingFor(int width, int height) const {
  // The picture's size: as the layout gives it, else the skin image's, else the items' extent.
  double w = width_, h = height_;
  // Either layout dimension at zero or below makes the skin image's size the picture size, and the
  // image is loaded each time this path runs; whatever size results goes to key_layout::Fit
  // together with the items.
  if (w <= 0 || h <= 0) {
    QImage image = LoadSkinImage(keyboardImage_);
    w = image.width();
    h = image.height();
  }
  return key_layout::Fit(w, h, items_, width, height);
}

int KeyboardCtrl::KeyAt(POINT point) const {
  // The rectangle is read before the lock; subtracting its top-left makes the point
  // control-relative for ItemAt.
  const RECT r = GetRect();
  std::lock_guard guard(lock_);
  const int index =
      key_layout::ItemAt(items_, MappingFor(r.Width(), r.Height()), point.x - r.left, point.y - r.top);
  return index < 0 ? -1 : items_[index].code;
}

std::optional<POINT> KeyboardCtrl::KeyPoint(int code) const {
  const RECT r = GetRect();
  std::lock_guard guard(lock_);
  return key_layout::CentreOf(items_, MappingFor(r.Width(), r.Height()), r, code);
}

std::wstring KeyboardCtrl::TipAt(POINT point) const {
  const RECT r = GetRect();
  std::lock_guard guard(lock_);
  const int index =
      key_layout::ItemAt(items_, MappingFor(r.Width(), r.Height()), point.x - r.left, point.y - r.top);
  if (index < 0) return {};
  const KeyItem& item = items_[index];
  // The newline joins the two only when both are present; with one empty the other is returned
  // alone, and with both empty the result is empty.
  if (item.tipHeading.empty() || item.tipText.empty()) return item.tipHeading + item.tipText;
  return item.tipHeading + L"\n" + item.tipText;
}

void KeyboardCtrl::OnInput(const MouseInput& input) {
  const RECT r = GetRect();
  int code = -1;
  {
    std::lock_guard guard(lock_);
    // Display mode returns before anything changes: the current key stays and no click is
    // reported.
    if (mode_ == kDisplayMode) return;
    const int index = key_layout::ItemAt(items_, MappingFor(r.Width(), r.Height()), input.point.x - r.left,
                                         input.point.y - r.top);
    if (index >= 0) {
      code = items_[index].code;
      // The toggled value comes from the clicked item and is written to every item with its code,
      // so duplicates stay in step; right clicks never toggle.
      if (perKeyMode_ && input.button != MouseInput::Right) {
        const bool checked = !items_[index].checked;
        for (KeyItem& item : items_)
          if (item.code == code) item.checked = checked;
      }
    }
    // A click on no key makes -1 current.
    current_ = code;
  }
  // The repaint and the report run after the lock is released.
  UpdateControl();
  Notify(input.button == MouseInput::Right ? NOTIFY_RCLICK : NOTIFY_CLICK, code);
}

QWidget* KeyboardCtrl::CreateWidget(QWidget* parent) { return new KeyboardWidget(this, parent); }

void KeyboardCtrl::Paint(QPainter& painter, const QRect& area) {
  // Only the keys that reach into the part drawn now (a few keys whose lights changed) are drawn.
  const QRect drawn = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : area;
  std::vector<KeyItem> items;
  std::vector<size_t> indices;  // of `items` in items_
  std::vector<double> layout;   // every item's place, for the kept still parts
  std::wstring image, tip;
  ARGB background, textColor;
  int current;
  int mode;
  Mapping m;
  {
    std::lock_guard guard(lock_);
    m = MappingFor(area.width(), area.height());
    // KeyArea is control-relative, so it is shifted by the area's top-left before testing against
    // the drawn part.
    for (size_t i = 0; i < items_.size(); ++i) {
      const RECT reach = KeyArea(items_[i].rect, m);
      if (drawn.intersects(
              QRect(area.left() + reach.left, area.top() + reach.top, reach.Width(), reach.Height()))) {
        items.push_back(items_[i]);
        indices.push_back(i);
      }
    }
    // Resizing keeps the fits of leading indices and guarantees that every entry of `indices` is a
    // valid index into labels.
    if (kept_->labels.size() != items_.size()) kept_->labels.resize(items_.size());
    layout.reserve(items_.size() * 4);
    // Four numbers per item, its rectangle, so any change in the layout changes the still layer's
    // key.
    for (const KeyItem& item : items_)
      layout.insert(layout.end(),
                    {static_cast<double>(item.rect.left), static_cast<double>(item.rect.top),
                     static_cast<double>(item.rect.right), static_cast<double>(item.rect.bottom)});
    image = keyboardImage_;
    tip = tip_;
    background = background_;
    textColor = textColor_;
    current = current_;
    mode = mode_;
  }
  // Key rectangles are mapped from here: the area's top-left plus the centring offset.
  const QPointF origin(area.left() + m.x, area.top() + m.y);
  const QImage& picture = kept_->Picture(image);
  const QColor outline(0x8A, 0x90, 0x99);
  const QColor face(0x2A, 0x2E, 0x34);
  auto keyRect = [&](const KeyItem& item) {
    return MapRect(item.rect, m.scale, origin.x(), origin.y()).adjusted(1, 1, -1, -1);
  };
  auto drawBackdrop = [&](QPainter& p) {
    // Alpha 0 in the top byte skips the fill.
    if ((background >> 24) != 0) p.fillRect(area, ToQColor(background));
    if (m.scale > 0 && !picture.isNull()) {
      // The picture fills the mapped area of the layout's size.
      const double w = (area.width() - 2 * m.x), h = (area.height() - 2 * m.y);
      p.drawImage(QRectF(origin.x(), origin.y(), w, h), picture);
    }
  };
  // The backdrop and (without a picture) every key's face: what no light or mark changes.
  auto drawStill = [&](QPainter& p) {
    drawBackdrop(p);
    // Faces are drawn only when there is no picture, and only for the keys in `items`.
    if (m.scale <= 0 || !picture.isNull()) return;
    p.setPen(QPen(outline, 1));
    p.setBrush(face);
    for (const KeyItem& item : items) {
      const QRectF key = keyRect(item);
      if (key.width() <= 0 || key.height() <= 0) continue;
      const double radius = std::min(4.0, key.height() / 6);
      p.drawRoundedRect(key, radius, radius);
    }
  };
  // The faces may all go first only where no key's lights, marks or label reach the pixels of a
  // face drawn after it.
  bool stillFirst = true;
  // Every value the still drawing depends on: area size, background, picture identity, render
  // hints, mapping and each item's rectangle.
  std::vector<double> still{static_cast<double>(area.width()),
                            static_cast<double>(area.height()),
                            static_cast<double>(background),
                            static_cast<double>(picture.cacheKey()),
                            static_cast<double>(picture.isNull()),
                            static_cast<double>(painter.renderHints()),
                            m.scale,
                            m.x,
                            m.y};
  still.insert(still.end(), layout.begin(), layout.end());
  // Drawing every face first gives the same pixels as drawing key by key only if no key's marks
  // reach a face drawn later. The marks rectangle grows by 2.5 for a checked key's outline, and f
  // counts the faces in the same order and with the same skip as `faces`, so faces[f..] belong to
  // later keys.
  if (m.scale > 0 && picture.isNull()) {
    std::vector<QRect> faces;
    for (const KeyItem& item : items) {
      const QRectF key = keyRect(item);
      if (key.width() <= 0 || key.height() <= 0) continue;
      faces.push_back(key.adjusted(-1, -1, 1, 1).toAlignedRect());
    }
    for (size_t k = 0, f = 0; k < items.size() && stillFirst; ++k) {
      const QRectF key = keyRect(items[k]);
      if (key.width() <= 0 || key.height() <= 0) continue;
      ++f;  // faces[f..] are drawn after this key
      const double reach = items[k].checked ? 2.5 : 0;
      const QRect marks = key.adjusted(-reach, -reach, reach, reach).toAlignedRect();
      for (size_t later = f; later < faces.size() && stillFirst; ++later)
        if (marks.intersects(faces[later])) stillFirst = false;
    }
  }
  // The layer is used only when the faces may go first; otherwise, or when Place returns false,
  // the backdrop is drawn here directly.
  const bool layered = stillFirst && still_->Place(painter, area, drawn, still, drawStill);
  if (!layered) drawBackdrop(painter);  // and each face just before its key's marks
  const QColor text = ToQColor(textColor);
  const QColor checkFill(0x3C, 0x8C, 0xE6, 0x90);
  const QColor checkLine(0x3C, 0x8C, 0xE6);
  const QColor currentLine(0xFF, 0xC0, 0x30);
  const QColor barred(0xE0, 0x40, 0x40);
  // Mode 0: every light is off, the keys show dark; above 100 the keys carry only their marks.
  const bool displayMode = mode == kDisplayMode;
  const bool lightMode = displayMode || (mode > 0 && mode < kFirstMarkMode);
  for (size_t k = 0; k < items.size(); ++k) {
    const KeyItem& item = items[k];
    const size_t index = indices[k];
    // Without a scale no key, outline or label is drawn.
    if (m.scale <= 0) break;
    const QRectF key = keyRect(item);
    if (key.width() <= 0 || key.height() <= 0) continue;
    const double radius = std::min(4.0, key.height() / 6);
    // Faces not already drawn by the still layer are drawn here, each right before its own marks.
    if (picture.isNull() && !layered) {
      painter.setPen(QPen(outline, 1));
      painter.setBrush(face);
      painter.drawRoundedRect(key, radius, radius);
    }
    std::optional<QColor> light = lightMode ? LightColor(item) : std::nullopt;
    // Display mode fills the whole key, black when off; other light modes inset the fill by a
    // pixel so the face's outline stays visible.
    if (displayMode) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(light.value_or(QColor(0, 0, 0)));
      painter.drawRoundedRect(key, radius, radius);
    } else if (light) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(*light);
      painter.drawRoundedRect(key.adjusted(1, 1, -1, -1), radius, radius);
    }
    if (item.checked) {
      painter.setPen(QPen(checkLine, lightMode ? 3.0 : 1.5));
      painter.setBrush(lightMode ? QBrush(Qt::NoBrush) : QBrush(checkFill));  // the light stays visible
      painter.drawRoundedRect(key, radius, radius);
    }
    // A translucent black veil, then a cross over the key's middle half.
    if (item.disabledMark) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, 0x90));
      painter.drawRoundedRect(key, radius, radius);
      painter.setPen(QPen(barred, 1.5));
      const QRectF cross =
          key.adjusted(key.width() / 4, key.height() / 4, -key.width() / 4, -key.height() / 4);
      painter.drawLine(cross.topLeft(), cross.bottomRight());
      painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
    // Without a picture every key shows its name; on a picture only a caption is written.
    const std::wstring* label = item.caption ? &*item.caption : picture.isNull() ? &item.name : nullptr;
    if (label && !label->empty()) {
      // A bright light gets dark writing.
      QColor pen = light && light->lightness() > 150 ? QColor(0x20, 0x20, 0x20) : text;
      if (item.disabledMark) pen.setAlpha(0x80);
      painter.setPen(pen);
      // The label box is inset 2 pixels on each side, and the largest size is 30% of the key
      // height, clamped: height 40 gives 12, height 20 gives 6 and so 7. Text and fit are kept per
      // item index, so an unchanged label is neither converted nor measured again.
      key_label::Paint(painter, key.adjusted(2, 0, -2, 0), kept_->Text(index, *label),
                       std::clamp(static_cast<int>(key.height() * 0.3), 7, 14), kept_->labels[index]);
    }
  }
  // The current key's outline goes over its neighbours' faces.
  for (const KeyItem& item : items) {
    if (m.scale <= 0 || item.code != current) continue;
    const QRectF key = MapRect(item.rect, m.scale, origin.x(), origin.y()).adjusted(1, 1, -1, -1);
    const double radius = std::min(4.0, key.height() / 6);
    painter.setPen(QPen(currentLine, 2.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(key, radius, radius);
  }
  // The tip is shown only while no key is current, centred in a 20-pixel band just above the
  // area's bottom.
  if (current == -1 && !tip.empty()) {
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRect(area.left(), area.bottom() - 22, area.width(), 20), Qt::AlignCenter,
                     ToQString(tip));
  }
  // A control that is not effectively enabled is dimmed over everything drawn.
  if (!IsEffectivelyEnabled()) painter.fillRect(area, QColor(0, 0, 0, 0x60));
}
