// How a control's notification reaches the keyboard window: each page exports the routes of its own
// controls, and the window's dispatcher (KeyboardDispatch.cpp) joins them. A route covers the ids
// first..last and names either a handler of the window or a small action done in place.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "keyboard/KeyboardDlg.h"
#include "zuvi/list_box.h"

namespace page_routes {

using D = KeyboardDlg;

// What a one-argument handler is given.
enum class Arg { kCode, kId, kParam, kTwo };

struct Route {
  int first;
  int last;
  int onlyCode;  // 0: every notification code reaches the route
  int (D::*noArg)();
  int (D::*oneArg)(int);
  Arg arg;
  int (*inPlace)(D&, int id);
};

// Every notification of the control, handed to a handler that takes the code (or `arg`).
constexpr Route Notify(int first, int last, int (D::*handler)(int), Arg arg = Arg::kCode) {
  return Route{first, last, 0, nullptr, handler, arg, nullptr};
}
constexpr Route Notify(int id, int (D::*handler)(int), Arg arg = Arg::kCode) {
  return Notify(id, id, handler, arg);
}
constexpr Route Notify(int id, int (D::*handler)()) {
  return Route{id, id, 0, handler, nullptr, Arg::kCode, nullptr};
}
// Only notifications with `code` (a palette's picked colour); the control's other codes reach nothing.
constexpr Route OnCode(int id, int code, int (D::*handler)()) {
  return Route{id, id, code, handler, nullptr, Arg::kCode, nullptr};
}
// Clicks only.
constexpr Route Click(int first, int last, int (D::*handler)()) {
  return Route{first, last, NOTIFY_CLICK, handler, nullptr, Arg::kCode, nullptr};
}
constexpr Route Click(int id, int (D::*handler)()) { return Click(id, id, handler); }
constexpr Route Click(int first, int last, int (D::*handler)(int), Arg arg) {
  return Route{first, last, NOTIFY_CLICK, nullptr, handler, arg, nullptr};
}
constexpr Route Click(int id, int (D::*handler)(int), Arg arg) { return Click(id, id, handler, arg); }
constexpr Route Click(int first, int last, int (*action)(D&, int)) {
  return Route{first, last, NOTIFY_CLICK, nullptr, nullptr, Arg::kCode, action};
}
constexpr Route Click(int id, int (*action)(D&, int)) { return Click(id, id, action); }

// A click the page answers as handled without doing anything (the control acts on its own).
inline int Absorb(D&, int) { return 1; }
// The in-place rename of the list `listId`.
inline int RenameRow(D& dlg, int listId) {
  if (auto* list = dlg.GetControlAs<QelListBox>(listId)) list->ShowEdit();
  return 1;
}

// The pages' tables, each defined beside its page.
std::span<const Route> FrameRoutes();
std::span<const Route> KeyAssignRoutes();
std::span<const Route> MacroRoutes();
std::span<const Route> SettingsRoutes();
std::span<const Route> LightRoutes();
std::span<const Route> CustomLightRoutes();
std::span<const Route> CustomLightModeRoutes();
std::span<const Route> MusicRoutes();
std::span<const Route> ScreenRoutes();

struct PageTable {
  std::string_view page;
  std::span<const Route> routes;
};
// Every page's table, the frame's first.
std::vector<PageTable> AllTables();

}  // namespace page_routes
