// The main window's frame: controls, layout, clicks, window messages, the tray and teardown.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/autostart.h"
#include "platform/process.h"
#include "shell/main_sys_set_dlg.h"
#include "shell/window_messages.h"
#include "tests/shell/main_dlg_support.h"
#include "zuvi/buttons.h"
#include "zuvi/menu.h"
#include "zuvi/static_controls.h"

using main_dlg_testing::MainDlgTest;
using zuvi_testing::Driver;

namespace {

class MainWindowTest : public MainDlgTest {
 protected:
  void SetUp() override {
    MainDlgTest::SetUp();
    WriteConfig(main_dlg_testing::kTwoKeyboards);
    Plug(0xB108);
    Plug(0xB109);
  }
};

std::wstring Tooltip(MDialog& dlg, int id) { return dlg.GetControl(id)->GetTooltip(); }

}  // namespace

// Each id is looked up and its class name compared, then the title, the version line, two
// tooltips, the two link buttons' visibility and the tray icon's id, callback message, tip and
// icon file are checked. A missing control stops the loop through ASSERT_NE, so the name check
// never dereferences null.
TEST_F(MainWindowTest, ControlsCarryTheirIdsClassesAndTexts) {
  Open();
  struct Case {
    int id;
    const char* cls;
  } cases[] = {{30, "CArea"},        {31, "MPicture"},     {32, "MPicture"},      {33, "MText"},
               {34, "CImageButton"}, {35, "CImageButton"}, {37, "UpgradeButton"}, {40, "CImageButton"},
               {41, "CImageButton"}, {44, "CDeviceCtrl"},  {47, "CDeviceCtrl"},   {53, "MText"}};
  for (const Case& c : cases) {
    MControl* control = main->GetControl(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    // The narrow literal is widened by copying each char into a wchar_t, which gives the right
    // text only because these class names are plain ASCII.
    EXPECT_EQ(control->ClassName(), std::wstring(c.cls, c.cls + strlen(c.cls))) << c.id;
  }
  EXPECT_EQ(main->GetWindowText(), L"Varnel Keyboard");
  EXPECT_EQ(main->GetControlAs<MText>(53)->GetTitle(), L"ver: 1.0.0.0");
  EXPECT_EQ(Tooltip(*main, 34), L"Close");
  EXPECT_EQ(Tooltip(*main, 37), L"Settings");
  EXPECT_TRUE(main->GetControl(41)->IsVisible()) << "website show=1";
  EXPECT_FALSE(main->GetControl(40)->IsVisible()) << "store show=0";
  EXPECT_EQ(main->WebsiteUrl(), L"https://example.com/");
  EXPECT_EQ(main->StoreUrl(), L"https://shop.example.com/");
  // The tray icon is already shown by the time Open returns, with no extra loop run.
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->IsShown());
  EXPECT_EQ(tray->id, 109u);
  EXPECT_EQ(tray->callbackMessage, 1090u);
  EXPECT_EQ(tray->tip, L"Varnel Keyboard");
  EXPECT_NE(tray->iconFile.find(L"skins/default/Kelvane.ico"), std::wstring::npos);
}

// Two client sizes are tried so that each position must follow the size and cannot be fixed. At
// 1200 wide the close button spans 1150 to 1180, the next button starts at 1110 and the settings
// button at 1070, 40 pixels apart. The slots keep a 60-pixel left margin, start 160 down and end
// 100 above the bottom. The first and last slot have the same width, and the first keyboard window
// takes the whole client size.
TEST_F(MainWindowTest, LayoutFollowsTheClientSizeAndKeyboardWindowsFillIt) {
  Open();
  for (auto [width, height] : {std::pair{1200, 720}, std::pair{1600, 900}}) {
    main->MoveWindow(0, 0, width, height, true);
    // The event loop runs for a while after the move so the new layout is in place before any rect
    // is read.
    Driver::RunFor(20);
    const RECT close = main->GetControl(34)->GetRect();
    EXPECT_EQ(close.left, width - 50);
    EXPECT_EQ(close.right, width - 20);
    EXPECT_EQ(main->GetControl(35)->GetRect().left, width - 90);
    EXPECT_EQ(main->GetControl(37)->GetRect().left, width - 130);
    const RECT first = main->GetControl(44)->GetRect();
    const RECT last = main->GetControl(47)->GetRect();
    EXPECT_EQ(first.left, 60);
    EXPECT_EQ(first.top, 160);
    EXPECT_EQ(first.bottom, height - 100);
    EXPECT_LE(last.right, width - 60);
    EXPECT_EQ(first.right - first.left, last.right - last.left);
    ASSERT_FALSE(windows.empty());
    const RECT keyboard = windows[0]->GetWindowRect();
    EXPECT_EQ(keyboard.right - keyboard.left, width);
    EXPECT_EQ(keyboard.bottom - keyboard.top, height);
  }
}

// Three ways to hide are tried: the close button, WM_MAIN_HIDE (answered with 1) and WM_CLOSE
// (answered with 0). Each must only hide the window, never request a quit. After the second way a
// tray double-click brings the window back; after the others a single click does.
TEST_F(MainWindowTest, HideRequestsGoToTheTrayAndTheTrayBringsTheWindowBack) {
  Open();
  GoHome();
  for (int way = 0; way < 3; ++way) {
    if (way == 0) {
      EXPECT_TRUE(Driver::Click(*main, 34));
    } else if (way == 1) {
      EXPECT_EQ(SendMessage(main->GetSafeHwnd(), WM_MAIN_HIDE, 0, 0), 1);
    } else {
      EXPECT_EQ(SendMessage(main->GetSafeHwnd(), WM_CLOSE, 0, 0), 0);
    }
    EXPECT_FALSE(main->IsWindowVisible()) << way;
    ASSERT_TRUE(tray->Activate(way == 1 ? kTrayDoubleClick : kTrayClick));
    // The window reappears only once the loop has run, so the test polls instead of checking
    // straight after Activate.
    EXPECT_TRUE(Driver::RunUntil([&] { return main->IsWindowVisible(); })) << way;
  }
  EXPECT_FALSE(Manager::QuitRequested());
}

// trayAvailable is set before any Open, so every main window in this test finds no tray. All three
// hide routes then request a quit with exit code 0 and remove the icon, the same as the tray's
// exit.
TEST_F(MainWindowTest, WithoutATrayClosingEndsTheProgramAsExitDoes) {
  trayAvailable = false;
  for (int way = 0; way < 3; ++way) {
    Open();
    EXPECT_TRUE(tray->IsShown()) << "the icon waits for a tray";
    GoHome();
    if (way == 0) {
      EXPECT_TRUE(Driver::Click(*main, 34));
    } else {
      SendMessage(main->GetSafeHwnd(), way == 1 ? WM_MAIN_HIDE : WM_CLOSE, 0, 0);
    }
    EXPECT_TRUE(Manager::QuitRequested()) << way;
    EXPECT_EQ(Manager::QuitExitCode(), 0);
    EXPECT_FALSE(tray->IsShown()) << way;
    // Each round destroys the window before releasing the object and clears the quit flag. Without
    // the reset, the next round's QuitRequested check would pass on the earlier round's quit.
    main->DestroyWindow();
    main.reset();
    windows.clear();
    Manager::ResetQuit();
  }
}

// The first chooser records the menu and returns 0, which must dismiss it without quitting. The
// second chooser picks id 100, which must quit with code 0 after the icon is removed. The chooser
// is cleared afterwards so no later test inherits it.
TEST_F(MainWindowTest, TheTrayMenuHasOneItemThatQuits) {
  Open();
  std::vector<MenuWnd::Item> shown;
  MenuWnd::SetChooser([&](const std::vector<MenuWnd::Item>& items) {
    shown = items;
    return 0;  // dismissed
  });
  ASSERT_TRUE(tray->Activate(kTrayContext));
  // The loop runs long enough for the context menu to be built and handed to the chooser before
  // `shown` is read.
  Driver::RunFor(30);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, 100);
  EXPECT_EQ(shown[0].text, L"Exit");
  EXPECT_FALSE(Manager::QuitRequested());

  MenuWnd::SetChooser([](const std::vector<MenuWnd::Item>&) { return 100; });
  ASSERT_TRUE(tray->Activate(kTrayContext));
  EXPECT_TRUE(Driver::RunUntil([] { return Manager::QuitRequested(); }));
  MenuWnd::SetChooser(nullptr);
  EXPECT_EQ(Manager::QuitExitCode(), 0);
  EXPECT_FALSE(tray->IsShown()) << "the icon goes before the quit";
}

// Only lParam equal to kQuitRequestKey counts. A WM_APP_QUIT carrying 611 is answered with 0, and
// neither it nor the WM_COMMAND with lParam 99 requests a quit or removes the icon. The real key
// does both.
TEST_F(MainWindowTest, QuitMessagesNeedTheirKey) {
  Open();
  EXPECT_EQ(SendMessage(main->GetSafeHwnd(), WM_APP_QUIT, 0, 611), 0);
  SendMessage(main->GetSafeHwnd(), WM_COMMAND, 0, 99);
  EXPECT_FALSE(Manager::QuitRequested());
  EXPECT_TRUE(tray->IsShown());
  SendMessage(main->GetSafeHwnd(), WM_APP_QUIT, 0, kQuitRequestKey);
  EXPECT_TRUE(Manager::QuitRequested());
  EXPECT_FALSE(tray->IsShown());
}

TEST_F(MainWindowTest, LanguageChangeIsStoredAndPassedOnOncePerKeyboardWindow) {
  Open();
  GoHome();
  // After this click the test expects two keyboard windows, so the language change below can be
  // counted once per window.
  Driver::Click(*main, 45);
  ASSERT_EQ(windows.size(), 2u);
  log.clear();
  // An lParam of 0 carries no language: nothing is stored, the tooltip keeps its text and no
  // keyboard window is told.
  EXPECT_EQ(SendMessage(main->GetSafeHwnd(), WM_LANGUAGE_CHANGED, 100, 0), 0);  // no language: ignored
  EXPECT_EQ(g_languageId.load(), 1033);
  EXPECT_EQ(Tooltip(*main, 34), L"Close");
  EXPECT_TRUE(log.empty());

  SendMessage(main->GetSafeHwnd(), WM_LANGUAGE_CHANGED, 100, 2052);
  EXPECT_EQ(g_languageId.load(), 2052);
  EXPECT_EQ(settings.ReadValue("SOFTWARE\\Varnel Keyboard", "LCID").value_or(""), "2052");
  // Each keyboard window is told exactly once. The log shows it receives wParam 100 with lParam 0,
  // not the new language id.
  EXPECT_EQ(log, (std::vector<std::string>{"Alpha: language 100,0", "Beta: language 100,0"}));
  EXPECT_EQ(Tooltip(*main, 34), L"关闭");
  std::vector<std::wstring> lines;  // the version line and the notice share their id
  // Both the version line and the notice use IdVersion, so all matching controls are collected,
  // and the last one is taken as the notice. The cast assumes every control with that id is an
  // MControlFont.
  for (MControl* control : main->Controls())
    if (control->GetID() == MainDlg::IdVersion)
      lines.push_back(static_cast<MControlFont*>(control)->GetTitle());
  EXPECT_EQ(lines.back(), L"请用 USB 连接支持的键盘；键盘窗口会自动打开。") << "the notice follows too";
  // Qt's own dialogs speak the language too, and English again after the change back.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  SendMessage(main->GetSafeHwnd(), WM_LANGUAGE_CHANGED, 100, 1033);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));

  // A second main window over an empty settings store shows that a language change only updates a
  // stored LCID and never creates one.
  platform::MemorySettingsStore empty;  // without the key nothing is created
  MainDlg::Services services;
  services.devices = &manager;
  services.settings = &empty;
  MainDlg other(services);
  ASSERT_TRUE(other.Create(nullptr, L"other", WS_POPUP, 0, RECT{0, 0, 1200, 720}));
  SendMessage(other.GetSafeHwnd(), WM_LANGUAGE_CHANGED, 100, 1033);
  EXPECT_FALSE(empty.ReadValue("SOFTWARE\\Varnel Keyboard", "LCID"));
  other.DestroyWindow();
}

// Autostart starts enabled and a second keyboard window is opened. Inside the settings dialog the
// start-at-login box is clicked, which turns autostart off, and the dialog is closed. Once the
// dialog is gone, each keyboard window logs "autostart" once, in window order.
TEST_F(MainWindowTest, AfterTheSettingsDialogEveryKeyboardWindowShowsStartAtLoginAgain) {
  platform::FakeAutostart autostart;
  autostart.enabled = true;
  platform::SetAutostart(&autostart);
  Open();
  GoHome();
  Driver::Click(*main, 45);
  GoHome();
  log.clear();
  // The answer runs inside the settings dialog's modal loop, so both clicks happen before the
  // click on IdSettings returns.
  driver.AnswerNextModal([](MDialog& dialog) {
    EXPECT_TRUE(Driver::Click(dialog, MainSysSetDlg::IdAutostart));
    EXPECT_TRUE(Driver::Click(dialog, MainSysSetDlg::IdClose));
  });
  EXPECT_TRUE(Driver::Click(*main, MainDlg::IdSettings));
  platform::SetAutostart(nullptr);
  EXPECT_FALSE(autostart.enabled);
  EXPECT_EQ(log, (std::vector<std::string>{"Alpha: autostart", "Beta: autostart"}));
}

// The main window answers the slot key with 0 and passes it to both keyboard windows with wParam
// and lParam unchanged. Only those two relayed entries may appear in the log.
TEST_F(MainWindowTest, SlotKeysReachEveryConnectedKeyboardWindow) {
  Open();
  GoHome();
  Driver::Click(*main, 45);
  log.clear();
  PostMessage(windows[0]->GetSafeHwnd(), WM_DEVICE_SLOT_KEY, 2, 7);  // a keyboard window's own message
  EXPECT_EQ(SendMessage(main->GetSafeHwnd(), WM_DEVICE_SLOT_KEY, 1, 3), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Alpha: slot key 1,3", "Beta: slot key 1,3"}));
}

TEST_F(MainWindowTest, StoreAndWebsiteOpenTheBrowser) {
  platform::RecordingOpener opener;
  platform::SetDesktopOpener(&opener);
  Open();
  GoHome();
  EXPECT_TRUE(Driver::Click(*main, 41));
  // The store button is hidden by the configuration, so its click notification is delivered
  // straight through OnMessage, which answers 1.
  EXPECT_EQ(main->OnMessage(40, NOTIFY_CLICK, 0, 0), 1);
  platform::SetDesktopOpener(nullptr);
  // The opener records the URL targets in click order: website first, then store.
  EXPECT_EQ(opener.targets, (std::vector<std::string>{"https://example.com/", "https://shop.example.com/"}));
}

// With modal keyboard windows, Open blocks inside the first keyboard window's Show. The answer
// destroys the main window from there, twice. The log must show a single destroy, and the free
// only after "show returned", so the object outlives its own loop frame. The device list is then
// empty and the tray icon gone.
TEST_F(MainWindowTest, TeardownFreesKeyboardWindowsOnlyAfterTheirShowReturned) {
  modalKeyboards = true;
  driver.AnswerNextModal([&](MDialog& keyboard) {
    EXPECT_EQ(keyboard.GetWindowText(), L"KeyboardDlg");
    main->DestroyWindow();  // from inside the keyboard window's loop
    main->DestroyWindow();
  });
  Open();
  // The window was destroyed inside its Show frame; the object lived until that frame returned.
  EXPECT_EQ(log, (std::vector<std::string>{"Alpha: make 0", "Alpha: show", "Alpha: destroy",
                                           "Alpha: show returned", "Alpha: free"}));
  EXPECT_TRUE(main->Devices().empty());
  EXPECT_FALSE(tray->IsShown());
}
