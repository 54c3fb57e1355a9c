// MControl and MControlFont: state kept in the control, widgets brought in line on the UI thread.
#include "zuvi/control.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextLayout>

#include "zuvi/control_widget.h"
#include "zuvi/dialog.h"
#include "zuvi/internal.h"
#include "zuvi/manager.h"

using namespace zuvi_internal;

ControlWidget::ControlWidget(MControl* control, QWidget* parent) : QWidget(parent), control_(control) {
  setAttribute(Qt::WA_Hover);
}

// control_ is null once the control has detached this widget, and the widget then paints nothing.
void ControlWidget::paintEvent(QPaintEvent* event) {
  if (!control_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The part drawn anyway (the widget's own clip), made visible to the control so that it can
  // leave out what lies outside.
  if (event->region() != QRegion(rect())) painter.setClipRect(event->region().boundingRect());
  control_->Paint(painter, rect());
}

namespace {

// Turns a point in the widget into the owner's coordinates by adding the control's top-left
// corner. A control at (40,10) clicked at (5,3) gives (45,13).
POINT ClientPoint(const MControl& control, const QMouseEvent& event) {
  RECT r = control.GetRect();
  QPoint p = event.position().toPoint();
  return POINT{r.left + p.x(), r.top + p.y()};
}

}  // namespace

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  if (!control_) return;
  // pressed_ drives StateIndex 2 and the sunken face until the release clears it.
  control_->pressed_ = true;
  update();
  event->accept();
  if (event->button() == Qt::LeftButton && control_->TakesDrag())
    control_->DragBegin(ClientPoint(*control_, *event));
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!control_) return;
  event->accept();
  if ((event->buttons() & Qt::LeftButton) && control_->TakesDrag())
    control_->DragMove(ClientPoint(*control_, *event));
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!control_) return;
  control_->pressed_ = false;
  update();
  // The release that ends a double click is not reported as a second click; mouseDoubleClickEvent
  // sets this flag.
  if (std::exchange(doubleClicked_, false)) return;
  if (event->button() == Qt::LeftButton && control_->TakesDrag()) {
    // The drag ends wherever the button is let go.
    control_->DragEnd(ClientPoint(*control_, *event));
    return;
  }
  // A release outside the widget cancels the click.
  if (!rect().contains(event->position().toPoint())) return;
  RECT r = control_->GetRect();
  QPoint p = event->position().toPoint();
  MouseInput input;
  // Any button other than the right one is reported as Left.
  input.button = event->button() == Qt::RightButton ? MouseInput::Right : MouseInput::Left;
  input.point = POINT{r.left + p.x(), r.top + p.y()};
  control_->Press(input);
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!control_) return;
  event->accept();
  RECT r = control_->GetRect();
  QPoint p = event->position().toPoint();
  MouseInput input;
  input.button = event->button() == Qt::RightButton ? MouseInput::Right : MouseInput::Left;
  input.point = POINT{r.left + p.x(), r.top + p.y()};
  doubleClicked_ = true;
  control_->DoubleClick(input);
}

void ControlWidget::enterEvent(QEnterEvent*) {
  if (control_) control_->hovered_ = true;
  update();
}

void ControlWidget::leaveEvent(QEvent*) {
  if (control_) control_->hovered_ = false;
  update();
}

// Detaching stops queued syncs, repaints and widget signals from reaching this control once it is
// destroyed.
MControl::~MControl() { DetachWidget(); }

void MControl::Attach(MDialog* owner, int id, bool notifies, MControl* container,
                      const std::wstring& className) {
  owner_ = owner;
  id_ = id;
  notifies_ = notifies;
  container_ = container;
  className_ = className;
}

void MControl::SetRect(const RECT& rect) {
  {
    std::lock_guard guard(lock_);
    rect_ = rect;
  }
  OnRectChanged();
  RequestSync();
}

RECT MControl::GetRect() const { return GetState(rect_); }

void MControl::SetVisible(bool visible) {
  // exchange returns the old value, so setting the same visibility again does nothing. Showing the
  // control wakes the owner's animation ticks, which may have rested while nothing animated was
  // shown.
  if (visible_.exchange(visible) == visible) return;
  RequestSyncTree();
  if (visible && owner_) owner_->WakeAnimation();
}

void MControl::SetEnabled(bool enabled) {
  if (enabled_.exchange(enabled) != enabled) RequestSyncTree();
}

void MControl::SetEnabledEx(bool enabled) {
  // Unlike SetEnabled, this syncs the tree even when the value does not change.
  enabled_ = enabled;
  RequestSyncTree();
}

bool MControl::IsEffectivelyVisible() const {
  // Walks up the container chain, so a hidden or disabled container hides or disables everything
  // inside it.
  for (const MControl* c = this; c; c = c->container_)
    if (!c->visible_) return false;
  return true;
}

bool MControl::IsEffectivelyEnabled() const {
  for (const MControl* c = this; c; c = c->container_)
    if (!c->enabled_) return false;
  return true;
}

void MControl::SetTooltip(const std::wstring& text) { SetState(tooltip_, text); }

std::wstring MControl::GetTooltip() const { return GetState(tooltip_); }

void MControl::SetImage(const std::wstring& file, int states) {
  {
    std::lock_guard guard(lock_);
    image_ = file;
    // A state count below 1 is stored as 1. PaintImageOrFrame uses the count to cut the image into
    // slices.
    imageStates_ = states < 1 ? 1 : states;
  }
  RequestSync();
}

std::wstring MControl::GetImage() const { return GetState(image_); }

void MControl::UpdateControl() { RequestSync(); }

void MControl::AddMTimer() {
  if (owner_) owner_->RegisterAnimated(this);
}

void MControl::WakeMTimer() {
  if (owner_) owner_->WakeAnimation();
}

// Input is refused when the control or any container is hidden or disabled, or when the owner
// window is disabled. Press and DoubleClick count the input in inputsTaken_ before passing it on.
bool MControl::Press(const MouseInput& input) {
  if (!IsEffectivelyVisible() || !IsEffectivelyEnabled()) return false;
  if (owner_ && !owner_->IsWindowEnabled()) return false;
  ++inputsTaken_;
  OnInput(input);
  return true;
}

bool MControl::DoubleClick(const MouseInput& input) {
  if (!IsEffectivelyVisible() || !IsEffectivelyEnabled()) return false;
  if (owner_ && !owner_->IsWindowEnabled()) return false;
  ++inputsTaken_;
  OnDoubleClick(input);
  return true;
}

bool MControl::DragBegin(POINT point) {
  if (!IsEffectivelyVisible() || !IsEffectivelyEnabled()) return false;
  if (owner_ && !owner_->IsWindowEnabled()) return false;
  ++inputsTaken_;
  dragging_ = true;
  OnDragBegin(point);
  return true;
}

bool MControl::DragMove(POINT point) {
  // Moves are passed on only between DragBegin and DragEnd. DragEnd clears the flag with exchange,
  // so only the first end after a begin reaches OnDragEnd.
  if (!dragging_) return false;
  OnDragMove(point);
  return true;
}

bool MControl::DragEnd(POINT point) {
  if (!dragging_.exchange(false)) return false;
  OnDragEnd(point);
  return true;
}

bool MControl::ItemPoint(int, POINT*) { return false; }

void MControl::OnInput(const MouseInput& input) {
  Notify(input.button == MouseInput::Right ? NOTIFY_RCLICK : NOTIFY_CLICK);
}

void MControl::Notify(int code, LPARAM param) {
  // Does nothing for controls attached without notifies or without an owner.
  if (!notifies_ || !owner_) return;
  HWND hwnd = owner_->GetSafeHwnd();
  MDialog* owner = owner_;
  // The notification is delivered later on the UI thread, and only if the captured handle still
  // maps to the same dialog at that time.
  RunOnUiThread([hwnd, owner, this, code, param] {
    if (Manager::FromHandle(hwnd) == owner) owner->DeliverNotification(this, code, param);
  });
}

QWidget* MControl::CreateWidget(QWidget* parent) { return new ControlWidget(this, parent); }

void MControl::MakeWidget(QWidget* root) {
  QWidget* widget = CreateWidget(root);
  {
    // The widget is stored under the lock before SyncWidget reads it. A control that takes no
    // mouse input lets clicks fall through to what lies beneath it.
    std::lock_guard guard(lock_);
    widget_ = widget;
  }
  if (!TakesMouse()) widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  widget->raise();
  SyncWidget();
}

void MControl::DetachWidget() {
  QWidget* widget;
  {
    std::lock_guard guard(lock_);
    widget = widget_;
    widget_ = nullptr;
    // The pending areas are dropped together with the widget, so a later RepaintAreas on a new
    // widget starts a fresh flush.
    repaintPending_.clear();  // the flush on its way is removed below
  }
  if (!widget) return;
  // No queued sync and no signal may reach this control any more. The library connects a widget's
  // signals with the widget itself as their context; only those are cut. Connections that others
  // made stay, such as the one through which Qt drops the widget's accessibility record when the
  // widget goes (cut, the record would outlive the widget).
  QCoreApplication::removePostedEvents(widget);
  // Only connections whose receiver context is the widget itself are cut.
  QObject::disconnect(widget, nullptr, widget, nullptr);
  if (auto* painted = dynamic_cast<ControlWidget*>(widget)) painted->Detach();
}

void MControl::RequestSync() {
  // On the UI thread the widget is brought in line at once.
  if (Manager::IsUiThread()) {
    SyncWidget();
    return;
  }
  if (syncPending_.exchange(true)) return;  // one queued sync covers every change until it runs
  std::lock_guard guard(lock_);
  if (widget_)
    QMetaObject::invokeMethod(
        widget_, [this] { SyncWidget(); }, Qt::QueuedConnection);
  else
    syncPending_ = false;
}

void MControl::RepaintAreas(const std::vector<RECT>& areas) {
  {
    std::lock_guard guard(lock_);
    if (!widget_) return;
    // Only the batch that finds the queue empty schedules a flush. Later batches are added to the
    // areas that flush will take, and zero-sized areas are dropped.
    const bool queued = !repaintPending_.empty();
    for (const RECT& area : areas)
      if (area.Width() > 0 && area.Height() > 0) repaintPending_.push_back(area);
    if (queued || repaintPending_.empty()) return;  // one flush covers every area until it runs
    if (!Manager::IsUiThread()) {
      QMetaObject::invokeMethod(
          widget_, [this] { FlushRepaints(); }, Qt::QueuedConnection);
      return;
    }
  }
  // FlushRepaints takes lock_ itself, so it is called after the guarded block has ended.
  FlushRepaints();
}

void MControl::FlushRepaints() {
  QWidget* widget;
  std::vector<RECT> areas;
  {
    std::lock_guard guard(lock_);
    widget = widget_;
    // Swapping empties the pending list, so the next RepaintAreas schedules a new flush.
    areas.swap(repaintPending_);
  }
  if (!widget || areas.empty()) return;
  QRegion region;
  for (const RECT& area : areas) region += QRect(area.left, area.top, area.Width(), area.Height());
  // Every painter of the region clips to it: a region of many pieces (most keys of a picture)
  // costs more to clip than the pixels between them save.
  constexpr int kMostPieces = 16;
  // With 30 separate key rectangles, for example, one bounding rectangle is updated instead.
  if (region.rectCount() > kMostPieces) region = region.boundingRect();
  widget->update(region);
}

void MControl::RequestSyncTree() {
  RequestSync();
  // Contained controls are synced as well, since their effective visibility and enabled state
  // depend on this control.
  if (owner_) owner_->SyncContained(this);
}

void MControl::SyncWidget() {
  // The flag is cleared first, so a change made from another thread while this runs queues another
  // sync instead of being lost.
  syncPending_ = false;
  QWidget* widget;
  RECT r;
  std::wstring tooltip;
  {
    std::lock_guard guard(lock_);
    widget = widget_;
    r = rect_;
    tooltip = tooltip_;
  }
  if (!widget) return;
  widget->setGeometry(r.left, r.top, r.Width(), r.Height());
  widget->setToolTip(ToQString(tooltip));
  widget->setEnabled(IsEffectivelyEnabled());
  // SyncKind pushes stored state into the widget; blocking signals keeps those changes from coming
  // back as if the user had made them.
  bool blocked = widget->blockSignals(true);
  SyncKind(widget);
  widget->blockSignals(blocked);
  // A rectangle with zero width or height keeps the widget hidden even when the control is
  // visible.
  widget->setVisible(IsEffectivelyVisible() && r.Width() > 0 && r.Height() > 0);
  widget->update();
}

int MControl::StateIndex() const {
  // Disabled wins over pressed, and pressed over hovered. The index selects the slice within a row
  // of four.
  if (!IsEffectivelyEnabled()) return 3;
  if (pressed_) return 2;
  if (hovered_) return 1;
  return 0;
}

void MControl::PaintImageOrFrame(QPainter& painter, const QRect& area, int sliceOffset) {
  std::wstring file;
  int states;
  {
    std::lock_guard guard(lock_);
    file = image_;
    states = imageStates_;
  }
  QImage image = LoadSkinImage(file);
  if (!image.isNull()) {
    // Per-state slices are used only when the image has all four slices from the offset on. With 4
    // states at offset 0 the slice follows StateIndex; with 1 state it stays 0.
    int index = sliceOffset + (states >= sliceOffset + 4 ? StateIndex() : 0);
    painter.drawImage(area, SkinSlice(image, states, index));
    return;
  }
  // With no file set nothing is drawn; a file that fails to load gets a plain bevel.
  if (file.empty()) return;
  // No skin image: a plain Qt button face.
  QStyleOptionButton option;
  option.rect = area;
  option.state = QStyle::State_Raised;
  if (IsEffectivelyEnabled()) option.state |= QStyle::State_Enabled;
  if (pressed_) option.state |= QStyle::State_Sunken;
  if (QWidget* w = Widget()) w->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, w);
}

void MControl::Paint(QPainter& painter, const QRect& area) { PaintImageOrFrame(painter, area, 0); }

void MControlFont::SetTitle(const std::wstring& text) { SetState(title_, text); }

std::wstring MControlFont::GetTitle() const { return GetState(title_); }

void MControlFont::SetFont(const std::wstring& face, int size, bool bold) {
  {
    std::lock_guard guard(lock_);
    fontFace_ = face;
    // A size of zero or less is stored as 10.
    fontSize_ = size > 0 ? size : 10;
    fontBold_ = bold;
  }
  RequestSync();
}

void MControlFont::SetTextColor(ARGB color) { SetState(textColor_, color); }

ARGB MControlFont::GetTextColor() const { return GetState(textColor_); }

void MControlFont::SetAlignment(int align) { SetState(align_, align); }

int MControlFont::GetAlignment() const { return GetState(align_); }

void MControlFont::SetVAlignment(int align) { SetState(valign_, align); }

int MControlFont::GetVAlignment() const { return GetState(valign_); }

namespace {

// Whether `text`, wrapped at `width` in `font`, puts a single character alone on a line.
bool LeavesLoneCharacter(const QFont& font, int width, const QString& text) {
  // Text with fewer than two non-space characters is never treated as leaving a lone character.
  if (text.trimmed().size() < 2) return false;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  bool lone = false;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (text.mid(line.textStart(), line.textLength()).trimmed().size() == 1) lone = true;
  }
  layout.endLayout();
  return lone;
}

}  // namespace

void MControlFont::PaintText(QPainter& painter, const QRect& area, const std::wstring& text,
                             const QColor* override, bool fit, int alignOverride) const {
  ARGB color;
  int align, valign, size;
  bool bold;
  std::wstring face;
  {
    std::lock_guard guard(lock_);
    color = textColor_;
    // A negative alignOverride keeps the stored alignment.
    align = alignOverride >= 0 ? alignOverride : align_;
    valign = valign_;
    size = fontSize_;
    bold = fontBold_;
    face = fontFace_;
  }
  QFont font = painter.font();
  if (!face.empty()) font.setFamily(ToQString(face));
  // The font's pixel size is the stored size plus 3, so size 10 draws at 13 px.
  font.setPixelSize(size + 3);
  font.setBold(bold);
  painter.setFont(font);
  QColor qcolor = override ? *override : ToQColor(color);
  // Disabled text keeps its colour at half its alpha: 255 becomes 127.
  if (!IsEffectivelyEnabled()) qcolor.setAlpha(qcolor.alpha() / 2);
  painter.setPen(qcolor);
  // Alignment 1 centres and 2 right-aligns, anything else is left. Vertical 8 is bottom, anything
  // else centred. Vertical 4 or fit turns on word wrap.
  int flags = align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
  flags |= valign == 8 ? Qt::AlignBottom : Qt::AlignVCenter;
  if (valign == 4 || fit) flags |= Qt::TextWordWrap;
  const QRect box = area.adjusted(2, 0, -2, 0);
  const QString qtext = ToQString(text);
  if (fit) {
    // Broken into lines where the language allows, then smaller until every line fits the box
    // whole and no line holds a single character (Chinese breaks between any two characters).
    constexpr int kSmallest = 7;
    // The font shrinks one pixel at a time and stops at 7 px even if the text still does not fit.
    // A 13 px font can step down to 12, 11 and so on.
    for (int pixels = font.pixelSize(); pixels > kSmallest; --pixels) {
      const QRect needed = QFontMetrics(font).boundingRect(box, flags, qtext);
      if (needed.width() <= box.width() && needed.height() <= box.height() &&
          !LeavesLoneCharacter(font, box.width(), qtext))
        break;
      font.setPixelSize(pixels - 1);
    }
    painter.setFont(font);
  }
  painter.drawText(box, flags, qtext);
}

void MControlFont::PaintTitle(QPainter& painter, const QRect& area, const QColor* color) const {
  PaintText(painter, area, GetTitle(), color);
}

void MControlFont::PaintCaption(QPainter& painter, const QRect& area, const QColor* color) const {
  // A caption is right-aligned when the stored alignment is 2 and centred otherwise, even when the
  // stored alignment is left.
  PaintText(painter, area, GetTitle(), color, false, GetAlignment() == 2 ? 2 : 1);
}
