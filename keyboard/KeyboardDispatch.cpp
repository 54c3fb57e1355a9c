// The keyboard window's control dispatcher and window messages: the pages' route tables joined
// into one, the frame's own routes, the tab switch, the Enter key of the screen page and the
// dragging of the main window.
#include <span>
#include <vector>

#include "common/strings.h"
#include "keyboard/KeyboardDlg.h"
#include "keyboard/LcdPageIds.h"
#include "keyboard/PageRoutes.h"
#include "shell/window_messages.h"
#include "zuvi/manager.h"
#include "zuvi/tab.h"

using namespace kb_ids;

namespace page_routes {

namespace {

int PostToMain(D& dlg, UINT message) {
  PostMessage(dlg.m_hwndMain, message, 0, 0);
  return 1;
}
int Close(D& dlg, int) { return PostToMain(dlg, WM_MAIN_HIDE); }
int Minimize(D& dlg, int) { return PostToMain(dlg, WM_MAIN_MINIMIZE); }
int Home(D& dlg, int) {
  dlg.ShowWindow(SW_HIDE);  // the main window with its device slots is on show again
  return 0;
}

}  // namespace

std::span<const Route> FrameRoutes() {
  static constexpr Route kRoutes[] = {
      Notify(kTabs, &D::OnTabChanged, Arg::kParam), Click(kClose, Close),          Click(kMinimize, Minimize),
      Click(kMaximize, &D::ToggleMaximize),         Click(kCaptionScreen, Absorb), Click(kHome, Home),
  };
  return kRoutes;
}

std::vector<PageTable> AllTables() {
  return {
      {"frame", FrameRoutes()},
      {"key assignment", KeyAssignRoutes()},
      {"macros", MacroRoutes()},
      {"settings", SettingsRoutes()},
      {"lighting", LightRoutes()},
      {"custom light", CustomLightRoutes()},
      {"custom light mode", CustomLightModeRoutes()},
      {"music", MusicRoutes()},
      {"screen", ScreenRoutes()},
  };
}

}  // namespace page_routes

namespace {

using page_routes::Arg;
using page_routes::Route;

// The pages' tables joined; an id lies in one route at most (the tests hold the tables to that).
const std::vector<Route>& JoinedRoutes() {
  static const std::vector<Route> joined = [] {
    std::vector<Route> all;
    for (const page_routes::PageTable& table : page_routes::AllTables())
      all.insert(all.end(), table.routes.begin(), table.routes.end());
    return all;
  }();
  return joined;
}

const Route* FindRoute(int id) {
  for (const Route& route : JoinedRoutes())
    if (id >= route.first && id <= route.last) return &route;
  return nullptr;
}

int Invoke(KeyboardDlg& dlg, const Route& route, int id, int code, LPARAM param) {
  if (route.inPlace) return route.inPlace(dlg, id);
  if (route.noArg) return (dlg.*route.noArg)();
  int argument = code;
  switch (route.arg) {
    case Arg::kCode:
      break;
    case Arg::kId:
      argument = id;
      break;
    case Arg::kParam:
      argument = static_cast<int>(param);
      break;
    case Arg::kTwo:
      argument = 2;
      break;
  }
  return (dlg.*route.oneArg)(argument);
}

constexpr int kEnterKey = 13;

}  // namespace

LRESULT KeyboardDlg::OnMessage(int id, int code, LPARAM param, LPARAM /*extra*/) {
  const Route* route = FindRoute(id);
  if (!route || (route->onlyCode != 0 && route->onlyCode != code)) return 0;
  return Invoke(*this, *route, id, code, param);
}

LRESULT KeyboardDlg::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const int value = static_cast<int>(lParam);
  switch (message) {
    case WM_INPUT:
      OnRawInput(lParam);
      break;
    case WM_PROFILE_MENU_COMMAND:
      return OnProfileCommand(value);
    case WM_KEYFUNC_MENU_COMMAND:
      return OnKeyFunctionCommand(wParam, value);
    case WM_MACRO_MENU_COMMAND:
      return OnMacroMenuCommand(value);
    case WM_LIGHT_EDITOR_MENU_COMMAND:
      return OnLightEditorMenuCommand(value);
    case WM_DEVICE_REPORT:
      RunSoftwareKeyAction(value);
      return 0;
    case WM_LCD_MENU_COMMAND:
      return OnLcdDrawTool(value);
    case WM_LANGUAGE_CHANGED:
      ApplyLanguage();
      break;
    case WM_AUTOSTART_CHANGED:
      ShowAutostart();
      return 0;
    case WM_DEVICE_SLOT_KEY:
      // The main window hands slot keys to the screen page of every connected keyboard window.
      PostMessage(m_hwndMain, message, wParam, lParam);
      return 0;
    case kMsgTransferFailed:
      ShowTransferFailedPrompt();
      return 1;
    case kMsgShowMainWindow:
      if (MWindow* main = Manager::FromHandle(m_hwndMain)) main->ShowWindow(SW_SHOW);
      return 1;
    default:
      break;
  }
  return MDialog::OnWindowMessage(message, wParam, lParam);
}

// Enter released in the text edit of the screen page adds the text to the frame; the release is
// consumed there whether or not there is a text.
int KeyboardDlg::PreTranslateMessage(MSG* message) {
  if (message && (message->message == WM_KEYUP || message->message == WM_SYSKEYUP) &&
      message->wParam == kEnterKey && m_curTab.load() == TabScreen) {
    auto* edit = GetControlAs<MControlFont>(kb_ids::kScreenTextEdit);
    if (edit && !edit->GetTitle().empty()) OnLcdAddText();
    return 1;
  }
  return MDialog::PreTranslateMessage(message) != 0 ? 1 : 0;
}

// A press on a free part of the keyboard window drags the main window it sits in.
int KeyboardDlg::OnLButtonDown(UINT /*flags*/, POINT point) {
  ReleaseCapture();
  PostMessage(m_hwndMain, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
  return 0;
}

int KeyboardDlg::ToggleMaximize() {
  MWindow* main = Manager::FromHandle(m_hwndMain);
  const bool zoomedAfter = !(main && main->IsZoomed());
  PostMessage(m_hwndMain, WM_MAIN_MAXIMIZE, 0, 0);
  if (MControl* button = GetControl(kb_ids::kMaximize))
    button->SetImage(zoomedAfter ? L"btn_caption_restore.png" : L"sysbtn_maximize.png", 4);
  return 1;
}

int KeyboardDlg::OnTabChanged(int index) {
  auto* tabs = GetControlAs<MTabCtrl>(kb_ids::kTabs);
  if (!tabs) return 1;
  const int tab = tabs->GetItemID(index);
  if (tab < 0) return 1;
  if (tab != m_curTab.load()) LeavePage(m_curTab.load());
  EnterPage(tab);
  m_curTab.store(tab);
  // Only the tab the next start opens on: a position that could not be stored costs the user
  // nothing now, and the tab the user chose is shown either way.
  (void)m_configDB.SetConfigValue(1, L"tab_item", FormatW(L"%d", tabs->GetSelectItem()));
  return 1;
}

namespace {

void ShowControl(const KeyboardDlg& dlg, int id, bool show) {
  if (MControl* control = dlg.GetControl(id)) control->SetVisible(show);
}

}  // namespace

void KeyboardDlg::LeavePage(int tab) {
  switch (tab) {
    case TabKeyAssign:
      ShowControl(*this, kCaptionKeyAssign, false);
      break;
    case TabMacro: {
      ShowControl(*this, kCaptionMacro, false);
      MControl* stop = GetControl(kMacroStopRecording);
      if (!MacroEditsSaved())
        ApplyMacro();
      else if (stop && stop->IsVisible())  // a recording is under way
        StopMacroRecording();
      break;
    }
    case TabLighting:
      ShowControl(*this, kCaptionLighting, false);
      ShowControl(*this, kLightPageButton1, false);
      ShowControl(*this, kLightPageButton2, false);
      break;
    case TabCustomLight:
      ShowControl(*this, kCaptionCustomLight, false);
      break;
    case TabMusic:
      ShowControl(*this, kCaptionMusic, false);
      SetMusicAnalyserActive(false);
      break;
    case TabSettings:
      ShowControl(*this, kCaptionSettings, false);
      break;
    case TabCustomLightMode:
      ShowControl(*this, kCaptionCustomLightMode, false);
      break;
    case TabScreen:
      ShowControl(*this, kCaptionScreen, false);
      break;
    default:
      break;
  }
}

void KeyboardDlg::EnterPage(int tab) {
  auto icon = [this](const wchar_t* file) {
    if (MControl* picture = GetControl(kPageIcon)) picture->SetImage(file, 1);
  };
  switch (tab) {
    case TabKeyAssign:
      icon(L"icon//icon_keyboard.png");
      ShowControl(*this, kCaptionKeyAssign, true);
      break;
    case TabMacro:
      icon(L"icon//icon_macro.png");
      ShowControl(*this, kCaptionMacro, true);
      break;
    case TabLighting:
      icon(L"icon//icon_lightmode.png");
      ShowControl(*this, kCaptionLighting, true);
      ShowControl(*this, kLightPageButton1, true);
      ShowControl(*this, kLightPageButton2, true);
      PostTask(TaskSendLightMode);
      break;
    case TabCustomLight:
      icon(L"icon//icon_customlight.png");
      ShowControl(*this, kCaptionCustomLight, true);
      break;
    case TabMusic:
      icon(L"icon//icon_music.png");
      ShowControl(*this, kCaptionMusic, true);
      SetMusicAnalyserActive(true);
      break;
    case TabSettings:
      icon(L"icon//icon_config.png");
      ShowControl(*this, kCaptionSettings, true);
      ShowAutostart();  // another window may have changed it
      break;
    case TabCustomLightMode:
      icon(L"icon//icon_customlight.png");
      ShowControl(*this, kCaptionCustomLightMode, true);
      PostTask(TaskSendCustomModeColors);
      break;
    case TabScreen:
      ShowControl(*this, kCaptionScreen, true);
      EnableLcdEditControls(SelectedScreenSlot() >= 1);
      break;
    default:
      break;
  }
}
