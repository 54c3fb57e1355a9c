// Every page that writes, with a store that cannot take one more byte (as on a full disk): each
// edit the user makes tells once that nothing was changed, shows what the store holds, queues
// nothing for the keyboard and leaves the store file as it was, whole.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>

#include "common/lang_text.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/KeyboardText.h"
#include "keyboard/LcdPageIds.h"
#include "keyboard/LightPageIds.h"
#include "keyboard/MusicPageIds.h"
#include "keyboard_fixture.h"
#include "shell/ui_message_box.h"
#include "zuvi/buttons.h"
#include "zuvi/combo.h"
#include "zuvi/edit.h"
#include "zuvi/key_func_control.h"
#include "zuvi/keyboard_ctrl.h"
#include "zuvi/lcd_view_list.h"
#include "zuvi/list_box.h"
#include "zuvi/range_controls.h"
#include "zuvi/tab.h"

namespace kb_test {
namespace {

using zuvi_testing::Driver;

// While it lives no file of this process can grow: SQLite cannot write the journal that every
// change needs first, just as on a file system that is full.
class FullDisk {
 public:
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

class FullStoreTest : public KeyboardTest {
 protected:
  KeyboardDlg& Window() {
    KeyboardDlg& dlg = OpenIdleWindow();
    main_.ShowWindow(SW_SHOW);
    Driver::RunFor(1);
    return dlg;
  }
  void ShowTab(KeyboardDlg& dlg, int tab) {
    kb_test::ShowTab(dlg, tab);
    Driver::RunFor(1);
    Drain(dlg);
  }
  // The user's `edit` with the disk full: one prompt with the not-saved text, nothing queued for
  // the keyboard, the store's file byte for byte as before and whole. An edit that did not reach
  // its control shows no prompt; the driver's result is not asserted in the edit, because a
  // control that went back to the stored state reads as not changed, and because nothing can be
  // written to a log file while the disk is full.
  void OnFullDisk(KeyboardDlg& dlg, const std::string& what, const std::function<void()>& edit) {
    SCOPED_TRACE(what);
    Drain(dlg);
    const std::string before = ReadFile(StorePath());
    std::wstring message;
    driver_.AnswerNextModal([&message](MDialog& box) {
      message = static_cast<CUIMessageBox&>(box).m_message;
      Driver::Click(box, CUIMessageBox::IdOkOrYes);
    });
    {
      FullDisk full;
      edit();
    }
    std::wstring notSaved;
    GetLangText(&notSaved, KeyboardDlg::kTextNotSaved, L"KB.DIALOG");
    EXPECT_EQ(message, notSaved);
    EXPECT_TRUE(dlg.QueuedTasks().empty()) << "nothing goes to the keyboard";
    EXPECT_TRUE(ReadFile(StorePath()) == before) << "the store is unchanged";
    EXPECT_FALSE(std::filesystem::exists(StorePath() + "-journal"));
    EXPECT_EQ(QueryText(StorePath(), "PRAGMA integrity_check"), "ok");
  }
  std::string Stored(const std::string& sql) { return QueryText(StorePath(), sql); }
  static bool IsChecked(KeyboardDlg& dlg, int id) { return dlg.GetControlAs<CCheckButton>(id)->GetCheck(); }
  static int SliderPos(KeyboardDlg& dlg, int id) { return dlg.GetControlAs<MSlider>(id)->GetPos(); }
};

TEST_F(FullStoreTest, TheLightingPageShowsTheStoredModeAgain) {
  KeyboardDlg& dlg = Window();
  ShowTab(dlg, TabLighting);
  auto* modes = dlg.GetControlAs<QelListBox>(kb_ids::kLightModeList);
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kLightModeList, 10));  // mode 11: colour, sliders, left/right
  ASSERT_EQ(dlg.m_curLightMode.load(), 11);
  ASSERT_TRUE(IsChecked(dlg, 88)) << "colourful as stored";
  ASSERT_TRUE(Driver::Click(dlg, 88));  // static: the colour controls take input
  const std::string row =
      "SELECT byte2||','||byte3||','||byte4||','||byte6||','||byte7||','||byte5||','||colortype "
      "FROM t_light_data WHERE profile=1 AND mode=11";
  ASSERT_EQ(Stored(row), "255,0,0,5,3,0,0");

  OnFullDisk(dlg, "mode", [&] { (void)Driver::Select(dlg, kb_ids::kLightModeList, 0); });
  EXPECT_EQ(modes->GetCurData(), 11);
  EXPECT_EQ(dlg.m_curLightMode.load(), 11);
  EXPECT_EQ(Stored("SELECT mode FROM t_light_data WHERE profile=1 AND sel=1"), "11");

  OnFullDisk(dlg, "preset colour", [&] { (void)Driver::Click(dlg, 97); });  // green
  EXPECT_EQ(dlg.GetControlAs<MEdit>(84)->GetTitle() + L"," + dlg.GetControlAs<MEdit>(85)->GetTitle(),
            L"255,0");
  EXPECT_FALSE(IsChecked(dlg, 97)) << "the preset is not shown as chosen";
  OnFullDisk(dlg, "brightness", [&] { (void)Driver::Select(dlg, 107, 1); });
  EXPECT_EQ(SliderPos(dlg, 107), 5);
  OnFullDisk(dlg, "speed", [&] { (void)Driver::Select(dlg, 109, 1); });
  EXPECT_EQ(SliderPos(dlg, 109), 3);
  OnFullDisk(dlg, "direction", [&] { (void)Driver::Click(dlg, 111); });
  EXPECT_TRUE(IsChecked(dlg, 112)) << "left, as stored";
  OnFullDisk(dlg, "colourful switch", [&] { (void)Driver::Click(dlg, 88); });
  EXPECT_FALSE(IsChecked(dlg, 88));
  EXPECT_TRUE(dlg.GetControl(84)->IsEnabled()) << "the colour controls follow the stored switch";
  EXPECT_EQ(Stored(row), "255,0,0,5,3,0,0");
}

TEST_F(FullStoreTest, TheKeyAndSettingsPagesShowTheStoredChoices) {
  KeyboardDlg& dlg = Window();
  ShowTab(dlg, TabKeyAssign);
  auto* view = dlg.GetKeyView(kb_ids::kKeyAssignView);
  constexpr int kEsc = 0x29;
  ASSERT_TRUE(Driver::ClickAt(dlg, kb_ids::kKeyAssignView, *view->KeyPoint(kEsc)));
  OnFullDisk(dlg, "key function", [&] { (void)Driver::Select(dlg, kb_ids::kKeyFuncControl, 4); });
  for (const KeyItem& key : view->GetKeyItems())
    if (key.code == kEsc) {
      EXPECT_FALSE(key.checked) << "the key keeps its default function";
    }
  EXPECT_EQ(Stored("SELECT count(*) FROM t_key_data WHERE keyvalue=41"), "0");
  const bool fnSecond = IsChecked(dlg, kb_ids::kFnSwitch2);
  OnFullDisk(dlg, "Fn switch",
             [&] { (void)Driver::Click(dlg, fnSecond ? kb_ids::kFnSwitch : kb_ids::kFnSwitch2); });
  EXPECT_EQ(IsChecked(dlg, kb_ids::kFnSwitch2), fnSecond);
  EXPECT_EQ(IsChecked(dlg, kb_ids::kFnSwitch), !fnSecond);

  ShowTab(dlg, TabSettings);
  OnFullDisk(dlg, "game mode", [&] { (void)Driver::Click(dlg, 283); });
  EXPECT_FALSE(IsChecked(dlg, 283));
  EXPECT_FALSE(dlg.GetControl(284)->IsEnabled());
  const int response = dlg.GetControlAs<MComboBox>(270)->GetCurSel();
  OnFullDisk(dlg, "response time", [&] { (void)Driver::Select(dlg, 270, response == 4 ? 0 : 4); });
  EXPECT_EQ(dlg.GetControlAs<MComboBox>(270)->GetCurSel(), response);
}

TEST_F(FullStoreTest, TheListPagesKeepTheirStoredRows) {
  KeyboardDlg& dlg = Window();
  ShowTab(dlg, TabMusic);
  auto* music = dlg.GetControlAs<QelListBox>(kb_ids::kMusicModeList);
  const int layers = music->GetCount();
  OnFullDisk(dlg, "new music mode", [&] { (void)Driver::Click(dlg, 288); });
  EXPECT_EQ(music->GetCount(), layers);
  const int fore = dlg.GetControlAs<MComboBox>(301)->GetCurSel();
  OnFullDisk(dlg, "music foreground", [&] { (void)Driver::Select(dlg, 301, fore == 1 ? 2 : 1); });
  EXPECT_EQ(dlg.GetControlAs<MComboBox>(301)->GetCurSel(), fore);

  ShowTab(dlg, TabCustomLightMode);
  auto* schemes = dlg.GetControlAs<QelListBox>(kb_ids::kCustomLightModeList);
  OnFullDisk(dlg, "new scheme", [&] { (void)Driver::Click(dlg, 188); });
  EXPECT_EQ(schemes->GetCount(), 0);
  EXPECT_EQ(Stored("SELECT count(*) FROM t_customlightmode_data"), "0");

  ShowTab(dlg, TabScreen);
  auto* slots = dlg.GetControlAs<LCDViewList>(kb_ids::kScreenSlotList);
  const int count = slots->GetCount();
  OnFullDisk(dlg, "new slot", [&] { (void)Driver::Click(dlg, 324); });
  EXPECT_EQ(slots->GetCount(), count);
}

TEST_F(FullStoreTest, NamesAndSavesOfTheMacroAndEffectPagesStayAsStored) {
  KeyboardDlg& dlg = Window();
  const int macro = dlg.m_configDB.NewMacro(L"m");
  ASSERT_TRUE(dlg.m_configDB.SaveMacroRecords({{0, macro, 2, 0, 65, L"A"}}));
  dlg.PostTask(TaskReloadAll);
  Drain(dlg);
  auto* profiles = dlg.GetControlAs<QelListBox>(kb_ids::kProfileList);
  const std::wstring profile = profiles->GetItemText(profiles->GetCurSel());
  OnFullDisk(dlg, "profile name", [&] {
    (void)Driver::Click(dlg, 62);
    (void)Driver::FinishEdit(dlg, kb_ids::kProfileList, L"Gaming");
  });
  EXPECT_EQ(profiles->GetItemText(profiles->GetCurSel()), profile);

  ShowTab(dlg, TabMacro);
  auto* macros = dlg.GetControlAs<QelListBox>(234);
  OnFullDisk(dlg, "macro name", [&] {
    driver_.AnswerNextMenu(609);  // rename
    (void)macros->UserClickRow(0, true);
    Driver::RunFor(1);
    (void)Driver::FinishEdit(dlg, 234, L"renamed");
  });
  EXPECT_EQ(macros->GetItemText(0), L"m");
  OnFullDisk(dlg, "macro save", [&] { (void)Driver::Click(dlg, 263); });
  EXPECT_EQ(dlg.GetControlAs<QelListBox>(262)->GetItemCount(), 1) << "the events stay to be saved again";

  ShowTab(dlg, TabCustomLight);
  auto* effects = dlg.GetControlAs<QelListBox>(142);
  const int count = effects->GetCount();
  OnFullDisk(dlg, "new effect", [&] { (void)Driver::Click(dlg, 131); });
  EXPECT_EQ(effects->GetCount(), count);
}

}  // namespace
}  // namespace kb_test
