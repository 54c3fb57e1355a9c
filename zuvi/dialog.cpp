// MDialog: controls by class name, background, animation ticks, dragging.
#include "zuvi/dialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "zuvi/control_factory.h"
#include "zuvi/internal.h"
#include "zuvi/manager.h"

using namespace zuvi_internal;

namespace {

// No picture (the plain face is drawn opaque) or a picture without a see-through pixel.
bool Opaque(const QImage& picture) {
  if (picture.isNull() || !picture.hasAlphaChannel()) return true;
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(line[x]) != 255) return false;
  }
  return true;
}

}  // namespace

MDialog::MDialog() = default;

MDialog::~MDialog() {
  // While the dialog part still exists, so that the controls' widgets are detached first.
  if (GetSafeHwnd()) MWindow::DestroyWindow();
}

MControl* MDialog::CreateControl(const wchar_t* className, int id, const RECT& rect, const wchar_t* text,
                                 int visible, int enabled, MControl* container) {
  return Make(className, id, rect, text, visible, enabled, container, true);
}

MControl* MDialog::CreateArea(const wchar_t* className, int id, const RECT& rect, const wchar_t* text,
                              int visible, int enabled, MControl* container) {
  return Make(className, id, rect, text, visible, enabled, container, false);
}

MControl* MDialog::Make(const wchar_t* className, int id, const RECT& rect, const wchar_t* text, int visible,
                        int enabled, MControl* container, bool notifies) {
  if (!className) return nullptr;
  std::unique_ptr<MControl> control = CreateControlByName(className);
  if (!control) return nullptr;
  control->Attach(this, id, notifies, container, className);
  control->SetRect(rect);
  control->SetVisible(visible != 0);
  control->SetEnabled(enabled != 0);
  if (text)
    if (auto* font = dynamic_cast<MControlFont*>(control.get())) font->SetTitle(text);
  MControl* result = control.get();
  {
    std::lock_guard guard(controlsLock_);
    controls_.push_back(std::move(control));
  }
  if (WindowImpl* impl = Impl(); impl && impl->widget && Manager::IsUiThread())
    result->MakeWidget(impl->widget);
  return result;
}

MControl* MDialog::GetControl(int id) const {
  std::lock_guard guard(controlsLock_);
  for (const auto& control : controls_)
    if (control->GetID() == id) return control.get();
  return nullptr;
}

std::vector<MControl*> MDialog::Controls() const {
  std::lock_guard guard(controlsLock_);
  std::vector<MControl*> result;
  for (const auto& control : controls_) result.push_back(control.get());
  return result;
}

void MDialog::SetDefaultButtons(int returnId, int escapeId) {
  returnButton_ = returnId;
  escapeButton_ = escapeId;
}

bool MDialog::PressDefaultButton(bool escape) {
  const int id = escape ? escapeButton_ : returnButton_;
  MControl* button = id ? GetControl(id) : nullptr;
  if (!button) return false;
  const RECT r = button->GetRect();
  MouseInput input;
  input.point = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return button->Press(input);
}

void MDialog::SyncContained(MControl* root) {
  for (MControl* control : Controls()) {
    if (control == root) continue;
    for (MControl* c = control->GetContainer(); c; c = c->GetContainer())
      if (c == root) {
        control->UpdateControl();
        break;
      }
  }
}

void MDialog::OnWindowCreated() {
  ApplyLook();
  // Controls made before the window existed get their widgets now.
  for (MControl* control : Controls()) control->MakeWidget(Impl()->widget);
}

void MDialog::OnWindowDestroying() {
  for (MControl* control : Controls()) control->DetachWidget();
  if (mtimer_) {
    static_cast<QTimer*>(mtimer_)->stop();
    mtimer_ = nullptr;  // deleted with the window's widget
  }
}

void MDialog::LoadBKImage(const std::wstring& file) {
  background_ = file;
  ApplyLook();
}

void MDialog::SetLayeredWindow(int layered) {
  layered_ = layered != 0;
  ApplyLook();
}

void MDialog::SetBackMode(int mode, int value) {
  backMode_ = mode;
  backValue_ = value;
  ApplyLook();
}

void MDialog::ApplyLook() {
  WindowWidget* w = Impl()->widget.data();
  if (!w) return;
  w->background = LoadSkinImage(background_);
  w->backMode = backMode_;
  w->backValue = backValue_;
  if (layered_ && w->isWindow()) w->setAttribute(Qt::WA_TranslucentBackground);
  // A window whose own paint covers every pixel of it spares Qt painting what lies beneath (the
  // window system's background, a parent window) before it on every update.
  const bool rounded = backMode_ == 1 && backValue_ > 0;
  w->setAttribute(Qt::WA_OpaquePaintEvent, !layered_ && !rounded && Opaque(w->background));
  w->update();
}

void MDialog::EnableWndDrag(int enable) { drag_ = enable != 0; }

int MDialog::OnLButtonDown(UINT, POINT) {
  if (drag_) StartSystemMove();
  return 0;
}

LRESULT MDialog::OnWindowMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION) StartSystemMove();
  return 0;
}

void MDialog::StartSystemMove() {
  WindowWidget* w = Impl()->widget.data();
  if (!w || !w->isWindow() || !w->windowHandle()) return;
  ArmSystemMove(w, [this, hwnd = GetSafeHwnd()] {
    if (Manager::FromHandle(hwnd) == this) ++systemMoves_;
  });
}

namespace {

struct PendingMove {
  QPointer<QWidget> window;
  std::function<void()> started;
};
PendingMove g_pendingMove;
QPoint g_leftPressedAt;
constexpr int kMoveConfirmMs = 40;

}  // namespace

namespace zuvi_internal {

bool ArmSystemMove(QWidget* window, std::function<void()> started) {
  if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) return false;
  g_pendingMove = PendingMove{window, std::move(started)};
  return true;
}

void FollowSystemMove(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return;
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  const QPoint at = mouse->globalPosition().toPoint();
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() == Qt::LeftButton) g_leftPressedAt = at;
    return;
  }
  if (!g_pendingMove.window) return;
  if (!(mouse->buttons() & Qt::LeftButton)) {
    g_pendingMove = PendingMove{};
    return;
  }
  if (type != QEvent::MouseMove ||
      (at - g_leftPressedAt).manhattanLength() < QApplication::startDragDistance())
    return;
  // A window manager that holds the pointer for a moment after a press (to focus on click) can
  // deliver a quick click's release behind the motion that followed it: the move begins only if
  // the button is still down a moment later.
  PendingMove move = std::exchange(g_pendingMove, PendingMove{});
  QTimer::singleShot(kMoveConfirmMs, move.window.data(), [move] {
    QWindow* handle = move.window ? move.window->windowHandle() : nullptr;
    if (!handle || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    if (move.started) move.started();
    handle->startSystemMove();  // false where the platform refuses; nothing to undo
  });
}

}  // namespace zuvi_internal

void MDialog::SetMTimer(int milliseconds) {
  mtimerMs_ = milliseconds;
  WindowWidget* w = Impl()->widget.data();
  if (!w) return;
  auto* timer = static_cast<QTimer*>(mtimer_);
  if (!timer) {
    timer = new QTimer(w);
    mtimer_ = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
      std::vector<MControl*> animated;
      {
        std::lock_guard guard(controlsLock_);
        animated = animated_;
      }
      bool wanted = false;
      for (MControl* control : animated)
        if (control->IsEffectivelyVisible() && control->WantsMTimer()) {
          control->OnMTimer();
          wanted = wanted || control->WantsMTimer();
        }
      // With nothing on show that moves the ticks rest (a window left open costs no wake-ups);
      // showing a control, or one that starts moving, starts them again.
      if (!wanted) timer->stop();
    });
  }
  if (milliseconds > 0)
    timer->start(milliseconds);
  else
    timer->stop();
}

void MDialog::RegisterAnimated(MControl* control) {
  {
    std::lock_guard guard(controlsLock_);
    for (MControl* c : animated_)
      if (c == control) return;
    animated_.push_back(control);
  }
  WakeAnimation();
}

void MDialog::WakeAnimation() {
  RunOnUiThread([this, hwnd = GetSafeHwnd()] {
    if (!hwnd || Manager::FromHandle(hwnd) != this) return;
    auto* timer = static_cast<QTimer*>(mtimer_);
    if (timer && mtimerMs_ > 0 && !timer->isActive()) timer->start(mtimerMs_);
  });
}

LRESULT MDialog::DeliverNotification(MControl* control, int code, LPARAM param) {
  return OnMessage(control->GetID(), code, param, 0);
}
