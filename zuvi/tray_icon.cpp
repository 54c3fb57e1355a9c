/*
 * Provides the tray icon back ends. The Qt one wraps a QSystemTrayIcon and turns its activations
 * into messages posted to the window. The recording one, for tests, notes each call and posts
 * activations only when a test asks. MakeTrayIcon builds new icons through a factory held in a
 * function-local static that SetTrayIconFactory replaces, and falls back to the Qt back end while
 * that factory is empty.
 */
#include "zuvi/tray_icon.h"

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "zuvi/internal.h"
#include "zuvi/manager.h"

namespace {

class QtTrayIcon : public TrayIcon {
 public:
  bool Add(const std::wstring& iconFile, const std::wstring& tip, HWND window, UINT id,
           UINT message) override {
    // A second Add without a Remove in between fails and keeps the first icon as it was.
    if (icon_) return false;
    QImage image = zuvi_internal::LoadSkinImage(iconFile);
    icon_ = std::make_unique<QSystemTrayIcon>();
    // An image that does not load still leaves a working icon without a picture, and Add still
    // returns true.
    if (!image.isNull()) icon_->setIcon(QIcon(QPixmap::fromImage(image)));
    icon_->setToolTip(zuvi_internal::ToQString(tip));
    // The lambda holds copies of the window, id and message. Any activation reason other than the
    // three mapped ones leaves code 0 and posts nothing.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [window, id, message](auto reason) {
      LPARAM code = 0;
      if (reason == QSystemTrayIcon::Trigger) code = kTrayClick;
      if (reason == QSystemTrayIcon::DoubleClick) code = kTrayDoubleClick;
      if (reason == QSystemTrayIcon::Context) code = kTrayContext;
      if (code) PostMessage(window, message, id, code);
    });
    // Shown even while no tray exists: Qt docks a shown icon whenever a tray appears.
    icon_->show();
    return true;
  }
  bool Remove() override {
    if (!icon_) return false;
    icon_->hide();
    icon_.reset();
    return true;
  }
  bool IsShown() const override { return icon_ != nullptr; }
  // Shown and docked differ only while Qt reports no system tray.
  bool IsDocked() const override { return icon_ && QSystemTrayIcon::isSystemTrayAvailable(); }

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
};

std::function<std::unique_ptr<TrayIcon>()>& Factory() {
  static std::function<std::unique_ptr<TrayIcon>()> factory;
  return factory;
}

}  // namespace

std::unique_ptr<TrayIcon> MakeQtTrayIcon() { return std::make_unique<QtTrayIcon>(); }

// An empty std::function tests false, so clearing the factory brings back the Qt back end.
std::unique_ptr<TrayIcon> MakeTrayIcon() { return Factory() ? Factory()() : MakeQtTrayIcon(); }

void SetTrayIconFactory(std::function<std::unique_ptr<TrayIcon>()> factory) {
  Factory() = std::move(factory);
}

bool RecordingTrayIcon::Add(const std::wstring& file, const std::wstring& text, HWND window, UINT iconId,
                            UINT message) {
  calls.push_back("add");
  // The call is recorded before the checks, so a failing Add still shows up in `calls`.
  if (failAdd || shown_) return false;
  iconFile = file;
  tip = text;
  id = iconId;
  callbackMessage = message;
  window_ = window;
  shown_ = true;
  return true;
}

bool RecordingTrayIcon::Remove() {
  calls.push_back("remove");
  if (!shown_) return false;
  shown_ = false;
  return true;
}

bool RecordingTrayIcon::Activate(LPARAM reason) const {
  // Short-circuits, so a hidden icon posts nothing and returns false.
  return shown_ && PostMessage(window_, callbackMessage, id, reason);
}
