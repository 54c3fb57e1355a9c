// The built programs on a private Xvfb with a window manager (openbox) and a notification area
// (trayer), driven from outside as a person would: XTest clicks, taps and keys at the controls'
// known places, results read back from the X server (window list, titles, the screen's pixels).
// Set KELVANE_XTEST_SHOTS to a folder to keep a picture of each step.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "tests/support/http_server.h"
#include "tests/support/xvfb_server.h"
#include "tests/xtest/program.h"
#include "tests/xtest/x_desktop.h"

namespace {

using xtest::Desktop;
using xtest::TopLevel;

constexpr const char* kMainTitle = "Varnel Keyboard";

// How many different colours an image holds (up to `cap`): a drawn dialog has text and buttons.
int Colours(const QImage& image, int cap = 64) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width() && static_cast<int>(seen.size()) < cap; ++x)
      seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

// The window client's rectangle `r` of the main window, in screen pixels.
QImage GrabIn(Desktop& desktop, const TopLevel& window, int left, int top, int right, int bottom) {
  return desktop.Grab(window.x + left, window.y + top, right - left, bottom - top);
}

// Opens a popup menu with `open` and clicks its item `item` of `items`. False when no menu
// appeared.
bool ChooseFromMenu(Desktop& desktop, const std::function<void()>& open, int item, int items) {
  std::set<Window> before;
  for (const TopLevel& window : desktop.TopLevels())
    if (window.viewable) before.insert(window.id);
  open();
  std::optional<TopLevel> menu;
  if (!desktop.WaitUntil(
          [&] {
            for (const TopLevel& window : desktop.TopLevels())
              if (window.viewable && !before.count(window.id) && window.height > 10) menu = window;
            return menu.has_value();
          },
          20000)) {
    desktop.Shot("no-menu");
    return false;
  }
  desktop.Shot("menu");
  // Where a person aims: the row's middle, to the right of its text.
  const int row = menu->height / items;
  desktop.Click(menu->x + menu->width * 2 / 3, menu->y + row * item + row / 2);
  return true;
}

// Right click on a key of the key assignment page (the tab shown), the menu's custom key item.
bool OpenCustomKeyDialog(Desktop& desktop, const TopLevel& main) {
  return ChooseFromMenu(
             desktop, [&] { desktop.ClickIn(main, 745, 265, 3); }, 2, 3) &&
         desktop.WaitShown("CustomKeyDlg").has_value();
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.Running()) << xvfb.Error();
    desktop = std::make_unique<Desktop>(xvfb.Display());
    ASSERT_TRUE(desktop->Ready()) << "no XTest on " << xvfb.Display();
    windowManager = desktop->StartWindowManager(xvfb.Display());
    ASSERT_TRUE(windowManager) << "openbox did not start";
  }
  void StartTray() {
    tray = desktop->StartTray(xvfb.Display());
    ASSERT_TRUE(tray) << "trayer did not start";
  }
  // Whether the window shows more than a blank face (a window is mapped before it is painted: it
  // has a moment to draw itself).
  bool ShowsSomething(const TopLevel& window) {
    return desktop->WaitUntil([&] { return Colours(desktop->Grab(window)) > 4; }, 10000);
  }
  std::optional<std::pair<int, int>> WaitForTrayIcon() {
    std::optional<std::pair<int, int>> icon;
    desktop->WaitUntil([&] { return (icon = desktop->TrayIconCentre()).has_value(); }, 20000);
    return icon;
  }
  // A modal window with `title` came up, on top of every other window, and shows itself.
  void ExpectOnTop(const std::string& title, const std::string& what) {
    std::optional<TopLevel> window = desktop->WaitShown(title);
    ASSERT_TRUE(window) << what << " did not appear";
    std::optional<TopLevel> top;
    for (const TopLevel& w : desktop->TopLevels())
      if (w.viewable && !w.overrideRedirect && w.width > 100) top = w;
    ASSERT_TRUE(top && top->id == window->id) << what << " is not on top";
    EXPECT_TRUE(ShowsSomething(*window)) << what << " shows nothing";
  }
  // A tap on the free area at `x`, `y` of `window` leaves the window where it was, also once the
  // pointer goes on moving without a button held.
  void ExpectTapMovesNothing(const std::string& title, int x, int y) {
    std::optional<TopLevel> before = desktop->Find(title);
    ASSERT_TRUE(before);
    desktop->SetTaps(true);
    desktop->ClickIn(*before, x, y);
    desktop->SetTaps(false);
    Desktop::Pause(100);  // the finger lifts, then the hand moves on
    for (int step = 1; step <= 5; ++step) {
      desktop->MoveTo(before->x + x + 40 * step, before->y + y + 30 * step);
      Desktop::Pause(60);
    }
    Desktop::Pause(300);
    std::optional<TopLevel> after = desktop->Find(title);
    ASSERT_TRUE(after);
    EXPECT_EQ(std::make_pair(after->x, after->y), std::make_pair(before->x, before->y))
        << "a tap moved the window";
  }
  void Step(const std::string& name) {
    std::printf("[xtest] %s\n", name.c_str());
    std::fflush(stdout);
    desktop->Shot(name);
  }

  testing_support::XvfbServer xvfb{"1280x800x24"};
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<xtest::SessionProgram> windowManager;
  std::unique_ptr<xtest::SessionProgram> tray;
};

void WriteDeviceConfig(xtest::Program& program, const std::string& updateUrl) {
  program.Write("device.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<device.config><Singledevice.info>
<device name="Varnel V108 RGB" type="1" vid="7C3A" pid="B108" product_name="" identify="3180245320" image="v108_on.png" image_none="v108_off.png"/>
</Singledevice.info><main.button><website show="0" data=""/><store show="0" data=""/></main.button>
<upgrade.url><software url=")" + updateUrl +
                                  R"("/></upgrade.url></device.config>)");
}

}  // namespace

TEST_F(DesktopTest, KelvaneAnswersEveryUpdatePromptHidesToTheTrayAndExitsFromItsMenu) {
  StartTray();
  testing_support::HttpServer server;
  testing_support::HttpServer::Reply newer, same;
  newer.body = "1.0.0.1";
  same.body = "1.0.0.0";
  xtest::Program program(KELVANE_PROGRAM);
  WriteDeviceConfig(program, server.Url("/"));
  ASSERT_TRUE(program.Start(xvfb.Display()));

  std::optional<TopLevel> main = desktop->WaitShown(kMainTitle, 60000);
  ASSERT_TRUE(main) << "the main window did not appear";
  ASSERT_EQ(main->width, 1200);
  Step("main");
  ASSERT_TRUE(WaitForTrayIcon()) << "no tray icon docked";
  desktop->WaitSettled(*main);
  ExpectTapMovesNothing(kMainTitle, 600, 120);

  // Settings, then "Check for updates" again and again: the update dialog while the server has a
  // newer version, the prompt once it has ours; each answered by a click or a tap.
  desktop->ClickIn(*main, 1200 - 115, 30);
  std::optional<TopLevel> settings = desktop->WaitShown("MainSysSetDlg");
  ASSERT_TRUE(settings) << "the settings dialog did not open";
  Step("settings");
  ExpectTapMovesNothing("MainSysSetDlg", 250, 110);
  constexpr int kOpenings = 10;
  for (int opening = 0; opening < kOpenings; ++opening) {
    const bool update = opening % 2 == 0;
    server.Set("/version.txt", update ? newer : same);
    desktop->SetTaps(opening % 4 >= 2);
    desktop->ClickIn(*settings, 250, 163);
    const std::string title = update ? "CustomKeyDlg" : "MessageBox";
    ExpectOnTop(title, (update ? "the update dialog, opening " : "the newest-version prompt, opening ") +
                           std::to_string(opening));
    std::optional<TopLevel> answer = desktop->Find(title);
    ASSERT_TRUE(answer);
    if (opening < 2) Step(title);
    if (update)
      desktop->ClickIn(*answer, 250 + 85, 178);  // its cancel button
    else
      desktop->ClickIn(*answer, 190, 171);  // OK
    ASSERT_TRUE(desktop->WaitGone(title)) << "a click did not answer " << title << ", opening " << opening;
  }
  desktop->SetTaps(false);
  EXPECT_EQ(server.Requests().size(), static_cast<size_t>(kOpenings));

  // The settings dialog's close button.
  desktop->ClickIn(*settings, 500 - 30, 30);
  ASSERT_TRUE(desktop->WaitGone("MainSysSetDlg")) << "the settings dialog did not close";

  // The close button puts the window into the tray; a click on the icon brings it back; Exit in
  // the icon's menu, chosen with a click, ends the program.
  desktop->ClickIn(*main, 1200 - 35, 30);
  ASSERT_TRUE(desktop->WaitGone(kMainTitle)) << "the close button did not hide the main window";
  Step("in-tray");
  std::optional<std::pair<int, int>> icon = WaitForTrayIcon();
  ASSERT_TRUE(icon);
  desktop->Click(icon->first, icon->second);
  ASSERT_TRUE(desktop->WaitShown(kMainTitle)) << "a click on the tray icon did not bring the window back";
  ASSERT_TRUE(ChooseFromMenu(
      *desktop, [&] { desktop->Click(icon->first, icon->second, 3); }, 0, 1))
      << "the tray icon's menu did not open";
  const std::optional<int> status = program.WaitForExit(30000);
  ASSERT_TRUE(status) << "a click on Exit did not end the program; it was killed";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

TEST_F(DesktopTest, TheIconDocksInATrayThatComesLaterAndWithoutATrayCloseEndsTheProgram) {
  xtest::Program program(KELVANE_PROGRAM);
  WriteDeviceConfig(program, "http://127.0.0.1:9/");
  ASSERT_TRUE(program.Start(xvfb.Display()));
  std::optional<TopLevel> main = desktop->WaitShown(kMainTitle, 60000);
  ASSERT_TRUE(main) << "the main window did not appear";

  // A tray that starts after the program (as a panel after a login start), and again after it
  // restarted, holds the icon.
  for (int start = 0; start < 2; ++start) {
    StartTray();
    ASSERT_TRUE(WaitForTrayIcon()) << "no icon docked in a tray started later, start " << start;
    Step("docked-" + std::to_string(start));
    tray->Stop();
    ASSERT_TRUE(desktop->WaitUntil([&] { return desktop->TrayOwner() == None; }, 10000));
  }

  // With no tray the close button ends the program as Exit does.
  main = desktop->Find(kMainTitle);
  ASSERT_TRUE(main);
  desktop->ClickIn(*main, 1200 - 35, 30);
  const std::optional<int> status = program.WaitForExit(30000);
  ASSERT_TRUE(status) << "without a tray the close button did not end the program; it was killed";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

TEST_F(DesktopTest, EveryKeyboardWindowDialogAnswersRealClicksAndKeys) {
  StartTray();
  xtest::Program program(KELVANE_SIM_PROGRAM);
  ASSERT_TRUE(program.Start(xvfb.Display()));
  std::optional<TopLevel> main = desktop->WaitShown(kMainTitle, 60000);
  ASSERT_TRUE(main) << "the main window did not appear";
  // The keyboard window fills the main window once the simulated keyboard answered.
  ASSERT_TRUE(
      desktop->WaitUntil([&] { return Colours(GrabIn(*desktop, *main, 1, 110, 61, 170)) > 4; }, 60000))
      << "no keyboard window with its tabs";
  desktop->WaitSettled(*main);
  Step("keyboard-window");

  // Every tab shows its own page.
  constexpr int kTabs = 8;
  QImage previous = GrabIn(*desktop, *main, 65, 50, 1199, 719);
  for (int tab = 1; tab <= kTabs; ++tab) {
    const int index = tab % kTabs;  // ends on the first tab again
    const int y = index == kTabs - 1 ? 660 : 140 + 60 * index;
    desktop->ClickIn(*main, 31, y);
    QImage page;
    EXPECT_TRUE(desktop->WaitUntil(
        [&] {
          page = GrabIn(*desktop, *main, 65, 50, 1199, 719);
          return page != previous;
        },
        10000))
        << "tab " << index << " showed no page of its own";
    Step("tab-" + std::to_string(index));
    previous = page;
  }

  // Settings page: its reset prompt comes up each time, on top, and a click on NO answers it.
  desktop->ClickIn(*main, 31, 660);
  desktop->WaitSettled(*main);
  for (int opening = 0; opening < 10; ++opening) {
    desktop->SetTaps(opening % 2 == 1);
    desktop->ClickIn(*main, 180, 405);
    ExpectOnTop("MessageBox", "the reset prompt, opening " + std::to_string(opening));
    std::optional<TopLevel> prompt = desktop->Find("MessageBox");
    ASSERT_TRUE(prompt);
    if (opening == 0) Step("settings-prompt");
    desktop->ClickIn(*prompt, 260, 171);
    ASSERT_TRUE(desktop->WaitGone("MessageBox")) << "a click on NO did not answer the prompt";
  }
  desktop->SetTaps(false);

  // Screen page: a double click on a frame opens its delay dialog, which closes on its button.
  desktop->ClickIn(*main, 31, 140 + 60 * 3);
  desktop->WaitSettled(*main);
  // The default animation has no frames here: a new slot, and a frame added to it.
  const QImage noFrames = GrabIn(*desktop, *main, 310, 416, 1180, 505);
  desktop->ClickIn(*main, 107, 685);
  desktop->WaitSettled(*main);
  desktop->ClickIn(*main, 766, 546);  // "add a frame": a picture chosen in the file dialog
  QImage picture(240, 135, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // In the home, where the program started and so where its file dialog opens: the name will do.
  ASSERT_TRUE(picture.save(QString::fromStdString(program.Home() + "frame.png")));
  std::optional<TopLevel> files;
  ASSERT_TRUE(desktop->WaitUntil(
      [&] {
        for (const TopLevel& window : desktop->TopLevels())
          if (window.viewable && window.width > 400 && window.width < 1000) files = window;
        return files.has_value();
      },
      20000))
      << "no file dialog";
  desktop->WaitSettled(*files);
  desktop->Type("frame.png");
  desktop->Key(XK_Return);
  EXPECT_TRUE(
      desktop->WaitUntil([&] { return GrabIn(*desktop, *main, 310, 416, 1180, 505) != noFrames; }, 10000))
      << "no frame was added";
  desktop->WaitSettled(*main);
  Step("screen");
  desktop->ClickIn(*main, 350, 460, 1, 2);
  std::optional<TopLevel> delay = desktop->WaitShown("LCDDelayEditDlg");
  ASSERT_TRUE(delay) << "no frame-delay dialog on a double click on a frame";
  Step("frame-delay");
  desktop->ClickIn(*delay, 300 - 30, 25);
  ASSERT_TRUE(desktop->WaitGone("LCDDelayEditDlg")) << "the frame-delay dialog did not close";

  desktop->ClickIn(*main, 31, 140);  // back to the key assignment

  // Key assignment. A tap on the keyboard window's free area moves nothing.
  desktop->WaitSettled(*main);
  ExpectTapMovesNothing(kMainTitle, 1061, 401);

  // A key's menu opens the custom key dialog, each time on top; a click on its close button
  // closes it. The key map goes to the keyboard after each, and the window takes no clicks while
  // it does (its key picture is dimmed): a person waits for the picture to brighten again.
  const QImage escKeyIdle = GrabIn(*desktop, *main, 326, 150, 352, 168);
  for (int opening = 0; opening < 20; ++opening) {
    desktop->SetTaps(opening % 2 == 1);
    ASSERT_TRUE(ChooseFromMenu(
        *desktop, [&] { desktop->ClickIn(*main, 745, 265, 3); }, 2, 3))
        << "no key menu, opening " << opening;
    ExpectOnTop("CustomKeyDlg", "the custom key dialog, opening " + std::to_string(opening));
    std::optional<TopLevel> dialog = desktop->Find("CustomKeyDlg");
    ASSERT_TRUE(dialog);
    desktop->ClickIn(*dialog, 720 - 30, 25);  // its close button
    ASSERT_TRUE(desktop->WaitGone("CustomKeyDlg")) << "a click did not close the custom key dialog";
    auto escKey = [&] { return GrabIn(*desktop, *main, 326, 150, 352, 168); };
    desktop->WaitUntil([&] { return escKey() != escKeyIdle; }, 3000);  // the transfer starts
    ASSERT_TRUE(desktop->WaitUntil([&] { return escKey() == escKeyIdle; }, 20000))
        << "the key picture stayed dimmed after the key map went out";
  }
  desktop->SetTaps(false);

  // A key pressed in the dialog is captured and applied.
  ASSERT_TRUE(OpenCustomKeyDialog(*desktop, *main)) << "no custom key dialog from a key's menu";
  std::optional<TopLevel> custom = desktop->Find("CustomKeyDlg");
  Step("custom-key");
  desktop->ClickIn(*custom, 510, 165);  // the capture field
  const QImage empty = GrabIn(*desktop, *custom, 410, 150, 610, 180);
  desktop->Key(XK_g);
  EXPECT_TRUE(
      desktop->WaitUntil([&] { return GrabIn(*desktop, *custom, 410, 150, 610, 180) != empty; }, 10000))
      << "the capture field did not show the key";
  Step("custom-key-captured");
  desktop->ClickIn(*custom, 720 - 90, 360 - 25);  // Apply: it closes once the key is stored
  ASSERT_TRUE(desktop->WaitGone("CustomKeyDlg")) << "the custom key dialog did not apply and close";

  // Exit from the tray.
  std::optional<std::pair<int, int>> icon = WaitForTrayIcon();
  ASSERT_TRUE(icon);
  ASSERT_TRUE(ChooseFromMenu(
      *desktop, [&] { desktop->Click(icon->first, icon->second, 3); }, 0, 1));
  const std::optional<int> status = program.WaitForExit(30000);
  ASSERT_TRUE(status) << "the program did not end on Exit and was killed";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}
