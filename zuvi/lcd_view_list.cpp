/*
 * Keeps a slot record (folder, picture, frame count) per led_id in slots_, beside the base list
 * box's rows, whose data holds that led_id. Each read goes from row index to row data to map
 * entry, always under lock_. Paint copies every row's picture and count under the lock and then
 * draws without it. Each drawn row gets a tinted background, a thumbnail at the frame's 240:135
 * proportion, and the frame count, which sits beside the thumbnail or over its lower edge when
 * space is short.
 */
#include "zuvi/lcd_view_list.h"

#include <QPainter>
#include <algorithm>
#include <vector>

#include "zuvi/internal.h"

using namespace zuvi_internal;

namespace {

constexpr int kFrameWidth = 240;
constexpr int kFrameHeight = 135;

}  // namespace

// Rows here are taller than the base list's default, to fit a thumbnail.
LCDViewList::LCDViewList() { itemHeight_ = 84; }

int LCDViewList::AddItem(const std::wstring& folder, const std::wstring& picture, int frames, int ledId) {
  {
    std::lock_guard guard(lock_);
    // A second AddItem with the same ledId replaces the slot but still appends a row, so both rows
    // then read that one slot. AddString takes lock_ itself, so it runs only after this guard's
    // scope has closed.
    slots_[ledId] = Slot{folder, picture, frames};
  }
  return AddString(folder, ledId);
}

// SetCurData selects the first row whose data equals ledId.
bool LCDViewList::SetItemLEDIdSelect(int ledId) { return SetCurData(ledId); }

// The caller must hold lock_. The index is range-checked before items_ is read.
const LCDViewList::Slot* LCDViewList::SlotOf(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  auto found = slots_.find(static_cast<int>(items_[index].data));
  return found == slots_.end() ? nullptr : &found->second;
}

int LCDViewList::GetItemLEDId(int index) const {
  std::lock_guard guard(lock_);
  // A row added through the base list with data 5 but no slot reads 0, not 5.
  return SlotOf(index) ? static_cast<int>(items_[index].data) : 0;
}

std::wstring LCDViewList::GetItemFolder(int index) const {
  std::lock_guard guard(lock_);
  const Slot* slot = SlotOf(index);
  return slot ? slot->folder : std::wstring();
}

std::wstring LCDViewList::GetItemPicture(int index) const {
  std::lock_guard guard(lock_);
  const Slot* slot = SlotOf(index);
  return slot ? slot->picture : std::wstring();
}

int LCDViewList::GetItemFrameSize(int index) const {
  std::lock_guard guard(lock_);
  const Slot* slot = SlotOf(index);
  return slot ? slot->frames : 0;
}

// This repeats SlotOf's lookup, but needs a mutable entry. UpdateControl runs after the lock is
// released.
bool LCDViewList::SetFrameData(int index, const std::wstring& picture, int frames) {
  {
    std::lock_guard guard(lock_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    auto found = slots_.find(static_cast<int>(items_[index].data));
    if (found == slots_.end()) return false;
    found->second.picture = picture;
    found->second.frames = frames;
  }
  UpdateControl();
  return true;
}

void LCDViewList::Paint(QPainter& painter, const QRect& area) {
  struct Row {
    std::wstring picture;
    int frames = 0;
    bool slot = false;
  };
  // Thumbnails are drawn from this snapshot, so lock_ is not held while painting.
  std::vector<Row> rows;
  int current, height, first;
  {
    std::lock_guard guard(lock_);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      const Slot* slot = SlotOf(i);
      rows.push_back(slot ? Row{slot->picture, slot->frames, true} : Row{});
    }
    current = current_;
    height = itemHeight_;
    // With an area 300 high and rows 84 high, 3 rows fit, and FirstVisibleRow scrolls so the
    // selected row is among them.
    first = FirstVisibleRow(area.height() / height);
  }
  // The loop stops once a row would start below the area, so the last row may be cut off.
  for (int i = first; i < static_cast<int>(rows.size()) && (i - first) * height < area.height(); ++i) {
    QRect row(area.left(), area.top() + (i - first) * height, area.width(), height);
    painter.fillRect(row.adjusted(2, 2, -2, -2),
                     i == current ? QColor(0x3C, 0x8C, 0xE6, 0x90) : QColor(0xFF, 0xFF, 0xFF, 0x18));
    QRect box = row.adjusted(6, 6, -6, -6);
    int thumbHeight = box.height();
    // A row 84 high gives a box 72 high and a thumbnail 72 × 240 / 135 = 128 wide, capped at the
    // box width.
    int thumbWidth = std::min(box.width(), thumbHeight * kFrameWidth / kFrameHeight);
    QRect thumb(box.left(), box.top(), thumbWidth, thumbHeight);
    PaintThumbnail(painter, rows[i].picture, thumb);
    // A row without a slot still gets a thumbnail from an empty picture, but no count.
    if (!rows[i].slot) continue;
    QRect count = box.adjusted(thumbWidth + 6, 0, 0, 0);
    // When fewer than 24 pixels remain beside the thumbnail, the count moves onto the thumbnail's
    // bottom 18-pixel strip.
    if (count.width() < 24) count = thumb.adjusted(0, thumb.height() - 18, -2, 0);
    PaintText(painter, count, std::to_wstring(rows[i].frames));
  }
}
