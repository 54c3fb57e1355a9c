/*
 * Implements a list box whose rows (text, data, editable flag, mark) and selection sit in items_
 * and current_ under lock_, so mutators may run off the UI thread. Each mutator changes state
 * under the lock and calls UpdateControl after releasing it. Mouse points become rows through
 * RowAt, which uses the same FirstVisibleRow scroll rule that painting does. UserClickRow then
 * moves the selection and sends notifications. A double click on an editable row opens a QLineEdit
 * built on the UI thread; UserFinishEdit closes it, stores the text and reports. CRecordList adds
 * swapping and draws an event mark before each row's text.
 */
#include "zuvi/list_box.h"

#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "zuvi/internal.h"

using namespace zuvi_internal;

// The row index is read under the lock, so an add on another thread cannot change which row is
// returned.
int QelListBox::AddString(const std::wstring& text, std::intptr_t data) {
  int row;
  {
    std::lock_guard guard(lock_);
    items_.push_back({text, data});
    row = static_cast<int>(items_.size()) - 1;
  }
  UpdateControl();
  return row;
}

bool QelListBox::InsertString(int index, const std::wstring& text, std::intptr_t data) {
  {
    std::lock_guard guard(lock_);
    // An index equal to the row count is accepted and appends.
    if (index < 0 || index > static_cast<int>(items_.size())) return false;
    items_.insert(items_.begin() + index, Item{text, data});
    // The selection stays on the same item. For example, with current 2, inserting at 2 moves the
    // selection to 3.
    if (current_ >= index) ++current_;
  }
  UpdateControl();
  return true;
}

bool QelListBox::DeleteString(int index) {
  {
    std::lock_guard guard(lock_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    items_.erase(items_.begin() + index);
    // Deleting the selected row clears the selection instead of moving it to a neighbour.
    if (current_ == index)
      current_ = -1;
    else if (current_ > index)
      --current_;
  }
  UpdateControl();
  return true;
}

void QelListBox::ResetContent() {
  {
    std::lock_guard guard(lock_);
    items_.clear();
    current_ = -1;
  }
  UpdateControl();
}

int QelListBox::GetItemCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(items_.size());
}

std::wstring QelListBox::GetItemText(int index) const {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return {};
  return items_[index].text;
}

std::intptr_t QelListBox::GetItemData(int index) const {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return 0;
  return items_[index].data;
}

bool QelListBox::SetItemData(int index, std::intptr_t data) {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  items_[index].data = data;
  return true;
}

bool QelListBox::ModifyItemString(int index, const std::wstring& text) {
  {
    std::lock_guard guard(lock_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    items_[index].text = text;
  }
  UpdateControl();
  return true;
}

bool QelListBox::ModifyItemStringIf(int index, const std::wstring& expected, const std::wstring& text) {
  {
    std::lock_guard guard(lock_);
    // The check and the write happen in one lock scope, so nothing can change the row between
    // them.
    if (index < 0 || index >= static_cast<int>(items_.size()) || items_[index].text != expected) return false;
    items_[index].text = text;
  }
  UpdateControl();
  return true;
}

bool QelListBox::SetCurSel(int index) {
  {
    std::lock_guard guard(lock_);
    // -1 is accepted and means no selection.
    if (index < -1 || index >= static_cast<int>(items_.size())) return false;
    current_ = index;
  }
  UpdateControl();
  return true;
}

int QelListBox::GetCurSel() const { return GetState(current_); }

bool QelListBox::SetCurData(std::intptr_t data) {
  int row = -1;
  {
    std::lock_guard guard(lock_);
    // The first match wins. The lock is released before SetCurSel, which takes it again.
    for (int i = 0; i < static_cast<int>(items_.size()) && row < 0; ++i)
      if (items_[i].data == data) row = i;
  }
  return row >= 0 && SetCurSel(row);
}

// When GetCurSel gives -1, GetItemData returns 0.
std::intptr_t QelListBox::GetCurData() const { return GetItemData(GetCurSel()); }

void QelListBox::SetItemHeight(int height) {
  {
    std::lock_guard guard(lock_);
    // Non-positive heights are ignored. This keeps itemHeight_ positive for the divisions in
    // RowAt, ItemPoint and the paints.
    if (height > 0) itemHeight_ = height;
  }
  UpdateControl();
}

// The caller must hold lock_, since current_ is read unguarded. With 3 rows shown and current 7,
// the first row is 5, so rows 5..7 show.
int QelListBox::FirstVisibleRow(int rowsShown) const {
  // Keeps the selected row in view.
  if (rowsShown <= 0 || current_ < rowsShown) return 0;
  return current_ - rowsShown + 1;
}

int QelListBox::RowAt(POINT point) const {
  // The rectangle is read before lock_ is taken.
  RECT r = GetRect();
  std::lock_guard guard(lock_);
  int shown = r.Height() / itemHeight_;
  // With a rect 90 high, a height of 30 and current 7, rows 5..7 show; a point 45 below the top
  // maps to row 6.
  int row = FirstVisibleRow(shown) + (point.y - r.top) / itemHeight_;
  // Points below the last row give -1.
  return row >= 0 && row < static_cast<int>(items_.size()) ? row : -1;
}

bool QelListBox::ItemPoint(int row, POINT* point) {
  RECT r = GetRect();
  std::lock_guard guard(lock_);
  const int shown = r.Height() / itemHeight_;
  const int first = FirstVisibleRow(shown);
  if (row < first || row >= first + shown || row >= static_cast<int>(items_.size())) return false;
  *point = POINT{(r.left + r.right) / 2, r.top + (row - first) * itemHeight_ + itemHeight_ / 2};
  return true;
}

void QelListBox::OnInput(const MouseInput& input) {
  UserClickRow(RowAt(input.point), input.button == MouseInput::Right);
}

bool QelListBox::UserClickRow(int row, bool right) {
  // A hidden or disabled list ignores clicks.
  if (!IsEffectivelyVisible() || !IsEffectivelyEnabled()) return false;
  // Row -1 passes this check, so a right click on empty space still reports NOTIFY_RCLICK with -1.
  if (row >= GetItemCount()) return false;
  if (right) {
    // A right click on another row selects it as a left click does, and says so first, so the
    // window's menu acts on the row that it shows as selected.
    if (row >= 0 && GetCurSel() != row) {
      SetCurSel(row);
      Notify(NOTIFY_SELCHANGE, row);
    }
    Notify(NOTIFY_RCLICK, row);
    return true;
  }
  // A left click outside every row does nothing.
  if (row < 0) return false;
  // changed is taken before SetCurSel, so NOTIFY_SELCHANGE fires only on a real change, while
  // NOTIFY_CLICK always fires.
  bool changed = GetCurSel() != row;
  SetCurSel(row);
  if (changed) Notify(NOTIFY_SELCHANGE, row);
  Notify(NOTIFY_CLICK, row);
  return true;
}

bool QelListBox::ShowEdit() {
  int row = GetCurSel();
  if (row < 0) return false;
  {
    std::lock_guard guard(lock_);
    // editing_ is set before the task, so IsEditing is true at once even when the editor is built
    // later on the UI thread.
    editing_ = true;
  }
  RunOnUiThread([this, row] {
    QWidget* list = Widget();
    // Without a widget, or with an editor already open, no second editor is made.
    if (!list || editor_) return;
    auto* editor = new QLineEdit(ToQString(GetItemText(row)), list);
    editor_ = editor;
    int top, height;
    {
      std::lock_guard guard(lock_);
      height = itemHeight_;
      // The editor's top uses the same scroll rule as Paint, so it covers the row as drawn.
      top = (row - FirstVisibleRow(list->height() / height)) * height;
    }
    // Focus moves out of the lock: another field losing it reports to the window.
    editor->setGeometry(0, top, list->width(), height);
    editor->selectAll();
    editor->show();
    editor->setFocus();
    // editingFinished fires on Enter or when focus leaves. Its connection has the editor as
    // context, so it ends with the editor.
    QObject::connect(editor, &QLineEdit::editingFinished, editor,
                     [this, editor] { UserFinishEdit(FromQString(editor->text())); });
  });
  return true;
}

bool QelListBox::SetItemEditable(int index, bool editable) {
  std::lock_guard guard(lock_);
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  items_[index].editable = editable;
  return true;
}

bool QelListBox::SetItemImage(int index, int image) {
  {
    std::lock_guard guard(lock_);
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    items_[index].image = image;
  }
  UpdateControl();
  return true;
}

int QelListBox::GetItemImage(int index) const {
  std::lock_guard guard(lock_);
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[index].image : -1;
}

bool QelListBox::IsItemEditable(int index) const {
  std::lock_guard guard(lock_);
  return index >= 0 && index < static_cast<int>(items_.size()) && items_[index].editable;
}

bool QelListBox::UserDoubleClickRow(int row) {
  if (!UserClickRow(row)) return false;
  if (IsItemEditable(row)) ShowEdit();
  return true;
}

void QelListBox::OnDoubleClick(const MouseInput& input) {
  if (input.button == MouseInput::Left) UserDoubleClickRow(RowAt(input.point));
}

bool QelListBox::IsEditing() const { return GetState(editing_); }

bool QelListBox::UserFinishEdit(const std::wstring& text) {
  int row = GetCurSel();
  {
    std::lock_guard guard(lock_);
    // Only the first call after ShowEdit closes the editor; later calls return false.
    if (!editing_) return false;
    editing_ = false;
  }
  if (auto* editor = static_cast<QLineEdit*>(editor_)) {
    editor_ = nullptr;
    // The editor is disconnected before it is hidden, so the focus loss from hiding cannot call
    // back in. deleteLater allows this path to run from inside the editor's own signal.
    QObject::disconnect(editor, nullptr, nullptr, nullptr);
    editor->hide();
    editor->deleteLater();
  }
  // A blank name reaches the owner as an empty one: it decides (a prompt, the old name back).
  const bool blank = text.find_first_not_of(L" \t") == std::wstring::npos;
  // Text made only of spaces and tabs is stored as empty.
  ModifyItemString(row, blank ? std::wstring() : text);
  Notify(NOTIFY_EDIT_END, row);
  return true;
}

QelListBox::Shown QelListBox::PaintField(QPainter& painter, const QRect& area) {
  // With a skin image loaded, the skin is drawn. Without one, the dark field is drawn only when an
  // image name is set.
  if (!LoadSkinImage(GetImage()).isNull()) {
    PaintImageOrFrame(painter, area, 0);
  } else if (!GetImage().empty()) {
    // Without its skin the list lies on a dark field of its own: whatever the page puts under it,
    // light text reads on it (contrast well above 4.5:1).
    painter.fillRect(area, QColor(0x1C, 0x1F, 0x23, 0xEB));
  }
  std::lock_guard guard(lock_);
  // The rows are returned by value, so the caller draws them without the lock.
  return Shown{items_, current_, itemHeight_};
}

void QelListBox::Paint(QPainter& painter, const QRect& area) {
  const auto [items, current, height] = PaintField(painter, area);
  int shown = area.height() / height;
  int first;
  {
    std::lock_guard guard(lock_);
    // FirstVisibleRow reads current_, so it needs the lock again.
    first = FirstVisibleRow(shown);
  }
  // The <= draws one row beyond the rows that fit fully; that row is cut off at the bottom.
  for (int i = first; i < static_cast<int>(items.size()) && i - first <= shown; ++i) {
    QRect row(area.left(), area.top() + (i - first) * height, area.width(), height);
    if (i == current) painter.fillRect(row, QColor(0x3C, 0x8C, 0xE6, 0x90));
    PaintText(painter, row.adjusted(8, 0, 0, 0), items[i].text);
  }
}

bool CRecordList::SwapItem(int first, int second) {
  {
    std::lock_guard guard(lock_);
    int count = static_cast<int>(items_.size());
    if (first < 0 || second < 0 || first >= count || second >= count) return false;
    // The whole Item moves, including its editable flag and mark.
    std::swap(items_[first], items_[second]);
    // The selection follows the row it was on.
    if (current_ == first)
      current_ = second;
    else if (current_ == second)
      current_ = first;
  }
  UpdateControl();
  return true;
}

namespace {

// One event mark in `box`: a press points down, a release up, a pause is a clock face.
void PaintEventMark(QPainter& painter, const QRectF& box, int mark, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c = box.center();
  // r is half the box's smaller side.
  const qreal r = std::min(box.width(), box.height()) / 2.0;
  if (mark == CRecordList::kMarkDelay) {
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r - 1, r - 1);
    // The clock hands point up and to the right.
    painter.drawLine(c, c + QPointF(0, -(r - 3.5)));
    painter.drawLine(c, c + QPointF(r - 4, 0));
  } else {
    // y grows downward, so dir 1 puts the tip below the centre.
    const qreal dir = mark == CRecordList::kMarkPress ? 1 : -1;  // the tip's side
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark == CRecordList::kMarkPress ? QColor(0x4C, 0xC2, 0x5A) : QColor(0xE8, 0x9A, 0x3C));
    // Seven points: a shaft from -0.85r to -0.05r, a head widening to ±0.8r, and the tip at 0.85r
    // on the dir side.
    const QPolygonF arrow{c + QPointF(-r * 0.35, -dir * r * 0.85), c + QPointF(r * 0.35, -dir * r * 0.85),
                          c + QPointF(r * 0.35, -dir * r * 0.05),  c + QPointF(r * 0.8, -dir * r * 0.05),
                          c + QPointF(0, dir * r * 0.85),          c + QPointF(-r * 0.8, -dir * r * 0.05),
                          c + QPointF(-r * 0.35, -dir * r * 0.05)};
    painter.drawPolygon(arrow);
  }
  painter.restore();
}

}  // namespace

void CRecordList::Paint(QPainter& painter, const QRect& area) {
  const auto [items, current, height] = PaintField(painter, area);
  const int shown = area.height() / height;
  int first;
  {
    std::lock_guard guard(lock_);
    first = FirstVisibleRow(shown);
  }
  const QColor markColor = ToQColor(GetTextColor());
  for (int i = first; i < static_cast<int>(items.size()) && i - first <= shown; ++i) {
    QRect row(area.left(), area.top() + (i - first) * height, area.width(), height);
    if (i == current) painter.fillRect(row, QColor(0x3C, 0x8C, 0xE6, 0x90));
    // The mark is 16 pixels, or less for short rows. For example, height 20 gives 12.
    const int side = std::min(16, height - 8);
    // Only marks 0..2 are drawn. A row with -1 still keeps the space empty.
    if (items[i].image >= kMarkPress && items[i].image <= kMarkDelay)
      PaintEventMark(painter, QRectF(row.left() + 8, row.center().y() - side / 2.0 + 0.5, side, side),
                     items[i].image, markColor);
    // Text starts after the mark's space whether or not a mark was drawn.
    PaintText(painter, row.adjusted(8 + side + 6, 0, 0, 0), items[i].text);
  }
}
