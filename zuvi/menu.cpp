/*
 * Shows a list of id/text items as a popup menu at a screen point, by default the cursor, and
 * posts the chosen id to the owner window with the given message. A chooser set through SetChooser
 * is shared by every MenuWnd and replaces the popup; its answer counts only when it matches an
 * item's id. Zero stands for nothing chosen, and then nothing is posted.
 */
#include "zuvi/menu.h"

#include <QCursor>
#include <QMenu>

#include "zuvi/internal.h"
#include "zuvi/manager.h"

using namespace zuvi_internal;

namespace {
std::function<int(const std::vector<MenuWnd::Item>&)> g_chooser;
}

MenuWnd::MenuWnd(HWND owner, UINT message, int itemHeight, int width, int backMode)
    : owner_(owner), message_(message), itemHeight_(itemHeight), width_(width), backMode_(backMode) {}

void MenuWnd::AddMenu(int id, const std::wstring& text) { items_.push_back({id, text}); }

void MenuWnd::SetChooser(std::function<int(const std::vector<Item>&)> chooser) {
  g_chooser = std::move(chooser);
}

int MenuWnd::TrackPopup() {
  QPoint p = QCursor::pos();
  return TrackPopup(POINT{p.x(), p.y()});
}

int MenuWnd::TrackPopup(POINT screenPoint) {
  // An empty list, or a call from any thread other than the UI thread, returns 0 without showing
  // anything.
  if (items_.empty() || !Manager::IsUiThread()) return 0;
  int chosen = 0;
  if (g_chooser) {
    chosen = g_chooser(items_);
    bool known =
        std::any_of(items_.begin(), items_.end(), [chosen](const Item& i) { return i.id == chosen; });
    if (!known) chosen = 0;
  } else {
    QMenu menu;
    // Only back mode 1 styles the menu; the row height is the item height less 8, but never under
    // 12 (item height 30 gives 22px).
    if (backMode_ == 1) {
      menu.setStyleSheet(QString("QMenu { background: #2a2c30; color: #e6e6e6; }"
                                 "QMenu::item { min-height: %1px; padding: 0 16px; }"
                                 "QMenu::item:selected { background: #3c8ce6; }")
                             .arg(std::max(12, itemHeight_ - 8)));
      // The widget's own minimum widens the items with it (a style sheet width widens the menu
      // alone): a click anywhere on a row chooses it.
      menu.setMinimumWidth(width_);
    }
    for (const Item& item : items_) menu.addAction(ToQString(item.text))->setData(item.id);
    if (QAction* action = menu.exec(QPoint(screenPoint.x, screenPoint.y))) chosen = action->data().toInt();
  }
  // The id goes in lParam with wParam 0; an item whose id is 0 therefore posts nothing and reads
  // as no choice.
  if (chosen != 0) PostMessage(owner_, message_, 0, chosen);
  return chosen;
}
