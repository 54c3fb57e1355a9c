// Start-up and shutdown: the order of the steps, the language default, the working folders, a
// second instance, and the ways the program ends.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "common/folders.h"
#include "common/lang_text.h"
#include "platform/qt/single_instance.h"
#include "platform/settings_store.h"
#include "shell/window_messages.h"
#include "tests/support/temp_dir.h"
#include "zuvi/manager.h"
#include "zuvi/testing/driver.h"

using platform::SingleInstanceGuard;
using zuvi_testing::Driver;

namespace {

// The in-memory settings key under which start-up stores the language id as the value "LCID".
const std::string kLanguageKey = "SOFTWARE\\Varnel Keyboard";

// A keyboard window stand-in: a child of the main window whose worker sends a slow transfer;
// like the keyboard window, its DestroyWindow waits for the worker.
class BusyChild : public MDialog {
 public:
  std::atomic<bool> transferDone{false};
  std::thread worker;
  // Joining the worker first means the window cannot be destroyed before the slow transfer
  // finishes, and the join blocks whichever thread destroys it.
  bool DestroyWindow() override {
    if (worker.joinable()) worker.join();
    return MDialog::DestroyWindow();
  }
};

class StartupTest : public ::testing::Test {
 protected:
  // By default the instance is always the first and process kills are only recorded. Settings live
  // in memory, and the user folder is the temporary folder. The trace records each step and notes
  // whether the device manager exists when the main window step is reached.
  StartupTest() {
    services.acquireInstance = [](std::function<void()>) { return SingleInstanceGuard::Result::First; };
    services.killProcess = [this](const std::wstring& name) {
      killed.push_back(name);
      return true;
    };
    services.settings = &settings;
    services.userDataFolder = [this] { return dir.wpath(); };
    services.deviceManager = &deviceManager;
    services.trace = [this](const std::string& step) {
      steps.push_back(step);
      if (step == "main-window") deviceManagerAtMainWindow = deviceManager.IsCreated();
    };
  }
  // RunKelvane changes process-wide state, the quit flag and the global language, so both are put
  // back for the next test.
  void TearDown() override {
    Manager::ResetQuit();
    g_languageId = 1033;
  }

  Driver driver;
  testing_support::TempDir dir;
  platform::MemorySettingsStore settings;
  DeviceManagerSlot deviceManager;
  StartupServices services;
  std::vector<std::string> steps;
  std::vector<std::wstring> killed;
  bool deviceManagerAtMainWindow = false;
};

}  // namespace

// The main window's own result of 2 is not passed through: a normal end returns 1. The steps must
// run in exactly this order, and one process is killed by name. The device manager exists when the
// main window starts and is gone at the end.
TEST_F(StartupTest, StepsRunInOrderAndANormalEndReturnsOne) {
  services.runMainWindow = [] { return 2; };
  EXPECT_EQ(RunKelvane(services), 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"single-instance", "end-blocker", "language", "ui-library",
                                             "db-folder", "edit-folder", "device-manager", "main-window",
                                             "device-manager-destroyed"}));
  EXPECT_EQ(killed, (std::vector<std::wstring>{L"halvorn"}));
  EXPECT_TRUE(deviceManagerAtMainWindow);
  EXPECT_FALSE(deviceManager.IsCreated());
}

// With no stored value the language becomes 1033 and is written back as the string "1033". A
// stored 2052 is already in g_languageId inside runMainWindow. The lambda returns the value it
// assigns.
TEST_F(StartupTest, NoStoredLanguageBecomesEnglishAndIsStored) {
  services.runMainWindow = [] { return 0; };
  RunKelvane(services);
  EXPECT_EQ(g_languageId, 1033);
  EXPECT_EQ(settings.keys[kLanguageKey]["LCID"], "1033");

  settings.keys[kLanguageKey]["LCID"] = "2052";
  int seen = 0;
  services.runMainWindow = [&] { return seen = g_languageId; };
  RunKelvane(services);
  EXPECT_EQ(seen, 2052) << "the language is set before any window exists";
}

// Everything under the edit folder is removed, nested folders included, but the folder itself
// stays. The database folder's file is untouched.
TEST_F(StartupTest, TheEditFolderIsEmptiedAndTheDatabaseFolderKept) {
  dir.Write("edit/old/frame.bin", "x");
  dir.Write("edit/leftover.gif", "x");
  dir.Write("db/Kb_data.db", "keep");
  services.runMainWindow = [] { return 0; };
  RunKelvane(services);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "edit"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "edit"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "db/Kb_data.db"));
}

// The current folder is moved into a temporary folder to show that an empty user folder is never
// read as a relative path. The current folder is restored before the checks so it is back in place
// whichever way they turn out.
TEST_F(StartupTest, WithoutAUserFolderNothingIsCreatedOrDeleted) {
  testing_support::TempDir cwd;
  cwd.Write("edit/mine.txt", "user data");
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(cwd.path());
  services.userDataFolder = [] { return std::wstring(); };
  services.runMainWindow = [] { return 0; };
  EXPECT_EQ(RunKelvane(services), 1);
  std::filesystem::current_path(old);
  EXPECT_TRUE(std::filesystem::exists(cwd.path() + "edit/mine.txt"));
  EXPECT_FALSE(std::filesystem::exists(cwd.path() + "db"));
}

// An instance that is already running makes RunKelvane return 0 before the main window runs,
// before any process is killed and before any setting is written. `ran = true` would have returned
// 1.
TEST_F(StartupTest, ASecondInstanceLeavesWithZeroBeforeTouchingAnything) {
  services.acquireInstance = [](std::function<void()>) {
    return SingleInstanceGuard::Result::AlreadyRunning;
  };
  bool ran = false;
  services.runMainWindow = [&] { return ran = true; };
  EXPECT_EQ(RunKelvane(services), 0);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(killed.empty());
  EXPECT_TRUE(settings.keys.empty());
}

// The real main window runs here as a modal loop. Its close button must request a quit, and the
// run ends with 0.
TEST_F(StartupTest, WithoutATrayTheCloseButtonEndsTheProgramAsTheTrayExitDoes) {
  services.runMainWindow = DefaultStartupServices(deviceManager).runMainWindow;
  driver.AnswerNextModal([](MDialog& main) {
    EXPECT_EQ(main.GetWindowText(), L"Varnel Keyboard");
    EXPECT_TRUE(Driver::Click(main, 34));  // no tray here: nothing could bring a hidden window back
    EXPECT_TRUE(Manager::QuitRequested());
  });
  EXPECT_EQ(RunKelvane(services), 0);
}

TEST_F(StartupTest, AQuitRequestEndsInOrderWithZeroAndLetsATransferFinish) {
  auto standIn = DefaultStartupServices(deviceManager).runMainWindow;
  BusyChild child;
  bool transferDoneBeforeDeviceManagerWent = false;
  services.trace = [&](const std::string& step) {
    if (step == "device-manager-destroyed") transferDoneBeforeDeviceManagerWent = child.transferDone;
  };
  services.runMainWindow = standIn;
  driver.AnswerNextModal([&](MDialog& main) {
    ASSERT_TRUE(
        child.Create(main.GetSafeHwnd(), L"KeyboardDlg", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}));
    child.worker = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      child.transferDone = true;
    });
    PostMessage(main.GetSafeHwnd(), WM_APP_QUIT, 0, 7);  // not the quit key: ignored
    PostMessage(main.GetSafeHwnd(), WM_APP_QUIT, 0, kQuitRequestKey);
  });
  EXPECT_EQ(RunKelvane(services), 0);
  EXPECT_TRUE(transferDoneBeforeDeviceManagerWent);
  EXPECT_FALSE(Manager::IsWindow(child.GetSafeHwnd()));
}

// After the wrong key the main window is still in its modal loop. The tray menu's exit command
// then ends it, and RunKelvane returns 0.
TEST_F(StartupTest, AQuitRequestWithAnotherKeyIsIgnored) {
  services.runMainWindow = DefaultStartupServices(deviceManager).runMainWindow;
  driver.AnswerNextModal([](MDialog& main) {
    SendMessage(main.GetSafeHwnd(), WM_APP_QUIT, 0, 611);
    EXPECT_FALSE(Manager::QuitRequested());
    EXPECT_TRUE(main.IsInModalLoop());
    SendMessage(main.GetSafeHwnd(), WM_COMMAND, 0, IDM_TRAY_EXIT);
  });
  EXPECT_EQ(RunKelvane(services), 0);
}

// The first guard takes the lock and keeps an activation callback. A thread plays the second
// process: its guard finds the lock, returns AlreadyRunning and triggers the callback exactly
// once, which needs the loop run by RunUntil. After Release the lock can be taken again, and a
// guard with no folder fails.
TEST(SingleInstanceTest, ASecondGuardFindsTheFirstAndAsksItToComeForward) {
  Driver driver;
  testing_support::TempDir dir;
  SingleInstanceGuard first("Varnel Keyboard", dir.path());
  int activations = 0;
  ASSERT_EQ(first.Acquire([&] { ++activations; }), SingleInstanceGuard::Result::First);

  // The second process is played by a thread: the first must keep its event loop running.
  std::atomic<int> second{-1};
  std::thread other([&] {
    SingleInstanceGuard guard("Varnel Keyboard", dir.path());
    second = static_cast<int>(guard.Acquire(nullptr));
  });
  Driver::RunUntil([&] { return second >= 0 && activations > 0; }, 5000);
  other.join();
  EXPECT_EQ(second, static_cast<int>(SingleInstanceGuard::Result::AlreadyRunning));
  EXPECT_EQ(activations, 1);

  first.Release();
  SingleInstanceGuard next("Varnel Keyboard", dir.path());
  EXPECT_EQ(next.Acquire(nullptr), SingleInstanceGuard::Result::First)
      << "a released lock can be taken again";
  SingleInstanceGuard nowhere("Varnel Keyboard", "");
  EXPECT_EQ(nowhere.Acquire(nullptr), SingleInstanceGuard::Result::Failed);
}

// ActivateMainWindow looks for a window carrying a property named by GetProductName(). It returns
// false until one does, then shows the hidden window and returns true.
TEST(SingleInstanceTest, ActivationBringsTheMarkedWindowBackFromTheTray) {
  Driver driver;
  MDialog main;
  ASSERT_TRUE(main.Create(nullptr, L"Varnel Keyboard", WS_POPUP, RECT{0, 0, 100, 100}));
  EXPECT_FALSE(ActivateMainWindow()) << "no window carries the marker yet";
  main.SetProp(GetProductName(), 1);
  EXPECT_FALSE(main.IsWindowVisible());
  EXPECT_TRUE(ActivateMainWindow());
  EXPECT_TRUE(main.IsWindowVisible());
}
