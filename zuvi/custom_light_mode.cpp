#include "zuvi/custom_light_mode.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "zuvi/internal.h"
#include "zuvi/key_label.h"

using namespace zuvi_internal;

namespace {

// The view's own animation step; the window ticks faster.
constexpr std::int64_t kAnimationStepMs = 40;
// The least time between two drawn frames: a worker updating the view faster (the live preview)
// has its frames drawn about 16 times a second.
constexpr std::int64_t kDrawStepMs = 60;
// The effect every key runs under LoadColorFulEffect: any id other than 0, 1 and 7 sweeps.
constexpr int kSweepEffect = 2;
constexpr int kMaxSpeed = 100;

QColor FrameColor(const light_effect::Frame& frame) {
  if (frame.state == 0) return QColor(0x16, 0x18, 0x1C);
  int red = frame.color & 0xFF, green = (frame.color >> 8) & 0xFF, blue = (frame.color >> 16) & 0xFF;
  if (frame.state == 7) {
    const int level = std::clamp(frame.level, 0, 256);
    red = red * level / 256;
    green = green * level / 256;
    blue = blue * level / 256;
  }
  return QColor(red, green, blue);
}

// How far a key's drawing reaches past its rectangle: the check outline's half width and its
// anti-aliasing.
constexpr int kPaintMargin = 3;

// The control-relative pixels a key's drawing may touch.
QRect KeyArea(const RECT& r, const key_layout::Mapping& m) {
  return QRectF(m.x + r.left * m.scale, m.y + r.top * m.scale, r.Width() * m.scale, r.Height() * m.scale)
      .toAlignedRect()
      .adjusted(-kPaintMargin, -kPaintMargin, kPaintMargin, kPaintMargin);
}

}  // namespace

CustomLightMode::CustomLightMode() : kept_(std::make_unique<key_label::Kept>()) {}

CustomLightMode::~CustomLightMode() = default;

bool CustomLightMode::Unsettle() {
  const bool resting = !stale_ && !moving_;
  stale_ = true;
  return resting;
}

template <typename F>
void CustomLightMode::Update(F change) {
  bool wake;
  {
    std::lock_guard guard(lock_);
    change();
    wake = Unsettle();
  }
  if (wake) WakeMTimer();
  UpdateControl();
}

template <typename S, typename F>
void CustomLightMode::Change(S select, F change) {
  Update([&] {
    for (CustomLightItem& item : items_)
      if (select(item)) change(item);
  });
}

void CustomLightMode::ClearItem() {
  Update([this] {
    items_.clear();
    ++generation_;
  });
}

void CustomLightMode::AddKeyItem(const std::wstring& name, const std::wstring& desc, int code,
                                 const RECT& rect, const std::wstring& icon) {
  Update([&] {
    CustomLightItem item;
    item.name = name;
    item.desc = desc;
    item.code = code;
    item.rect = rect;
    item.icon = icon;
    items_.push_back(std::move(item));
    ++generation_;
  });
}

void CustomLightMode::SetKeyboardImage(const std::wstring& file) { SetState(keyboardImage_, file); }

void CustomLightMode::SetKeyboardType(int type) { SetState(type_, type); }

void CustomLightMode::SetWidthAndHeight(int width, int height) {
  Update([&] {
    width_ = width;
    height_ = height;
  });
}

void CustomLightMode::LoadColorFulEffect() {
  Update([this] { whole_ = Whole::kColorful; });
}

void CustomLightMode::SetColorEffect(std::uint32_t color) {
  Update([&] {
    whole_ = Whole::kSteady;
    wholeColor_ = color & 0xFFFFFF;
  });
}

void CustomLightMode::SetKeyInfo(int code, int effect, std::uint32_t color, int type, int colorType) {
  Change([code](const CustomLightItem& item) { return item.code == code; },
         [&](CustomLightItem& item) {
           item.effect = effect;
           item.color = color;
           item.type = type;
           item.colorType = colorType;
         });
}

void CustomLightMode::SetCheckKeyColor(std::uint32_t color, int colorful) {
  Change([](const CustomLightItem& item) { return item.checked; },
         [&](CustomLightItem& item) {
           item.color = color;
           item.colorType = colorful;
         });
}

void CustomLightMode::SetKeyLightMode(int effect) {
  Change([](const CustomLightItem& item) { return item.checked; },
         [effect](CustomLightItem& item) { item.effect = effect; });
}

void CustomLightMode::SetCheckColorType(int colorType) {
  Change([](const CustomLightItem& item) { return item.checked; },
         [colorType](CustomLightItem& item) { item.colorType = colorType; });
}

void CustomLightMode::ResetAllItemsColor(std::uint32_t color) {
  Change([](const CustomLightItem&) { return true; }, [color](CustomLightItem& item) { item.color = color; });
}

void CustomLightMode::SetKeyCheck(int code, bool checked) {
  Change([code](const CustomLightItem& item) { return item.code == code; },
         [checked](CustomLightItem& item) { item.checked = checked; });
}

void CustomLightMode::ResetAllItemCheck(bool checked) {
  Change([](const CustomLightItem&) { return true; },
         [checked](CustomLightItem& item) { item.checked = checked; });
}

void CustomLightMode::ResetAllKeyInfo() {
  Update([this] {
    for (CustomLightItem& item : items_) {
      item.effect = 0;
      item.color = 0;
      item.colorType = 0;
      item.type = 0;
    }
    whole_ = Whole::kNone;
  });
}

void CustomLightMode::SetSpeed(int speed) {
  Update([&] { speed_ = speed; });
}

int CustomLightMode::GetSpeed() const { return GetState(speed_); }

void CustomLightMode::SetBrightNess(int brightness) { SetState(brightness_, brightness); }

int CustomLightMode::GetBrightNess() const { return GetState(brightness_); }

std::vector<CustomLightItem> CustomLightMode::GetKeyItems() const { return GetState(items_); }

void CustomLightMode::UpdateLightEffect(std::int64_t nowMs) {
  // Copy the inputs, compute outside the lock, and put the frames back only onto the same items.
  std::vector<light_effect::Key> keys;
  std::uint64_t generation;
  int speed;
  bool still;
  {
    std::lock_guard guard(lock_);
    keys.reserve(items_.size());
    for (const CustomLightItem& item : items_) {
      light_effect::Key key{item.rect, item.color & 0xFFFFFF, item.effect, item.colorType};
      if (whole_ == Whole::kColorful) key.effect = kSweepEffect;
      if (whole_ == Whole::kSteady) key = {item.rect, wholeColor_, 1, 0};
      keys.push_back(key);
    }
    generation = generation_;
    speed = std::clamp(speed_, 0, kMaxSpeed);
    still = whole_ == Whole::kColorful;
    // A change after this point unsettles the view again.
    stale_ = false;
    moving_ = !still && light_effect::Moves(keys);
  }
  // The keyboard's own colour effect is shown as its rainbow standing still: each key the hue of
  // its place across the keyboard.
  const std::vector<light_effect::Frame> frames = light_effect::Frames(keys, still ? 0 : nowMs, speed);
  const RECT control = GetRect();
  std::vector<RECT> areas;
  bool wake = false;
  {
    std::lock_guard guard(lock_);
    if (generation != generation_) return;  // the layout was reloaded meanwhile
    // The view's own animation waits a whole step after any update, so a page whose worker
    // updates the view on every pass (the live preview) animates it with the frames it sends.
    lastTick_ = nowMs;
    const Mapping m = MappingFor(control.Width(), control.Height());
    for (size_t i = 0; i < items_.size() && i < frames.size(); ++i) {
      CustomLightItem& item = items_[i];
      // Only what shows counts: a frame whose colour comes out the same draws nothing.
      if (m.scale > 0 && FrameColor(frames[i]) != FrameColor(item.frame)) {
        const QRect area = KeyArea(item.rect, m);
        areas.push_back(RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
      }
      item.frame = frames[i];
    }
    if (!areas.empty()) {
      ++redraws_;
      // A frame that comes less than a draw step after the last drawn one waits for the tick that
      // ends the step; a newer frame meanwhile is drawn in its place.
      if (lastDrawn_ != INT64_MIN && nowMs >= lastDrawn_ && nowMs - lastDrawn_ < kDrawStepMs) {
        wake = waiting_.empty() && !moving_;
        waiting_.insert(waiting_.end(), areas.begin(), areas.end());
        areas.clear();
      } else {
        lastDrawn_ = nowMs;
        areas.insert(areas.end(), waiting_.begin(), waiting_.end());
        waiting_.clear();
      }
    }
  }
  if (wake) WakeMTimer();
  RepaintAreas(areas);
}

void CustomLightMode::SetClock(std::function<std::int64_t()> nowMs) {
  {
    std::lock_guard guard(lock_);
    clock_ = std::move(nowMs);
    lastTick_ = INT64_MIN;
    stale_ = true;
  }
  AddMTimer();
}

bool CustomLightMode::WantsMTimer() const {
  std::lock_guard guard(lock_);
  return stale_ || moving_ || !waiting_.empty();
}

void CustomLightMode::OnMTimer() {
  const bool visible = IsEffectivelyVisible();
  std::function<std::int64_t()> clock;
  {
    std::lock_guard guard(lock_);
    // A hidden view is drawn whole when it shows again.
    if (!visible) waiting_.clear();
    clock = clock_;
  }
  if (!visible || !clock) return;
  const std::int64_t now = clock();
  std::vector<RECT> due;
  {
    std::lock_guard guard(lock_);
    if (!waiting_.empty() && (now < lastDrawn_ || now - lastDrawn_ >= kDrawStepMs)) {
      due.swap(waiting_);
      lastDrawn_ = now;
    }
  }
  RepaintAreas(due);
  {
    std::lock_guard guard(lock_);
    if (lastTick_ != INT64_MIN && now - lastTick_ < kAnimationStepMs && now >= lastTick_) return;
    lastTick_ = now;
  }
  UpdateLightEffect(now);
}

int CustomLightMode::Redraws() const { return GetState(redraws_); }

std::wstring CustomLightMode::Image() const { return GetState(keyboardImage_); }

int CustomLightMode::Type() const { return GetState(type_); }

CustomLightMode::Mapping CustomLightMode::MappingFor(int width, int height) const {
  return key_layout::Fit(width_, height_, items_, width, height);
}

int CustomLightMode::KeyAt(POINT point) const {
  const RECT r = GetRect();
  std::lock_guard guard(lock_);
  const int index =
      key_layout::ItemAt(items_, MappingFor(r.Width(), r.Height()), point.x - r.left, point.y - r.top);
  return index < 0 ? -1 : items_[index].code;
}

std::optional<POINT> CustomLightMode::KeyPoint(int code) const {
  const RECT r = GetRect();
  std::lock_guard guard(lock_);
  return key_layout::CentreOf(items_, MappingFor(r.Width(), r.Height()), r, code);
}

void CustomLightMode::OnInput(const MouseInput& input) {
  if (input.button != MouseInput::Left) return;
  const RECT r = GetRect();
  {
    std::lock_guard guard(lock_);
    const int index = key_layout::ItemAt(items_, MappingFor(r.Width(), r.Height()), input.point.x - r.left,
                                         input.point.y - r.top);
    if (index < 0) return;
    items_[index].checked = !items_[index].checked;
  }
  UpdateControl();
}

void CustomLightMode::Paint(QPainter& painter, const QRect& area) {
  // Only the keys that reach into the part drawn now (a few keys whose colours changed) are drawn.
  const QRect drawn = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : area;
  struct Key {
    size_t index;  // in items_
    RECT rect;
    QColor light;
    bool checked;
    QString name;
  };
  std::vector<Key> keys;
  std::wstring image;
  ARGB textColor;
  Mapping m;
  {
    std::lock_guard guard(lock_);
    m = MappingFor(area.width(), area.height());
    keys.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
      const CustomLightItem& item = items_[i];
      if (drawn.intersects(KeyArea(item.rect, m).translated(area.topLeft())))
        keys.push_back({i, item.rect, FrameColor(item.frame), item.checked, kept_->Text(i, item.name)});
    }
    if (kept_->labels.size() != items_.size()) kept_->labels.resize(items_.size());
    image = keyboardImage_;
    textColor = textColor_;
  }
  const QPointF origin(area.left() + m.x, area.top() + m.y);
  const QImage& picture = kept_->Picture(image);
  if (m.scale > 0 && !picture.isNull())
    painter.drawImage(QRectF(origin.x(), origin.y(), area.width() - 2 * m.x, area.height() - 2 * m.y),
                      picture);
  const QPen outline(QColor(0x8A, 0x90, 0x99), 1);
  const QPen checkLine(QColor(0x3C, 0x8C, 0xE6), 2.5);
  const QColor darkText(0x10, 0x10, 0x10), lightText = ToQColor(textColor);
  for (const Key& item : keys) {
    if (m.scale <= 0) break;
    const QRectF key(origin.x() + item.rect.left * m.scale + 1, origin.y() + item.rect.top * m.scale + 1,
                     item.rect.Width() * m.scale - 2, item.rect.Height() * m.scale - 2);
    if (key.width() <= 0 || key.height() <= 0) continue;
    const double radius = std::min(4.0, key.height() / 6);
    const QColor& light = item.light;
    painter.setPen(item.checked ? checkLine : outline);
    painter.setBrush(light);
    painter.drawRoundedRect(key, radius, radius);
    if (!item.name.isEmpty() && picture.isNull()) {
      // Dark text on bright keys, light text on dark ones, centred as on the other key pictures.
      const bool bright = light.red() * 299 + light.green() * 587 + light.blue() * 114 > 128000;
      painter.setPen(bright ? darkText : lightText);
      key_label::Paint(painter, key.adjusted(2, 0, -2, 0), item.name,
                       std::clamp(static_cast<int>(key.height() * 0.3), 7, 14), kept_->labels[item.index]);
    }
  }
  if (!IsEffectivelyEnabled()) painter.fillRect(area, QColor(0, 0, 0, 0x60));
}
