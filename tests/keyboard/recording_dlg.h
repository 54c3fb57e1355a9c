// A keyboard window whose builders and layouts record that they ran and then do what the window
// does, and whose handlers of one representative control per page (and of the window messages)
// record that they were called, with their argument, and answer with `answer`.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "keyboard/KeyboardDlg.h"

namespace kb_test {

// Overrides KeyboardDlg's virtuals in three ways. Page builders and layouts record and then run
// the base, so the real page exists. OnTabChanged and ToggleMaximize record and return the base
// result. Every other handler records and returns `answer` without running the base, so none of
// the base handler's effects happen.
class RecordingDlg : public KeyboardDlg {
 public:
  using KeyboardDlg::AddKeyView;
  using KeyboardDlg::KeyboardDlg;

  // "Name" or "Name(argument, ...)" per call, in order.
  std::vector<std::string> calls;
  // One client rectangle per Layout*Page call, appended in call order before the base layout runs;
  // the nth rectangle belongs to the nth layout entry in `calls`.
  std::vector<RECT> layoutRects;
  // What every non-forwarding handler returns, so a test can tell that a dispatcher passed the
  // handler's result through; set it before the call under test.
  int answer = 7;
  // Runs after each page builder, with the builder's name; tests add page controls here.
  std::function<void(RecordingDlg&, const std::string&)> onBuild;

  // The thread of each call.
  std::vector<std::thread::id> callThreads;

  // Pushes the text and the calling thread together, so `calls` and `callThreads` grow in step;
  // TakeCalls empties only `calls`, so the two line up by index only until the first TakeCalls.
  void Record(const std::string& name) {
    calls.push_back(name);
    callThreads.push_back(std::this_thread::get_id());
  }
  template <typename... Args>
  void Record(const std::string& name, Args... args) {
    // Every argument is turned into long long before formatting, so a bool prints as 0 or 1 and
    // WPARAM or LPARAM print in decimal; Record("OnKeyFunctionCommand", 3, 12) records
    // "OnKeyFunctionCommand(3, 12)".
    std::string text = name + "(";
    bool first = true;
    for (long long value : {static_cast<long long>(args)...}) {
      // No separator before the first value, ", " before each later one.
      text += (first ? "" : ", ") + std::to_string(value);
      first = false;
    }
    // The finished string comes with no further arguments, so the non-template overload stores it
    // along with the thread id.
    Record(text + ")");
  }
  // Hands back everything recorded so far and leaves `calls` empty, so each assertion sees only
  // the calls since the previous take.
  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

  int OnTabChanged(int index) override {
    Record("OnTabChanged", static_cast<long long>(index));
    // Forwarded so the tab really switches; the builders and layouts that the switch runs are
    // recorded after this entry.
    return KeyboardDlg::OnTabChanged(index);
  }
  int ToggleMaximize() override {
    Record("ToggleMaximize");
    // Forwarded like OnTabChanged, so the window really maximizes or restores.
    return KeyboardDlg::ToggleMaximize();
  }
  int OnProfileListNotify(int code) override {
    Record("OnProfileListNotify", static_cast<long long>(code));
    // Returns `answer` without the base, so profile list notifications change nothing in the
    // window.
    return answer;
  }
  int OnProfileCommand(int menuId) override {
    Record("OnProfileCommand", static_cast<long long>(menuId));
    return answer;
  }
  int NewProfile() override {
    Record("NewProfile");
    return answer;
  }
  void CreateKeyAssignPage() override {
    Record("CreateKeyAssignPage");
    KeyboardDlg::CreateKeyAssignPage();
    // onBuild runs after the base builder, so controls a test adds join the page's own controls,
    // and this builder's entry comes before any recorded call the base build makes.
    if (onBuild) onBuild(*this, "CreateKeyAssignPage");
  }
  void LayoutKeyAssignPage(const RECT& client) override {
    Record("LayoutKeyAssignPage");
    // Stored before the base layout runs, so the rectangle is kept whatever the base layout does
    // with it.
    layoutRects.push_back(client);
    KeyboardDlg::LayoutKeyAssignPage(client);
  }
  int OnKeyFuncControlNotify() override {
    Record("OnKeyFuncControlNotify");
    return answer;
  }
  int OnKeyFunctionCommand(WPARAM wParam, int menuId) override {
    // Both values are widened to long long, giving an entry such as "OnKeyFunctionCommand(1, 40)".
    Record("OnKeyFunctionCommand", static_cast<long long>(wParam), static_cast<long long>(menuId));
    return answer;
  }
  int RunSoftwareKeyAction(int rowId) override {
    Record("RunSoftwareKeyAction", static_cast<long long>(rowId));
    return answer;
  }
  void CreateMacroPage() override {
    Record("CreateMacroPage");
    KeyboardDlg::CreateMacroPage();
    if (onBuild) onBuild(*this, "CreateMacroPage");
  }
  void LayoutMacroPage(const RECT& client) override {
    Record("LayoutMacroPage");
    layoutRects.push_back(client);
    KeyboardDlg::LayoutMacroPage(client);
  }
  int OnMacroMenuCommand(int menuId) override {
    Record("OnMacroMenuCommand", static_cast<long long>(menuId));
    return answer;
  }
  int NewMacro() override {
    Record("NewMacro");
    return answer;
  }
  int ApplyMacro() override {
    Record("ApplyMacro");
    return answer;
  }
  int OnRawInput(LPARAM rawInput) override {
    // The raw-input value is recorded as a decimal number; nothing is read through it.
    Record("OnRawInput", static_cast<long long>(rawInput));
    return answer;
  }
  int StopMacroRecording() override {
    // Returns `answer` without the base, so no recording is actually stopped.
    Record("StopMacroRecording");
    return answer;
  }
  void CreateSettingsPage() override {
    Record("CreateSettingsPage");
    KeyboardDlg::CreateSettingsPage();
    if (onBuild) onBuild(*this, "CreateSettingsPage");
  }
  void LayoutSettingsPage(const RECT& client) override {
    Record("LayoutSettingsPage");
    layoutRects.push_back(client);
    KeyboardDlg::LayoutSettingsPage(client);
  }
  int ResetKeysAndLighting() override {
    Record("ResetKeysAndLighting");
    return answer;
  }
  int RunFirmwareUpdater() override {
    Record("RunFirmwareUpdater");
    return answer;
  }
  void CreateLightPage() override {
    Record("CreateLightPage");
    KeyboardDlg::CreateLightPage();
    if (onBuild) onBuild(*this, "CreateLightPage");
  }
  void LayoutLightPage(const RECT& client) override {
    Record("LayoutLightPage");
    layoutRects.push_back(client);
    KeyboardDlg::LayoutLightPage(client);
  }
  int OnLightModeListNotify(int code) override {
    Record("OnLightModeListNotify", static_cast<long long>(code));
    return answer;
  }
  int OnLightPaletteNotify() override {
    Record("OnLightPaletteNotify");
    return answer;
  }
  int OnLightColorButton(int id) override {
    Record("OnLightColorButton", static_cast<long long>(id));
    return answer;
  }
  int OnLightBrightnessSlider(int code) override {
    Record("OnLightBrightnessSlider", static_cast<long long>(code));
    return answer;
  }
  // The radio's control id is what gets recorded.
  int OnLightSleepTimeRadio(int id) override {
    Record("OnLightSleepTimeRadio", static_cast<long long>(id));
    return answer;
  }
  void CreateCustomLightPage() override {
    Record("CreateCustomLightPage");
    KeyboardDlg::CreateCustomLightPage();
    if (onBuild) onBuild(*this, "CreateCustomLightPage");
  }
  void LayoutCustomLightPage(const RECT& client) override {
    Record("LayoutCustomLightPage");
    layoutRects.push_back(client);
    KeyboardDlg::LayoutCustomLightPage(client);
  }
  int OnNewCustomLight() override {
    Record("OnNewCustomLight");
    return answer;
  }
  int OnLightEditorMenuCommand(int command) override {
    Record("OnLightEditorMenuCommand", static_cast<long long>(command));
    return answer;
  }
  void EnableCustomLightControls(bool enable) override {
    // Records the flag as 0 or 1 and does nothing else, so the custom light controls keep their
    // enabled state.
    Record("EnableCustomLightControls", static_cast<long long>(enable));
  }
  void CreateCustomLightModePage() override {
    Record("CreateCustomLightModePage");
    KeyboardDlg::CreateCustomLightModePage();
    if (onBuild) onBuild(*this, "CreateCustomLightModePage");
  }
  void LayoutCustomLightModePage(const RECT& client) override {
    Record("LayoutCustomLightModePage");
    layoutRects.push_back(client);
    KeyboardDlg::LayoutCustomLightModePage(client);
  }
  int OnNewCustomLightMode() override {
    Record("OnNewCustomLightMode");
    return answer;
  }
  void CreateMusicPage() override {
    Record("CreateMusicPage");
    KeyboardDlg::CreateMusicPage();
    // Same order as the other builders: record, base build, then the test's onBuild.
    if (onBuild) onBuild(*this, "CreateMusicPage");
  }
  void LayoutMusicPage(const RECT& client) override {
    Record("LayoutMusicPage");
    layoutRects.push_back(client);
    KeyboardDlg::LayoutMusicPage(client);
  }
  int OnAddMusicMode() override {
    Record("OnAddMusicMode");
    return answer;
  }
  void CreateLcdPage() override {
    Record("CreateLcdPage");
    KeyboardDlg::CreateLcdPage();
    if (onBuild) onBuild(*this, "CreateLcdPage");
  }
  void LayoutLcdPage(const RECT& client) override {
    Record("LayoutLcdPage");
    layoutRects.push_back(client);
    KeyboardDlg::LayoutLcdPage(client);
  }
  int OnAddLcdSlot() override {
    Record("OnAddLcdSlot");
    return answer;
  }
  int OnLcdAddText() override {
    Record("OnLcdAddText");
    return answer;
  }
  int OnLcdAddPicture() override {
    Record("OnLcdAddPicture");
    return answer;
  }
  // Records the tool command and returns `answer`, like the other LCD page handlers.
  int OnLcdDrawTool(int command) override {
    Record("OnLcdDrawTool", static_cast<long long>(command));
    return answer;
  }
};

}  // namespace kb_test
