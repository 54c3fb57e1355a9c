/*
 * Shows a chooser of key functions as groups of items, scrolled vertically. Each group is a
 * heading row followed by its items in as many columns as the width allows. Items are addressed by
 * a flat index that counts items across all groups in order and skips headings; checked_ holds the
 * chosen item (-1 for none) and scroll_ the pixel offset. LayoutCells rebuilds the geometry from
 * the width on every call, and ClampedScroll, ItemIndexAt, ItemPoint and Paint all use it, so hits
 * and drawing agree. State changes under lock_ and is followed by UpdateControl, and the wheel and
 * clicks reach the state through ScrollBy and UserPick.
 */
#include "zuvi/key_func_control.h"

#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "zuvi/control_widget.h"
#include "zuvi/internal.h"

using namespace zuvi_internal;

namespace {

constexpr int kPad = 6;
constexpr int kHeadingHeight = 28;
constexpr int kRowHeight = 26;
constexpr int kGroupGap = 8;
constexpr int kMinColumnWidth = 130;
// One wheel notch of 120 angle units scrolls two rows, 52 pixels.
constexpr int kWheelStep = 2 * kRowHeight;  // per notch of the wheel

// Scrolls the rows with the mouse wheel.
class ChooserWidget : public ControlWidget {
 public:
  using ControlWidget::ControlWidget;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    auto* chooser = static_cast<KeyFuncControl*>(Control());
    if (!chooser) return;
    // A positive delta (wheel turned away from the user) lowers the offset: a delta of 120 gives
    // ScrollBy(-52).
    chooser->ScrollBy(-event->angleDelta().y() * kWheelStep / 120);
    event->accept();
  }
};

}  // namespace

void KeyFuncControl::InitItemInfo(std::vector<KeyFuncGroup> groups) {
  {
    std::lock_guard guard(lock_);
    groups_ = std::move(groups);
    // New groups drop the choice and return the view to the top.
    checked_ = -1;
    scroll_ = 0;
  }
  UpdateControl();
}

void KeyFuncControl::SetGroupHeading(size_t group, const std::wstring& heading) {
  {
    std::lock_guard guard(lock_);
    // An index past the last group is ignored.
    if (group >= groups_.size()) return;
    groups_[group].heading = heading;
  }
  UpdateControl();
}

void KeyFuncControl::SetItemDesc(int value, const std::wstring& text) {
  {
    std::lock_guard guard(lock_);
    // Every item with this value gets the text, in all groups.
    for (KeyFuncGroup& group : groups_)
      for (KeyFuncItem& item : group.items)
        if (item.value == value) item.text = text;
  }
  UpdateControl();
}

std::wstring KeyFuncControl::GetItemDesc(int value) const {
  std::lock_guard guard(lock_);
  // Returns the text of the first item with the value in flat order, or empty text when no item
  // has it.
  for (const KeyFuncGroup& group : groups_)
    for (const KeyFuncItem& item : group.items)
      if (item.value == value) return item.text;
  return {};
}

int KeyFuncControl::GetItemCount() const {
  std::lock_guard guard(lock_);
  size_t count = 0;
  for (const KeyFuncGroup& group : groups_) count += group.items.size();
  return static_cast<int>(count);
}

const KeyFuncItem* KeyFuncControl::ItemByIndex(int flatIndex) const {
  // Walks the groups, taking off each group's size: with groups of 3 and 4 items, index 5 is item
  // 2 of the second group. An index past the last item gives null. It reads groups_ unlocked, and
  // every caller here holds lock_.
  if (flatIndex < 0) return nullptr;
  size_t index = static_cast<size_t>(flatIndex);
  for (const KeyFuncGroup& group : groups_) {
    if (index < group.items.size()) return &group.items[index];
    index -= group.items.size();
  }
  return nullptr;
}

void KeyFuncControl::SetItemCheckByItemData(int value, int value2, int value3) {
  const RECT r = GetRect();
  {
    std::lock_guard guard(lock_);
    // The first item whose three values all match is checked; when none matches, nothing is
    // checked and the scroll stays.
    checked_ = -1;
    int index = 0;
    for (const KeyFuncGroup& group : groups_) {
      for (const KeyFuncItem& item : group.items) {
        if (item.value == value && item.value2 == value2 && item.value3 == value3) {
          checked_ = index;
          break;
        }
        ++index;
      }
      if (checked_ >= 0) break;
    }
    // Scrolls by the least amount that shows the checked cell whole: a cell above the view moves
    // to its top, a cell below it to its bottom, and the offset is then clamped.
    if (checked_ >= 0 && r.Height() > 0) {
      int total = 0;
      for (const Cell& cell : LayoutCells(r.Width(), &total)) {
        if (cell.flatIndex != checked_) continue;
        if (cell.top < scroll_)
          scroll_ = cell.top;
        else if (cell.top + cell.height > scroll_ + r.Height())
          scroll_ = cell.top + cell.height - r.Height();
      }
      scroll_ = ClampedScroll(scroll_, r.Width(), r.Height());
    }
  }
  UpdateControl();
}

bool KeyFuncControl::GetCurItemData(int* kind, int* value, int* value2, int* value3,
                                    std::wstring* text) const {
  std::lock_guard guard(lock_);
  const KeyFuncItem* item = ItemByIndex(checked_);
  if (!item) return false;
  if (kind) *kind = item->kind;
  if (value) *value = item->value;
  if (value2) *value2 = item->value2;
  if (value3) *value3 = item->value3;
  if (text) *text = item->text;
  return true;
}

std::vector<KeyFuncGroup> KeyFuncControl::Groups() const { return GetState(groups_); }

int KeyFuncControl::CheckedIndex() const { return GetState(checked_); }

int KeyFuncControl::ScrollOffset() const { return GetState(scroll_); }

void KeyFuncControl::ScrollBy(int pixels) {
  const RECT r = GetRect();
  {
    std::lock_guard guard(lock_);
    const int scroll = ClampedScroll(scroll_ + pixels, r.Width(), r.Height());
    // When the offset does not change (already at an end), no repaint is asked for.
    if (scroll == scroll_) return;
    scroll_ = scroll;
  }
  UpdateControl();
}

std::vector<KeyFuncControl::Cell> KeyFuncControl::LayoutCells(int width, int* totalHeight) const {
  std::vector<Cell> cells;
  // Width 300 leaves 288 inside the padding, room for 2 columns of at least 130, each 144 wide.
  const int inner = std::max(1, width - 2 * kPad);
  const int columns = std::max(1, inner / kMinColumnWidth);
  const int columnWidth = inner / columns;
  int top = kPad;
  int flat = 0;
  for (int g = 0; g < static_cast<int>(groups_.size()); ++g) {
    // Heading cells carry flat index -1 and span the full inner width.
    cells.push_back(Cell{-1, g, -1, kPad, top, inner, kHeadingHeight});
    top += kHeadingHeight;
    const int count = static_cast<int>(groups_[g].items.size());
    // Item i sits in column i % columns and row i / columns below the heading: with 2 columns,
    // item 3 is in column 1, row 1.
    for (int i = 0; i < count; ++i)
      cells.push_back(Cell{flat++, g, i, kPad + (i % columns) * columnWidth, top + (i / columns) * kRowHeight,
                           columnWidth, kRowHeight});
    // Moves past the rows, rounded up, plus the gap: 5 items in 2 columns take 3 rows, 78 + 8
    // pixels.
    top += (count + columns - 1) / columns * kRowHeight + kGroupGap;
  }
  *totalHeight = top;
  return cells;
}

int KeyFuncControl::ClampedScroll(int scroll, int width, int height) const {
  int total = 0;
  LayoutCells(width, &total);
  // Offsets run from 0 to the content height minus the view height, and stay 0 when everything
  // fits: content 400 in a view of 150 gives 0 to 250.
  return std::clamp(scroll, 0, std::max(0, total - height));
}

int KeyFuncControl::ItemIndexAt(POINT point) const {
  const RECT r = GetRect();
  std::lock_guard guard(lock_);
  const int x = point.x - r.left;
  const int y = point.y - r.top;
  // Coordinates are made relative to the control, and points outside it hit nothing.
  if (x < 0 || y < 0 || x >= r.Width() || y >= r.Height()) return -1;
  int total = 0;
  for (const Cell& cell : LayoutCells(r.Width(), &total)) {
    const int top = cell.top - scroll_;
    const bool whole = top >= 0 && top + cell.height <= r.Height();  // only whole rows are drawn
    // Heading cells never match, having flat index -1.
    if (cell.flatIndex >= 0 && whole && x >= cell.left && x < cell.left + cell.width && y >= top &&
        y < top + cell.height)
      return cell.flatIndex;
  }
  return -1;
}

bool KeyFuncControl::ItemPoint(int flatIndex, POINT* point) {
  const RECT r = GetRect();
  if (flatIndex < 0) return false;
  {
    std::lock_guard guard(lock_);
    int total = 0;
    const std::vector<Cell> cells = LayoutCells(r.Width(), &total);
    auto cell =
        std::find_if(cells.begin(), cells.end(), [&](const Cell& c) { return c.flatIndex == flatIndex; });
    // A cell taller than the control can never be shown whole, so it has no point.
    if (cell == cells.end() || cell->height > r.Height()) return false;
    // Scrolls the item into view the same way SetItemCheckByItemData does, so the centre returned
    // lies in a drawn row; the new offset is kept and repainted.
    if (cell->top < scroll_)
      scroll_ = cell->top;
    else if (cell->top + cell->height > scroll_ + r.Height())
      scroll_ = cell->top + cell->height - r.Height();
    scroll_ = ClampedScroll(scroll_, r.Width(), r.Height());
    *point = POINT{r.left + cell->left + cell->width / 2, r.top + cell->top - scroll_ + cell->height / 2};
  }
  UpdateControl();
  return true;
}

bool KeyFuncControl::UserPick(int flatIndex) {
  // A hidden or disabled control takes no pick, and an index with no item is refused before
  // anything changes.
  if (!IsEffectivelyVisible() || !IsEffectivelyEnabled()) return false;
  {
    std::lock_guard guard(lock_);
    if (!ItemByIndex(flatIndex)) return false;
    checked_ = flatIndex;
  }
  // The repaint is asked for before the window hears NOTIFY_CLICK with the flat index.
  UpdateControl();
  Notify(NOTIFY_CLICK, flatIndex);
  return true;
}

void KeyFuncControl::OnInput(const MouseInput& input) {
  if (input.button != MouseInput::Left) return;
  // -1 comes back for headings, partly shown rows and free space, which pick nothing.
  const int index = ItemIndexAt(input.point);
  if (index >= 0) UserPick(index);
}

QWidget* KeyFuncControl::CreateWidget(QWidget* parent) { return new ChooserWidget(this, parent); }

void KeyFuncControl::Paint(QPainter& painter, const QRect& area) {
  std::vector<KeyFuncGroup> groups;
  std::vector<Cell> cells;
  int checked, scroll, total = 0;
  ARGB textColor;
  {
    std::lock_guard guard(lock_);
    groups = groups_;
    checked = checked_;
    // The offset is clamped to the size being painted and stored back, so a view that grew does
    // not stay scrolled past the end.
    scroll = scroll_ = ClampedScroll(scroll_, area.width(), area.height());
    cells = LayoutCells(area.width(), &total);
    textColor = textColor_;
  }
  painter.save();
  painter.setClipRect(area);
  painter.setPen(QColor(0x50, 0x55, 0x5C));
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  QColor headingColor = ToQColor(textColor);
  // A disabled control draws its headings at half alpha.
  if (!IsEffectivelyEnabled()) headingColor.setAlpha(headingColor.alpha() / 2);
  for (const Cell& cell : cells) {
    const QRect box(area.left() + cell.left, area.top() + cell.top - scroll, cell.width, cell.height);
    if (box.top() < area.top() || box.bottom() > area.bottom()) continue;  // whole rows only, never cut
    if (cell.flatIndex < 0) {
      QFont font = painter.font();
      font.setPixelSize(14);
      font.setBold(true);
      painter.setFont(font);
      painter.setPen(headingColor);
      painter.drawText(box.adjusted(4, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom,
                       ToQString(groups[cell.group].heading));
      painter.setPen(QColor(0x50, 0x55, 0x5C));
      // Each heading is underlined along its bottom edge.
      painter.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
      continue;
    }
    // The checked item gets a rounded, half-transparent highlight behind its text.
    if (cell.flatIndex == checked) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0x3C, 0x8C, 0xE6, 0xA0));
      painter.drawRoundedRect(QRectF(box).adjusted(1, 2, -1, -2), 3, 3);
    }
    PaintText(painter, box.adjusted(6, 0, 0, 0), groups[cell.group].items[cell.item].text);
  }
  // The scroll bar appears only when the content is taller than the view.
  if (total > area.height()) {
    // Where the shown rows lie among all of them.
    const int barHeight = std::max(16, area.height() * area.height() / total);
    // The thumb's height is the view's share of the content, at least 16 pixels: a view of 150
    // over content of 400 gives 56, and at scroll 250 its top is at 94, so it ends at the bottom.
    const int barTop = (area.height() - barHeight) * scroll / std::max(1, total - area.height());
    painter.fillRect(QRect(area.right() - 4, area.top() + barTop, 3, barHeight),
                     QColor(0x8A, 0x90, 0x99, 0xA0));
  }
  painter.restore();
}
