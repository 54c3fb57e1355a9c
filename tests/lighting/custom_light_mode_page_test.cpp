// The custom light mode editor through the window: the scheme in use through select, new and
// restart, delete then store, the rows of every key, white on a single-colour keyboard, the black
// preset, the brightness, renames and the exchange files.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/lang_text.h"
#include "common/strings.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard_fixture.h"
#include "platform/qt/dialogs.h"
#include "shell/ui_message_box.h"
#include "tests/support/temp_dir.h"
#include "zuvi/buttons.h"
#include "zuvi/list_box.h"
#include "zuvi/range_controls.h"
#include "zuvi/tab.h"

namespace kb_test {
namespace {

// Fixture that opens the keyboard window on the store at StorePath(), answers file and message
// dialogs from scripted replies, and reads back through SQL helpers what the custom light mode
// page stored.
class CustomLightModePageTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    // Installed after the base SetUp, so every dialog the page opens during the test body takes
    // its answer from dialogs_.answers and is recorded in dialogs_.asked.
    platform::SetDialogsOverride(&dialogs_);
  }
  void TearDown() override {
    // Cleared before the base teardown so the global override never points at this fixture's
    // dialogs_ once the fixture is destroyed.
    platform::SetDialogsOverride(nullptr);
    KeyboardTest::TearDown();
  }
  static QelListBox& List(KeyboardDlg& dlg) {
    return *dlg.GetControlAs<QelListBox>(kb_ids::kCustomLightModeList);
  }
  static CustomLightMode& View(KeyboardDlg& dlg) {
    return *dlg.GetCustomLightView(kb_ids::kCustomLightModeView);
  }
  static int CurrentId(KeyboardDlg& dlg) {
    // The list keeps each scheme's customlight_id as item data, so this returns the id of the
    // selected row; it needs a row to be selected.
    return static_cast<int>(List(dlg).GetItemData(List(dlg).GetCurSel()));
  }
  // With the default where of "1" the condition becomes "AND 1", which counts every row of the
  // scheme; the count comes back as text, e.g. "108".
  std::string Count(int id, const std::string& where = "1") {
    return QueryText(StorePath(), "SELECT count(*) FROM t_custommodergb_data WHERE customlight_id=" +
                                      std::to_string(id) + " AND " + where);
  }
  std::string InUse() {
    // The store keeps the scheme in use under one config key; tests compare it with std::to_string
    // of a list id.
    return QueryText(StorePath(), "SELECT value FROM t_configdata WHERE key='cur_customlightmode'");
  }
  static int Sends(KeyboardDlg& dlg) {
    // Only TaskSendCustomModeColors entries are counted and other queued tasks are ignored;
    // repeated entries each count, so two new schemes give 2.
    int sends = 0;
    for (int task : dlg.QueuedTasks()) sends += task == TaskSendCustomModeColors;
    return sends;
  }
  std::string Rows(int id) {
    // Joins keycode:rgb:light_mode:colortype for every row of the scheme into one string in the
    // store's row order, so a before and after comparison shows any row that was added, removed or
    // changed.
    return QueryText(StorePath(),
                     "SELECT group_concat(keycode || ':' || rgbvalue || ':' || light_mode || ':' || "
                     "colortype, ',') FROM t_custommodergb_data WHERE customlight_id=" +
                         std::to_string(id));
  }
  std::string Brightness(int id) {
    return QueryText(StorePath(), "SELECT brightness FROM t_customlightmode_data WHERE customlight_id=" +
                                      std::to_string(id));
  }

  platform::ScriptedDialogs dialogs_;
  // A temporary folder given as the export destination, so the only files in it are the ones the
  // page wrote.
  testing_support::TempDir exports_;
};

TEST_F(CustomLightModePageTest, TheSchemeInUseFollowsSelectAndNewAndSurvivesARestart) {
  KeyboardDlg& dlg = OpenIdleWindow();
  // Emptied first so Sends counts only what the editor queues from here on.
  ClearQueue(dlg);
  // A new scheme becomes both the selected row and the scheme in use.
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int first = CurrentId(dlg);
  EXPECT_EQ(InUse(), std::to_string(first));
  EXPECT_EQ(dlg.m_curCustomLightMode.load(), first);
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int second = CurrentId(dlg);
  // Each of the two new schemes queued one send.
  EXPECT_EQ(Sends(dlg), 2);
  List(dlg).SetCurData(first);
  // SetCurData only moves the selection; the handler is called directly, as the window would call
  // it on a selection change, to make the picked scheme the one in use and queue its send.
  dlg.OnCustomLightModeListNotify(NOTIFY_SELCHANGE);
  EXPECT_EQ(InUse(), std::to_string(first));
  EXPECT_EQ(Sends(dlg), 3);

  // Deleting the selected scheme selects the one before; the scheme in use stays and nothing is sent.
  List(dlg).SetCurData(second);
  // Deletes the selected second scheme.
  ASSERT_EQ(dlg.OnDeleteCustomLightMode(), 1);
  EXPECT_EQ(CurrentId(dlg), first);
  EXPECT_EQ(InUse(), std::to_string(first));
  EXPECT_EQ(Sends(dlg), 3);

  // Destroying the window and opening it again proves the scheme in use and the selection come
  // from the store, not from the old window's memory.
  dlg_.reset();
  KeyboardDlg& again = OpenIdleWindow();
  EXPECT_EQ(again.m_curCustomLightMode.load(), first);
  EXPECT_EQ(CurrentId(again), first);
}

TEST_F(CustomLightModePageTest, StoresWriteEveryKeyOfOnlyTheSelectedScheme) {
  KeyboardDlg& dlg = OpenIdleWindow();
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int kept = CurrentId(dlg);
  View(dlg).SetKeyCheck(4, true);
  // Key 4 is A; with it checked, button 206 picks red.
  dlg.OnCustomLightModeColorButton(206);  // red for A
  ASSERT_EQ(dlg.OnCustomLightModeApplyColorType(), 1);
  const size_t keys = View(dlg).GetKeyItems().size();
  // The view holds 108 keys, so a full store writes 108 rows.
  ASSERT_EQ(keys, 108u);
  EXPECT_EQ(Count(kept), "108") << "checked or not";
  // Only A carries the picked colour: the store writes red as 255, with light mode 1 and colour
  // type 0.
  EXPECT_EQ(Count(kept, "keycode=4 AND rgbvalue=255 AND light_mode=1 AND colortype=0"), "1");
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int gone = CurrentId(dlg);
  // Deleting the newly made scheme brings the selection back to kept.
  ASSERT_EQ(dlg.OnDeleteCustomLightMode(), 1);
  EXPECT_EQ(CurrentId(dlg), kept);
  ClearQueue(dlg);
  ASSERT_EQ(dlg.OnCustomLightModeApplyColor(), 1);  // clear: colour 0, light mode 0, colour type 1
  EXPECT_EQ(Count(kept, "rgbvalue=0 AND light_mode=0 AND colortype=1"), "108");
  // The deleted scheme leaves no key rows behind.
  EXPECT_EQ(Count(gone), "0");
  EXPECT_EQ(Sends(dlg), 1);
  // The black preset stores the whole scheme at once.
  ClearQueue(dlg);
  View(dlg).SetKeyCheck(4, true);
  dlg.OnCustomLightModeColorButton(219);
  // The preset is stored without an Apply call, and all 108 rows are written, not only the checked
  // key.
  EXPECT_EQ(Count(kept, "light_mode=1 AND colortype=0"), "108");
  EXPECT_EQ(Sends(dlg), 1);

  // Brightness is stored for the scheme and sent by nothing.
  ClearQueue(dlg);
  // SetPos does not call the handler, so the handler is called by hand next.
  dlg.GetControlAs<MSlider>(223)->SetPos(9);
  ASSERT_EQ(dlg.OnCustomLightModeBrightnessSlider(), 1);
  EXPECT_EQ(QueryText(StorePath(), "SELECT brightness FROM t_customlightmode_data WHERE customlight_id=" +
                                       std::to_string(kept)),
            "9");
  // Brightness queues no send, unlike the colour stores above.
  EXPECT_TRUE(dlg.QueuedTasks().empty());
}

TEST_F(CustomLightModePageTest, ASingleColourKeyboardStoresTheCheckedKeysWhite) {
  KeyboardDlg& dlg = MakeWindow();
  // Set before Open so the page is built for a single-colour keyboard.
  dlg.m_isRgb = 0;
  ASSERT_TRUE(dlg.Open(main_.GetSafeHwnd()));
  // Runs the tasks queued at startup so they do not mix with what follows.
  Drain(dlg);
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int id = CurrentId(dlg);
  View(dlg).SetKeyCheck(26, true);
  ASSERT_EQ(dlg.OnCustomLightModeApplyColorType(), 1);
  // 16777215 is 0xFFFFFF: the checked key is stored white even though no colour was picked.
  EXPECT_EQ(Count(id, "keycode=26 AND rgbvalue=16777215"), "1");
  // The other 107 keys (108 minus the one checked) are stored with colour 0.
  EXPECT_EQ(Count(id, "rgbvalue=0"), "107");
}

TEST_F(CustomLightModePageTest, RenamesAreStoredAndAnEmptyNameComesBack) {
  KeyboardDlg& dlg = OpenIdleWindow();
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int id = CurrentId(dlg);
  const int row = List(dlg).GetCurSel();
  List(dlg).ModifyItemString(row, L"Night \"2\"");
  // The quotes in the name reach the store unchanged.
  EXPECT_EQ(dlg.OnCustomLightModeListNotify(NOTIFY_EDIT_END), 1);
  const std::string name =
      "SELECT name FROM t_customlightmode_data WHERE customlight_id=" + std::to_string(id);
  EXPECT_EQ(QueryText(StorePath(), name), "Night \"2\"");
  List(dlg).ModifyItemString(row, L"");
  // An empty name is refused: the handler returns 0, the label goes back to the stored name, and
  // no message box is shown.
  EXPECT_EQ(dlg.OnCustomLightModeListNotify(NOTIFY_EDIT_END), 0);
  EXPECT_EQ(List(dlg).GetItemText(row), L"Night \"2\"");
  EXPECT_EQ(QueryText(StorePath(), name), "Night \"2\"");
  EXPECT_TRUE(dialogs_.asked.empty()) << "no message";
}

TEST_F(CustomLightModePageTest, AnExportedSchemeImportsWithItsNameBrightnessAndRows) {
  KeyboardDlg& dlg = OpenIdleWindow();
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int id = CurrentId(dlg);
  // The ampersand and angle brackets must survive being written to the exchange file and read
  // back.
  List(dlg).ModifyItemString(List(dlg).GetCurSel(), L"Desk & <lamp>");
  ASSERT_EQ(dlg.OnCustomLightModeListNotify(NOTIFY_EDIT_END), 1);
  View(dlg).SetKeyCheck(4, true);
  dlg.OnCustomLightModeColorButton(206);
  ASSERT_EQ(dlg.OnCustomLightModeApplyColorType(), 1);
  dlg.GetControlAs<MSlider>(223)->SetPos(7);
  ASSERT_EQ(dlg.OnCustomLightModeBrightnessSlider(), 1);
  ClearQueue(dlg);

  // The first scripted answer is a folder; the export writes exactly one file into it.
  dialogs_.answers.push_back({Utf8ToWide(exports_.path())});
  ASSERT_EQ(dlg.OnExportCustomLightMode(), 1);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(exports_.path()))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);

  const int before = List(dlg).GetCount();
  dialogs_.answers.push_back({files[0].wstring()});
  // The import appends a row at index before, so its item data is the new scheme's id.
  ASSERT_EQ(dlg.OnImportCustomLightMode(), 1);
  ASSERT_EQ(List(dlg).GetCount(), before + 1);
  const int imported = static_cast<int>(List(dlg).GetItemData(before));
  EXPECT_NE(imported, id);
  // The import leaves the previously selected scheme selected.
  EXPECT_EQ(CurrentId(dlg), id) << "not selected";
  EXPECT_EQ(List(dlg).GetItemText(before), L"Desk & <lamp>");
  EXPECT_EQ(QueryText(StorePath(), "SELECT name FROM t_customlightmode_data WHERE customlight_id=" +
                                       std::to_string(imported)),
            "Desk & <lamp>");
  EXPECT_EQ(Brightness(imported), "7");
  // The same keys and colours in the same order; an import marks its rows light mode 1, colour type 1.
  const std::string keys =
      "SELECT group_concat(keycode || ':' || rgbvalue, ',') FROM t_custommodergb_data "
      "WHERE customlight_id=";
  const std::string exported = QueryText(StorePath(), keys + std::to_string(id));
  EXPECT_EQ(Count(id), "108");
  // The imported rows have the same keycode:colour sequence as the exported scheme.
  EXPECT_EQ(QueryText(StorePath(), keys + std::to_string(imported)), exported);
  // Unlike the source, where A was stored with colour type 0, every imported row gets light mode 1
  // and colour type 1.
  EXPECT_EQ(Count(imported, "light_mode=1 AND colortype=1"), "108");
  EXPECT_EQ(Count(imported, "keycode=4 AND rgbvalue=255"), "1");
  EXPECT_TRUE(dlg.QueuedTasks().empty());
}

// One key row refused by the store: an import leaves no scheme and a store keeps the stored keys;
// each tells the user once.
TEST_F(CustomLightModePageTest, ARefusedKeyRowLeavesTheStoreAsItWasAndIsTold) {
  KeyboardDlg& dlg = OpenIdleWindow();
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const int id = CurrentId(dlg);
  View(dlg).SetKeyCheck(4, true);
  dlg.OnCustomLightModeColorButton(206);
  ASSERT_EQ(dlg.OnCustomLightModeApplyColorType(), 1);
  dialogs_.answers.push_back({Utf8ToWide(exports_.path())});
  ASSERT_EQ(dlg.OnExportCustomLightMode(), 1);
  // The folder holds one file, so the first directory entry is the exported scheme.
  const std::filesystem::path file = std::filesystem::directory_iterator(exports_.path())->path();
  ClearQueue(dlg);

  // The trigger aborts any insert of keycode 5, so a store that writes every key fails partway
  // through.
  ASSERT_TRUE(Exec(StorePath(),
                   "CREATE TRIGGER refuse BEFORE INSERT ON t_custommodergb_data WHEN NEW.keycode = 5 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // Snapshots taken after the trigger is added and before either failing action, for comparison
  // afterwards.
  const std::string stored = Rows(id);
  const std::string schemes = QueryText(StorePath(), "SELECT count(*) FROM t_customlightmode_data");
  std::vector<std::wstring> messages;
  const auto answer = [&] {
    // The handler covers only the next modal box, so answer() is called again before each failing
    // action; it records the message text and clicks OK.
    driver_.AnswerNextModal([&](MDialog& box) {
      messages.push_back(static_cast<CUIMessageBox&>(box).m_message);
      zuvi_testing::Driver::Click(box, CUIMessageBox::IdOkOrYes);
    });
  };
  const int listed = List(dlg).GetCount();
  dialogs_.answers.push_back({file.wstring()});
  answer();
  // The import fails and the scheme count stays the same, so the scheme row made for it does not
  // remain.
  EXPECT_EQ(dlg.OnImportCustomLightMode(), 0);
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_customlightmode_data"), schemes)
      << "no empty scheme";
  EXPECT_EQ(List(dlg).GetCount(), listed);
  answer();
  EXPECT_EQ(dlg.OnCustomLightModeApplyColor(), 0);
  // The failed clear leaves the earlier rows in place, so the deletion of the old keys did not
  // stay either.
  EXPECT_EQ(Rows(id), stored) << "the old keys were not deleted";
  EXPECT_TRUE(dlg.QueuedTasks().empty()) << "nothing new to send";
  std::wstring text;
  GetLangText(&text, KeyboardDlg::kTextNotSaved, L"KB.DIALOG");
  // Each failing action showed the not-saved text once, giving exactly two messages.
  EXPECT_EQ(messages, (std::vector<std::wstring>{text, text}));
}

// The brightness slider is stored only: the settings record the keyboard receives keeps 05 05 in
// bytes 9 and 10, and moving the slider queues nothing.
// The brightness slider lies on the colour panel, apart from every other control of the page, and a
// drag on it is the scheme's brightness, exported with it. Clear and Apply do not touch.
TEST_F(CustomLightModePageTest, TheBrightnessSliderShowsAndItsValueIsKept) {
  using zuvi_testing::Driver;
  KeyboardDlg& dlg = OpenIdleWindow();
  // The window is shown so the tab is laid out and can be drawn.
  main_.ShowWindow(SW_SHOW);
  ShowTab(dlg, TabCustomLightMode);
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  const RECT slider = dlg.GetControl(223)->GetRect();
  const RECT panel = dlg.GetControl(196)->GetRect();
  ASSERT_GT(slider.Width(), 100);
  // The slider rectangle must lie entirely inside the panel rectangle.
  EXPECT_TRUE(slider.left >= panel.left && slider.right <= panel.right && slider.top >= panel.top &&
              slider.bottom <= panel.bottom);
  auto overlap = [](const RECT& a, const RECT& b) {
    // Strict comparisons mean rectangles that only share an edge, e.g. a.right equal to b.left, do
    // not count as overlapping.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  for (int id : {198, 202, 203, 204, 206, 213, 219, 222, 227, 228})
    EXPECT_FALSE(overlap(slider, dlg.GetControl(id)->GetRect())) << id;
  EXPECT_FALSE(overlap(dlg.GetControl(222)->GetRect(), dlg.GetControl(198)->GetRect()));
  const RECT clear = dlg.GetControl(227)->GetRect(), apply = dlg.GetControl(228)->GetRect();
  // At least 4 pixels must separate Clear and Apply, leaving room for the gap sampled below.
  EXPECT_GE(apply.left - clear.right, 4) << "Clear and Apply";

  // As drawn: the page's title in the window's caption row, and panel between Clear and Apply.
  const std::string file = exports_.path() + "custom-mode.png";
  // Gives pending layout and painting time to finish before the window is rendered.
  zuvi_testing::Driver::RunFor(5);
  ASSERT_TRUE(dlg.RenderToPng(file));
  const QImage picture(QString::fromStdString(file));
  std::set<QRgb> caption;
  for (int y = 15; y < 45; ++y)
    for (int x = 80; x < 240; ++x) caption.insert(picture.pixel(x, y));
  EXPECT_GT(caption.size(), 3u) << "a title is drawn where every page has its own";
  std::set<QRgb> gap;
  for (int y = clear.top + 2; y < clear.bottom - 2; ++y)
    for (int x = clear.right + 1; x < apply.left - 1; ++x) gap.insert(picture.pixel(x, y));
  EXPECT_EQ(gap.size(), 1u) << "the panel shows between the two buttons";

  // Select moves the slider as a user would, so the page's own notification stores and shows the
  // value.
  ASSERT_TRUE(Driver::Select(dlg, 223, 7));
  const int id = CurrentId(dlg);
  EXPECT_EQ(Brightness(id), "7");
  EXPECT_EQ(View(dlg).GetBrightNess(), 7);
  dialogs_.answers.push_back({Utf8ToWide(exports_.path())});
  ASSERT_EQ(dlg.OnExportCustomLightMode(), 1);
  bool exported = false;
  for (const auto& entry : std::filesystem::directory_iterator(exports_.path())) {
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Files are checked in turn, and a single file holding the attribute is enough.
    exported = exported || text.find("brightness=\"7\"") != std::string::npos;
  }
  EXPECT_TRUE(exported) << "the exported scheme carries the brightness set on screen";
}

TEST_F(CustomLightModePageTest, TheBrightnessLeavesTheSettingsRecordAlone) {
  KeyboardDlg& dlg = OpenIdleWindow();
  ASSERT_EQ(dlg.OnNewCustomLightMode(), 1);
  // Sends what the new scheme queued, so the save counted next comes only from the task posted
  // below.
  Drain(dlg);
  dlg.GetControlAs<MSlider>(223)->SetPos(2);
  ASSERT_EQ(dlg.OnCustomLightModeBrightnessSlider(), 1);
  // Moving the slider to 2 queues nothing.
  EXPECT_TRUE(dlg.QueuedTasks().empty());
  const int savesBefore = sim_.keyboard(0).received().saves;
  dlg.PostTask(TaskSendCustomModeColors);
  Drain(dlg);
  const auto received = sim_.keyboard(0).received();
  ASSERT_GT(received.saves, savesBefore) << "the settings went out";
  // At least 11 bytes are needed so indexes 0 through 10 can be read.
  ASSERT_GE(received.customSettings.size(), 11u);
  EXPECT_EQ(received.customSettings[0], 0x80);
  EXPECT_EQ(received.customSettings[9], 0x05);
  // With the slider at 2, bytes 9 and 10 of the record still hold 0x05.
  EXPECT_EQ(received.customSettings[10], 0x05);
}

}  // namespace
}  // namespace kb_test
