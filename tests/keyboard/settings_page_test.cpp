// The settings page against the simulated keyboard: loading and changing the settings, game
// mode, start at login, the two resets with each answer, and starting the firmware updater.
#include <csignal>
#include <cstdio>

#include "common/lang_text.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/CustomLightPageIds.h"
#include "keyboard_fixture.h"
#include "platform/autostart.h"
#include "shell/ui_message_box.h"
#include "shell/window_messages.h"
#include "zuvi/buttons.h"
#include "zuvi/combo.h"
#include "zuvi/tab.h"

namespace kb_test {
namespace {

using zuvi_testing::Driver;

// Puts a FakeAutostart in place of the system's start-at-login for the whole test, so the page
// reads and writes `autostart_`.
class SettingsPageTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    platform::SetAutostart(&autostart_);
  }
  void TearDown() override {
    KeyboardTest::TearDown();
    // Removed only after the base teardown, so the window is torn down while the fake is still in
    // place.
    platform::SetAutostart(nullptr);
  }
  std::string Stored(const std::string& key) {
    // The key is spliced into the SQL as text; the answer is profile 1's stored value as text.
    return QueryText(StorePath(), "SELECT value FROM t_configdata WHERE profile=1 AND key='" + key + "'");
  }
  void Store(const std::string& key, const std::string& value) {
    // An UPDATE, so it only changes a row the store already has.
    ASSERT_TRUE(Exec(StorePath(),
                     "UPDATE t_configdata SET value='" + value + "' WHERE profile=1 AND key='" + key + "'"));
  }
  // The settings tab on show, so that the user can reach its controls.
  KeyboardDlg& Page(const std::function<void(KeyboardDlg&)>& prepare = {}) {
    // `prepare` runs on the window as it opens, before the settings tab is chosen.
    KeyboardDlg& dlg = OpenIdleWindow(prepare);
    main_.ShowWindow(SW_SHOW);
    auto* tabs = dlg.GetControlAs<MTabCtrl>(kb_ids::kTabs);
    // The settings tab is taken to be the last one.
    EXPECT_TRUE(Driver::Select(dlg, kb_ids::kTabs, tabs->GetItemCount() - 1));
    Driver::RunFor(1);
    // Runs the tasks queued by opening and clears the simulator log, so QueuedTasks and
    // Transactions afterwards reflect only the test's own steps.
    Drain(dlg);
    sim_.clearLog();
    return dlg;
  }
  bool Checked(KeyboardDlg& dlg, int id) { return dlg.GetControlAs<CCheckButton>(id)->GetCheck(); }
  bool Enabled(KeyboardDlg& dlg, int id) { return dlg.GetControl(id)->IsEnabled(); }
  // The system-settings record of the last transaction (bytes 0..8).
  std::vector<int> LastRecord() {
    const auto transactions = Transactions();
    // Empty when nothing was sent or the last transaction has fewer than three packets; otherwise
    // the third packet's first 9 bytes.
    if (transactions.empty() || transactions.back().size() < 3) return {};
    const auto& record = transactions.back()[2];
    return std::vector<int>(record.begin(), record.begin() + 9);
  }
  void Answer(int button) {
    driver_.AnswerNextModal([button](MDialog& box) {
      // Applies to the next modal box only; 0 destroys the box, so the dialog sees it closed
      // without a button.
      if (button)
        Driver::Click(box, button);
      else
        box.DestroyWindow();  // ended without an answer
    });
  }

  platform::FakeAutostart autostart_;
};

TEST_F(SettingsPageTest, TheStoreFillsTheControlsAndTheControlsAreSent) {
  KeyboardDlg& dlg = Page();
  Store("gamemode", "1");
  Store("disable_alttab", "1");
  Store("disable_win", "1");
  Store("button_respondtime", "4");
  // Loading fills the controls from the store and sends the record; 285 is expected clear, as
  // disable_altf4 was left untouched.
  dlg.LoadSystemSettings(1);
  EXPECT_TRUE(Checked(dlg, 283));
  EXPECT_TRUE(Checked(dlg, 284));
  EXPECT_FALSE(Checked(dlg, 285));
  EXPECT_TRUE(Checked(dlg, 286));
  EXPECT_EQ(dlg.GetControlAs<MComboBox>(270)->GetCurData(), 4);
  // The record's last byte carries the respond time, 4 here, which the checks below rely on.
  EXPECT_EQ(LastRecord(), (std::vector<int>{0, 1, 1, 0, 1, 0, 2, 0, 4}));

  // A control wins over the store.
  sim_.clearLog();
  Store("button_respondtime", "1");
  dlg.GetControlAs<MComboBox>(270)->SetCurData(3);
  // The store says 1 but the combo says 3, and 3 is sent, so sending reads the control, not the
  // store.
  dlg.SendSystemSettings(1);
  EXPECT_EQ(LastRecord().back(), 3);

  // Out of range: nothing selected and 0 sent; the store keeps its value.
  sim_.clearLog();
  Store("button_respondtime", "9");
  // 9 matches no combo item, so the combo has no selection and 0 goes in the last byte.
  dlg.LoadSystemSettings(1);
  EXPECT_EQ(dlg.GetControlAs<MComboBox>(270)->GetCurSel(), -1);
  EXPECT_EQ(LastRecord().back(), 0);
  EXPECT_EQ(Stored("button_respondtime"), "9");
}

TEST_F(SettingsPageTest, EachHandlerStoresItsValueAndQueuesTheSettings) {
  KeyboardDlg& dlg = Page();
  // Game mode must be on first, since turning it off disables 284 to 286.
  ASSERT_TRUE(Driver::Click(dlg, 283));  // game mode on
  EXPECT_EQ(Stored("gamemode"), "1");
  EXPECT_TRUE(Enabled(dlg, 284));
  struct Case {
    int id;
    const char* key;
  };
  for (const Case& c : {Case{284, "disable_alttab"}, Case{285, "disable_altf4"}, Case{286, "disable_win"}}) {
    // Drained before each click so the queue holds only that click's task.
    Drain(dlg);
    ASSERT_TRUE(Driver::Click(dlg, c.id));
    EXPECT_EQ(Stored(c.key), "1") << c.key;
    EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendSystemSettings});
  }
  Drain(dlg);
  ASSERT_TRUE(Driver::Select(dlg, 270, 4));
  // The combo item at position 4 carries the value 5, which is what gets stored.
  EXPECT_EQ(Stored("button_respondtime"), "5");
  EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendSystemSettings});
  Drain(dlg);
  // Returns 1 and tells the main window through WM_LANGUAGE_CHANGED instead of queuing a send; the
  // message must carry wParam 100 and lParam 0x409.
  EXPECT_EQ(dlg.OnLanguageCombo(), 1);
  EXPECT_TRUE(dlg.QueuedTasks().empty()) << "the language queues nothing";
  const auto sent = TakeMainMessages();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().message, WM_LANGUAGE_CHANGED);
  EXPECT_EQ(sent.back().wParam, 100u);
  EXPECT_EQ(sent.back().lParam, 0x409);

  // Game mode off unchecks and disables the three and keeps their stored values; on again shows them.
  ASSERT_TRUE(Driver::Click(dlg, 283));
  EXPECT_EQ(Stored("gamemode"), "0");
  for (int id : {284, 285, 286}) {
    EXPECT_FALSE(Checked(dlg, id));
    EXPECT_FALSE(Enabled(dlg, id));
  }
  EXPECT_EQ(Stored("disable_altf4"), "1");
  ASSERT_TRUE(Driver::Click(dlg, 283));
  // On again, the boxes show the values the store kept.
  for (int id : {284, 285, 286}) EXPECT_TRUE(Checked(dlg, id)) << id;
}

TEST_F(SettingsPageTest, TheStartAtLoginBoxShowsWhatWasWritten) {
  // The fake starts enabled, so the box must come up checked.
  autostart_.enabled = true;
  KeyboardDlg& dlg = Page();
  EXPECT_TRUE(Checked(dlg, 272));
  ASSERT_TRUE(Driver::Click(dlg, 272));
  EXPECT_FALSE(autostart_.enabled);
  EXPECT_FALSE(Checked(dlg, 272));
  ASSERT_TRUE(Driver::Click(dlg, 272));
  EXPECT_TRUE(autostart_.enabled);
  // Enabling passes the program path: the app folder plus "kelvane".
  EXPECT_EQ(autostart_.exePath, platform::AppDir() + "kelvane");
  EXPECT_TRUE(Checked(dlg, 272));
  // With disabling made to fail, the click leaves the box checked, as the fake still reports
  // enabled.
  autostart_.failDisable = true;
  ASSERT_TRUE(Driver::Click(dlg, 272));
  EXPECT_TRUE(Checked(dlg, 272)) << "a failed write leaves the box as the system has it";
  autostart_.failDisable = false;
  // Disabling succeeds now, so the box is clear before enabling is made to fail.
  ASSERT_TRUE(Driver::Click(dlg, 272));
  autostart_.failEnable = true;
  ASSERT_TRUE(Driver::Click(dlg, 272));
  EXPECT_FALSE(Checked(dlg, 272));

  // Changed by the main window's settings dialog: the box follows when the main window says so,
  // and whenever the page is opened.
  autostart_.enabled = true;
  // The message makes the page read the fake again.
  SendMessage(dlg.GetSafeHwnd(), WM_AUTOSTART_CHANGED, 0, 0);
  EXPECT_TRUE(Checked(dlg, 272));
  autostart_.enabled = false;
  auto* tabs = dlg.GetControlAs<MTabCtrl>(kb_ids::kTabs);
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, 0));
  // Leaving the settings tab and coming back re-reads it too, picking up false without any
  // message.
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, tabs->GetItemCount() - 1));
  EXPECT_FALSE(Checked(dlg, 272));
}

TEST_F(SettingsPageTest, ResetKeysAndLightingRunsOnlyOnYes) {
  KeyboardDlg& dlg = Page();
  const std::string light =
      "SELECT group_concat(light_id || ':' || byte6 || byte7, ',') FROM t_light_data "
      "WHERE profile=1 AND mode BETWEEN 1 AND 19";
  // Every light row of profile 1 gets 9 and 9, so a reset shows as a changed value.
  ASSERT_TRUE(Exec(StorePath(), "UPDATE t_light_data SET byte6=9, byte7=9 WHERE profile=1"));
  const std::string before = QueryText(StorePath(), light);
  // No and a box closed without an answer both return 0 and leave the light rows and the task
  // queue as they were.
  for (int button : {static_cast<int>(CUIMessageBox::IdNo), 0}) {
    Answer(button);
    EXPECT_EQ(dlg.ResetKeysAndLighting(), 0) << button;
    EXPECT_EQ(QueryText(StorePath(), light), before);
    EXPECT_TRUE(dlg.QueuedTasks().empty());
  }
  // A built-in layout keeps its key rows; the user's profile loses them.
  KeyProfileRow mine;
  mine.name = L"mine";
  // A second key profile belonging to the user, next to built-in profile 1.
  const int user = dlg.m_configDB.NewKeyProfile(&mine);
  ASSERT_TRUE(Exec(StorePath(), "INSERT INTO t_key_data (profile, fnlayer, keyvalue) VALUES (1, 0, 4), (" +
                                    std::to_string(user) + ", 0, 5)"));
  dlg.m_keyProfileId = 1;
  Answer(CUIMessageBox::IdOkOrYes);
  // Yes on profile 1: its one key row stays, modes 1 to 19 get byte6 5 and byte7 3 (joined as
  // "53"), and mode 20 keeps 9 and 9.
  EXPECT_EQ(dlg.ResetKeysAndLighting(), 1);
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_key_data WHERE profile=1"), "1");
  EXPECT_EQ(QueryText(StorePath(),
                      "SELECT group_concat(DISTINCT byte6 || byte7) FROM t_light_data "
                      "WHERE profile=1 AND mode BETWEEN 1 AND 19"),
            "53");
  EXPECT_EQ(QueryText(StorePath(), "SELECT byte6 || byte7 FROM t_light_data WHERE profile=1 AND mode=20"),
            "99");
  // The reloaded lighting page queues its mode itself.
  EXPECT_EQ(dlg.QueuedTasks(), (std::vector<int>{TaskSendKeyMap, TaskSendLightMode}));
  Drain(dlg);
  // Yes on the user's profile deletes all its key rows, leaving 0.
  dlg.m_keyProfileId = user;
  Answer(CUIMessageBox::IdOkOrYes);
  EXPECT_EQ(dlg.ResetKeysAndLighting(), 1);
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_key_data WHERE profile=" + std::to_string(user)),
            "0");
}

TEST_F(SettingsPageTest, RestoreDefaultsClearsTheLightEditorsViewsAndSpeed) {
  KeyboardDlg& dlg = Page();
  CustomLightMode* modes = dlg.GetCustomLightView(kb_ids::kCustomLightModeView);
  CustomLightMode* effects = dlg.GetCustomLightView(kb_ids::kCustomLightView);
  ASSERT_NE(modes, nullptr);
  ASSERT_NE(effects, nullptr);
  // Checks every item, colours the checked ones, sets speed 77 and ticks box 180, so each can be
  // seen to go back after the reset.
  modes->ResetAllItemCheck(true);
  modes->SetCheckKeyColor(0x0000FF, 1);
  effects->SetSpeed(77);
  dlg.GetControlAs<CCheckButton>(180)->SetCheck(true);
  Answer(CUIMessageBox::IdOkOrYes);
  ASSERT_EQ(dlg.FactoryReset(), 1);
  for (const CustomLightItem& item : modes->GetKeyItems()) {
    EXPECT_FALSE(item.checked);
    EXPECT_EQ(item.color, 0u);
  }
  EXPECT_FALSE(dlg.GetControlAs<CCheckButton>(180)->GetCheck());
  // The speed is back to 15 after being set to 77.
  EXPECT_EQ(effects->GetSpeed(), 15);
}

TEST_F(SettingsPageTest, RestoreDefaultsResetsTheOpenStoreInPlace) {
  KeyboardDlg& dlg = Page();
  for (int button : {static_cast<int>(CUIMessageBox::IdNo), 0}) {
    Answer(button);
    EXPECT_EQ(dlg.FactoryReset(), 0);
  }
  EXPECT_TRUE(dlg.QueuedTasks().empty());
  (void)dlg.m_configDB.NewMacro(L"gone");
  Store("gamemode", "1");
  const std::string user = UserFolder();
  std::filesystem::create_directories(user + "led/slot");
  std::filesystem::create_directories(user + "ledkeep");
  std::vector<std::string> dbBefore;
  for (const auto& e : std::filesystem::directory_iterator(user + "db"))
    dbBefore.push_back(e.path().string());
  // Drops earlier main-window messages, so the first one after the reset is its own.
  TakeMainMessages();

  Answer(CUIMessageBox::IdOkOrYes);
  EXPECT_EQ(dlg.FactoryReset(), 1);
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_macro_data"), "0");
  EXPECT_EQ(Stored("fn_switchfunction"), "1");
  EXPECT_EQ(Stored("gamemode"), "0");
  EXPECT_NE(QueryText(StorePath(), "SELECT count(*) FROM t_light_data WHERE profile=1"), "0");
  // All three tasks, in this order.
  EXPECT_EQ(dlg.QueuedTasks(), (std::vector<int>{TaskSyncPages, TaskSendKeyMap, TaskSendCustomModeColors}));
  EXPECT_FALSE(std::filesystem::exists(user + "led/slot"));
  // One new default layer row replaces the removed slot folder.
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_ledlayer_data"), "1") << "a new default slot";
  // Only the led tree is cleared; ledkeep, a sibling with a similar name, survives.
  EXPECT_TRUE(std::filesystem::exists(user + "ledkeep"));
  std::vector<std::string> dbAfter;
  for (const auto& e : std::filesystem::directory_iterator(user + "db")) dbAfter.push_back(e.path().string());
  // The store is reset in place, so the db folder lists the same files before and after.
  EXPECT_EQ(dbAfter, dbBefore) << "no other store file";
  const auto sent = TakeMainMessages();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().message, WM_LANGUAGE_CHANGED);

  sim_.clearLog();
  Drain(dlg);
  bool fnOn = false;
  for (const auto& t : Transactions())
    if (t.size() > 2 && t[1][kPacketCommandOffset] == CMD_SYSTEM_SETTINGS) fnOn = t[2][5] == 1;
  EXPECT_TRUE(fnOn) << "the sync sends the Fn switch on";
}

TEST_F(SettingsPageTest, TheOpenTabIsRememberedAfterRestoreDefaults) {
  KeyboardDlg& dlg = Page();
  auto* tabs = dlg.GetControlAs<MTabCtrl>(kb_ids::kTabs);
  // The settings tab's index as text, for example "6" when there are 7 tabs.
  const std::string settings = std::to_string(tabs->GetItemCount() - 1);
  Answer(CUIMessageBox::IdOkOrYes);
  // Button 275 starts the reset; the Yes queued above answers its box.
  ASSERT_TRUE(Driver::Click(dlg, 275));
  // The reset stores the tab open at that moment, and every later tab change stores its own index.
  EXPECT_EQ(Stored("tab_item"), settings) << "the page open at the reset";
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, 1));
  EXPECT_EQ(Stored("tab_item"), "1");
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, tabs->GetItemCount() - 1));
  EXPECT_EQ(Stored("tab_item"), settings);
}

TEST_F(SettingsPageTest, RestoreDefaultsWithEveryCapabilityOff) {
  KeyboardDlg& dlg = Page([](KeyboardDlg& d) {
    // Runs before the page is shown, so the window is built with every optional capability off;
    // the reset must still finish and store the Fn switch.
    d.m_hasMacro = d.m_hasCustomLight = d.m_hasLighting = d.m_hasMusic = d.m_hasCustomLightMode = 0;
  });
  Answer(CUIMessageBox::IdOkOrYes);
  EXPECT_EQ(dlg.FactoryReset(), 1);
  EXPECT_EQ(Stored("fn_switchfunction"), "1");
}

TEST_F(SettingsPageTest, TheFirmwareUpdaterStartsOnlyForANewerPackage) {
  KeyboardDlg& dlg = Page();
  // The simulated keyboard's release read as "%x" and then as a decimal number.
  char hex[16];
  // For a release of 0x0123, "%x" gives "123" and atoi gives 123, so the hex digits are compared
  // as a decimal number.
  std::snprintf(hex, sizeof hex, "%x", manager_->DeviceRelease(0).value_or(0));
  const int installed = std::atoi(hex);
  // An older package "0" and the same version both return 0 and leave the keyboards open.
  for (const std::wstring& packaged : {std::wstring(L"0"), std::to_wstring(installed)}) {
    dlg.m_firmwareVersion = packaged;
    Answer(CUIMessageBox::IdOkOrYes);
    EXPECT_EQ(dlg.RunFirmwareUpdater(), 0);
    EXPECT_TRUE(manager_->IsOpened());
  }
  // A missing program: the keyboards are opened again and nothing else changes.
  dlg.m_firmwareVersion = std::to_wstring(installed + 1);
  dlg.m_updaterFile = L"no-such-updater";
  // A newer version whose program cannot start returns 0, keeps the keyboards open, keeps no
  // process id and logs the failure.
  EXPECT_EQ(dlg.RunFirmwareUpdater(), 0);
  EXPECT_TRUE(manager_->IsOpened());
  EXPECT_EQ(dlg.m_updaterProcessId.load(), 0u);
  EXPECT_TRUE(Logged("could not be started"));

  // A real child by absolute path.
  app_.Write("updater.sh", "#!/bin/sh\nsleep 5\n");
  // The script sleeps 5 seconds, so it is still running during the checks; owner_all makes it
  // executable.
  std::filesystem::permissions(app_.path() + "updater.sh", std::filesystem::perms::owner_all);
  dlg.m_updaterFile = L"updater.sh";
  // A started child returns 1, keeps its process id, closes the keyboards, hides the window and
  // disables the settings page.
  EXPECT_EQ(dlg.RunFirmwareUpdater(), 1);
  const unsigned int pid = dlg.m_updaterProcessId.load();
  EXPECT_GT(pid, 0u);
  EXPECT_FALSE(manager_->IsOpened());
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_FALSE(dlg.GetControl(kb_ids::kPageSettings)->IsEnabled());
  // Kills the child so it does not outlive the test.
  kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace
}  // namespace kb_test
