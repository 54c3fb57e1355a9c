// The macro page against the simulated keyboard: the list and its menu, saving with the download,
// the exchange files, recording from raw input on the window's clock, and editing the events.
#include <QImage>
#include <climits>
#include <cmath>
#include <future>

#include "common/lang_text.h"
#include "common/strings.h"
#include "keyboard/MacroExchange.h"
#include "keyboard/RawInput.h"
#include "keyboard_fixture.h"
#include "platform/input/raw_input.h"
#include "shell/ui_message_box.h"
#include "zuvi/buttons.h"
#include "zuvi/combo.h"
#include "zuvi/edit.h"
#include "zuvi/list_box.h"
#include "zuvi/menu.h"

namespace kb_test {
namespace {

using zuvi_testing::Driver;
namespace in = platform::input;

// The fake raw input service is installed after the base setup and removed after the base
// teardown. Everything the window does with raw input in between therefore goes to rawInput_.
class MacroPageTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    in::SetRawInputOverride(&rawInput_);
  }
  void TearDown() override {
    KeyboardTest::TearDown();
    in::SetRawInputOverride(nullptr);
  }

  // Opens the window, shows the main window and selects tab 1. One run step lets the tab load
  // before the test reads it.
  KeyboardDlg& Page() {
    KeyboardDlg& dlg = OpenIdleWindow();
    main_.ShowWindow(SW_SHOW);
    EXPECT_TRUE(Driver::Select(dlg, kb_ids::kTabs, 1));  // the macro tab
    Driver::RunFor(1);
    return dlg;
  }
  QelListBox& List(KeyboardDlg& dlg) { return *dlg.GetControlAs<QelListBox>(234); }
  CRecordList& Events(KeyboardDlg& dlg) { return *dlg.GetControlAs<CRecordList>(262); }
  // Row texts in list order.
  std::vector<std::wstring> Rows(QelListBox& list) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i));
    return rows;
  }
  // Writes straight into the store, so the window only sees the macro after Reload. Events come as
  // (type, value) pairs with record_index in order and desc set to the decimal value. The save's
  // result is ignored, and the new macro's id is returned.
  int AddStoredMacro(KeyboardDlg& dlg, const std::wstring& name, std::vector<std::pair<int, int>> events) {
    const int id = dlg.m_configDB.NewMacro(name);
    std::vector<MacroRecordRow> rows;
    for (const auto& [type, value] : events) {
      MacroRecordRow row;
      row.macro_id = id;
      row.type = type;
      row.value = value;
      row.record_index = static_cast<int>(rows.size());
      row.desc = std::to_wstring(value);
      rows.push_back(row);
    }
    (void)dlg.m_configDB.SaveMacroRecords(rows);
    return id;
  }
  // Posts the reload task and drains it, then clears the simulator log so later checks only see
  // what the test itself causes.
  void Reload(KeyboardDlg& dlg) {
    dlg.PostTask(TaskReloadAll);
    Drain(dlg);
    sim_.clearLog();
  }
  // The macro's events as "type:value:desc" joined by commas in record_index order. For example,
  // {{2, 65}, {3, 65}} from AddStoredMacro reads "2:65:65,3:65:65".
  std::string StoredEvents(int macroId) {
    return QueryText(StorePath(),
                     "SELECT group_concat(type || ':' || value || ':' || desc, ',') FROM "
                     "(SELECT * FROM t_macrorecord WHERE macro_id=" +
                         std::to_string(macroId) + " ORDER BY record_index)");
  }
  // The next prompt box is answered with `button`; its message is kept in `message`.
  void AnswerPrompt(std::wstring* message, int button = CUIMessageBox::IdOkOrYes) {
    // The answer is queued before the code that opens the box runs. The message is copied out
    // before the button is clicked.
    driver_.AnswerNextModal([message, button](MDialog& box) {
      if (message) *message = static_cast<CUIMessageBox&>(box).m_message;
      Driver::Click(box, button);
    });
  }
  // The bytes of an exchange file (its text is ASCII here).
  static std::string MacroFileBytes(const MacroDataRow& macro, const std::vector<MacroRecordRow>& events) {
    // Each UTF-16 unit is narrowed to one byte, so only ASCII names and descriptions come through
    // intact.
    std::string bytes;
    for (char16_t unit : macro_exchange::BuildMacroFile(macro, events)) bytes += static_cast<char>(unit);
    return bytes;
  }
  // Looks the id up in the KB.DIALOG section of the current language.
  static std::wstring Text(int id) {
    std::wstring text;
    GetLangText(&text, id, L"KB.DIALOG");
    return text;
  }
  // Moves the window's clock on to the next moment whose millisecond tick (modulo 2^32) is `tick`.
  void AdvanceToTick(std::uint32_t tick) {
    const auto now = static_cast<std::uint32_t>(clock_.nowMs());
    // Unsigned subtraction gives the forward distance modulo 2^32. For example, now 10 and tick 0
    // give 2^32 - 10, and an equal tick gives 0 and moves nothing.
    std::uint64_t left = static_cast<std::uint32_t>(tick - now);
    while (left > 0) {
      // advance takes an int, so distances above INT_MAX are covered in several steps.
      const int step = static_cast<int>(std::min<std::uint64_t>(left, INT_MAX));
      clock_.advance(step);
      left -= static_cast<std::uint64_t>(step);
    }
  }
  // Removes every event and every macro, so each case starts from an empty store.
  void EmptyStore() { ASSERT_TRUE(Exec(StorePath(), "DELETE FROM t_macrorecord; DELETE FROM t_macro_data")); }
  void Key(int virtualKey, bool up) {
    // One keyboard record per call, then one run step so the window handles it before the next.
    rawInput_.Inject({in::kKindKeyboard, 0, virtualKey, up ? in::kKeyUpMessage : in::kKeyDownMessage});
    Driver::RunFor(1);
  }
  void Button(int flags) {
    // A mouse record carries only button flags, with no key and no message.
    rawInput_.Inject({in::kKindMouse, flags, 0, 0});
    Driver::RunFor(1);
  }

  in::FakeRawInputService rawInput_;
};

// ---- the list and its menu ----

TEST_F(MacroPageTest, TheListShowsEveryMacroWithDefaultNamesInTheCurrentLanguage) {
  // The language id is put back at the end. Only EXPECT checks follow, so the restore always runs.
  const int saved = g_languageId.load();
  KeyboardDlg& dlg = Page();
  // The name is stored in another language. After the switch it is listed as Text(531) in the
  // current language with the same " 2" suffix, while the store keeps the name as written.
  AddStoredMacro(dlg, L"新建宏 2", {{2, 65}, {3, 65}});
  AddStoredMacro(dlg, L"Mine", {});
  g_languageId.store(0x409);
  Reload(dlg);
  EXPECT_EQ(Rows(List(dlg)), (std::vector<std::wstring>{Text(531) + L" 2", L"Mine"}));
  // Loading selects the first macro and shows its two events.
  EXPECT_EQ(List(dlg).GetCurSel(), 0);
  EXPECT_EQ(Events(dlg).GetItemCount(), 2) << "the first macro is on show";
  EXPECT_EQ(QueryText(StorePath(), "SELECT group_concat(name) FROM t_macro_data"), "新建宏 2,Mine");
  g_languageId.store(saved);
}

// The contrast of two colours as the WCAG defines it (1 to 21).
double Contrast(QColor a, QColor b) {
  // Each sRGB channel in 0..1 is linearised and then weighted into relative luminance. The ratio
  // (lighter + 0.05) / (darker + 0.05) gives 1.05 / 0.05 = 21 for white on black.
  auto luminance = [](QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(MacroPageTest, EventRowsAreMarkedPressReleaseOrDelayAndListTextReadsOnItsBackground) {
  KeyboardDlg& dlg = Page();
  AddStoredMacro(dlg, L"one", {{2, 65}, {1, 10}, {3, 65}});
  AddStoredMacro(dlg, L"two", {});
  Reload(dlg);
  ASSERT_EQ(Events(dlg).GetItemCount(), 3);
  const char* wanted = std::getenv("KELVANE_RENDER_DIR");
  // KELVANE_RENDER_DIR picks the output folder when set and not empty; otherwise the file goes to
  // the app's path.
  const std::string file = (wanted && *wanted ? std::string(wanted) + "/" : app_.path()) + "macro-events.png";
  ASSERT_TRUE(dlg.RenderToPng(file));
  const QImage picture(QString::fromStdString(file));

  // The mark before each row's text: three different pictures for press, delay and release.
  const RECT list = Events(dlg).GetRect();
  // Samples a 16 by 16 block from 8 to 24 pixels right of the list's left edge, centred on the
  // row's middle.
  auto mark = [&](int row) {
    POINT middle{};
    EXPECT_TRUE(Events(dlg).ItemPoint(row, &middle));
    std::vector<QRgb> pixels;
    for (int y = middle.y - 8; y < middle.y + 8; ++y)
      for (int x = list.left + 8; x < list.left + 24; ++x) pixels.push_back(picture.pixel(x, y));
    return pixels;
  };
  // Counts the positions whose pixels differ between two samples of equal size.
  auto differing = [](const std::vector<QRgb>& a, const std::vector<QRgb>& b) {
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
  };
  const auto press = mark(0), delay = mark(1), release = mark(2);
  // More than 20 of the 256 pixels must differ for each pair, so press, delay and release each
  // have their own mark.
  EXPECT_GT(differing(press, delay), 20);
  EXPECT_GT(differing(press, release), 20);
  EXPECT_GT(differing(delay, release), 20);

  // The macro list's text against the list as drawn, on a row that is not selected.
  QelListBox& macros = List(dlg);
  POINT second{};
  ASSERT_TRUE(macros.ItemPoint(1, &second));
  // The background is sampled 6 pixels inside the list's right edge on row 1's line. The text
  // colour must reach a ratio of at least 4.5 against it.
  const QColor back = picture.pixelColor(macros.GetRect().right - 6, second.y);
  EXPECT_GE(Contrast(QColor::fromRgba(macros.GetTextColor()), back), 4.5);
}

TEST_F(MacroPageTest, NewRenameAndDeleteShowTheSelectedMacrosEvents) {
  KeyboardDlg& dlg = Page();
  const int first = AddStoredMacro(dlg, L"one", {{2, 65}, {1, 10}, {3, 65}});
  Reload(dlg);
  // The new macro takes the default name, is appended, is selected and shows no events.
  ASSERT_TRUE(Driver::Click(dlg, 244));  // new
  EXPECT_EQ(Rows(List(dlg)), (std::vector<std::wstring>{L"one", Text(531)}));
  EXPECT_EQ(List(dlg).GetCurSel(), 1);
  EXPECT_EQ(Events(dlg).GetItemCount(), 0);

  // An empty name, typed in the row's editor, is refused with a message and the stored one comes back.
  const size_t asked = driver_.Dialogs().asked.size();
  ASSERT_TRUE(List(dlg).ShowEdit());
  // A single blank counts as empty. The refusal asks exactly one message, Text(153), and the row
  // shows the stored name again.
  ASSERT_TRUE(Driver::FinishEdit(dlg, 234, L" "));
  ASSERT_EQ(driver_.Dialogs().asked.size(), asked + 1);
  EXPECT_EQ(driver_.Dialogs().asked.back(), Text(153));
  EXPECT_EQ(List(dlg).GetItemText(1), Text(531));
  List(dlg).ModifyItemString(1, L"two");
  // The name is changed directly, and notification 29 is sent by hand to commit it. It returns 1,
  // and the store then holds both names in order.
  EXPECT_EQ(dlg.OnMacroListNotify(29), 1);
  EXPECT_EQ(QueryText(StorePath(), "SELECT group_concat(name) FROM t_macro_data"), "one,two");

  // Deleting the second row selects the first with its own events; a save keeps them.
  ASSERT_TRUE(Driver::Click(dlg, 245));
  EXPECT_EQ(List(dlg).GetCurSel(), 0);
  EXPECT_EQ(Events(dlg).GetItemCount(), 3);
  // The save after the delete must store the first macro's three events unchanged.
  dlg.ApplyMacro();
  EXPECT_EQ(StoredEvents(first), "2:65:65,1:10:10,3:65:65");
  // Deleting row 0 leaves nothing selected, no events and no macro on show.
  ASSERT_TRUE(Driver::Click(dlg, 245));
  EXPECT_EQ(List(dlg).GetItemCount(), 0);
  EXPECT_EQ(Events(dlg).GetItemCount(), 0);
  EXPECT_EQ(dlg.ShownMacroId(), 0);
  // With no macro on show, control 263, the button clicked elsewhere to save, is disabled.
  EXPECT_FALSE(dlg.GetControl(263)->IsEnabled());
}

TEST_F(MacroPageTest, TheMenuOffersItsItemsPerStateAndPastesACopy) {
  KeyboardDlg& dlg = Page();
  const int source = AddStoredMacro(dlg, L"src", {{2, 66}, {3, 66}});
  Reload(dlg);
  std::vector<int> offered;
  // The chooser replaces the popup and records each offered id in order, so the menu of each state
  // can be compared.
  MenuWnd::SetChooser([&](const std::vector<MenuWnd::Item>& items) {
    offered.clear();
    for (const auto& item : items) offered.push_back(item.id);
    return 0;
  });
  // Notification 5 opens the menu. A selected row is offered four items, and an empty selection
  // only two.
  dlg.OnMacroListNotify(5);
  EXPECT_EQ(offered, (std::vector<int>{605, 609, 606, 607}));
  List(dlg).SetCurSel(-1);
  dlg.OnMacroListNotify(5);
  EXPECT_EQ(offered, (std::vector<int>{600, 607})) << "no paste before a copy";

  List(dlg).SetCurSel(0);
  EXPECT_EQ(dlg.OnMacroMenuCommand(606), 1);  // copy
  List(dlg).SetCurSel(-1);
  dlg.OnMacroListNotify(5);
  // After a copy, the empty-selection menu also offers 610, which pastes.
  EXPECT_EQ(offered, (std::vector<int>{600, 607, 610}));
  // The chooser is cleared so that later menus go back to the driver.
  MenuWnd::SetChooser(nullptr);

  EXPECT_EQ(dlg.OnMacroMenuCommand(610), 1);
  EXPECT_EQ(dlg.OnMacroMenuCommand(610), 1) << "paste can be repeated";
  // Each paste appends a copy under the source's name.
  EXPECT_EQ(Rows(List(dlg)), (std::vector<std::wstring>{L"src", L"src", L"src"}));
  EXPECT_EQ(List(dlg).GetCurSel(), -1) << "the copies are not selected";
  const int copy = static_cast<int>(List(dlg).GetItemData(2));
  EXPECT_NE(copy, source);
  // The copy is a new macro with its own id, and its stored events equal the source's, row for
  // row.
  EXPECT_EQ(StoredEvents(copy), StoredEvents(source));
}

TEST_F(MacroPageTest, ARightClickOnAnotherRowShowsThatMacroBeforeItsMenu) {
  KeyboardDlg& dlg = Page();
  AddStoredMacro(dlg, L"a", {{2, 65}, {3, 65}});
  const int b = AddStoredMacro(dlg, L"b", {{2, 66}});
  Reload(dlg);
  // The menu answer is queued before the right click on row 1. The click must first make b the
  // shown macro, so the delete removes b and not a.
  driver_.AnswerNextMenu(605);  // delete, on the row the user sees selected
  ASSERT_TRUE(List(dlg).UserClickRow(1, true));
  Driver::RunFor(1);
  EXPECT_EQ(Rows(List(dlg)), std::vector<std::wstring>{L"a"});
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_macro_data WHERE macro_id=" + std::to_string(b)),
            "0");
  EXPECT_EQ(Events(dlg).GetItemCount(), 2) << "the row above shows its own events";
}

TEST_F(MacroPageTest, AStoreThatRefusesLeavesTheListUnchanged) {
  KeyboardDlg& dlg = Page();
  AddStoredMacro(dlg, L"src", {{2, 66}});
  Reload(dlg);
  dlg.SelectMacro();
  // The trigger aborts every new macro row, so both New and Copy must fail, tell
  // Text(kTextNotSaved) and leave the list unchanged.
  ASSERT_TRUE(Exec(StorePath(),
                   "CREATE TRIGGER refuse BEFORE INSERT ON t_macro_data BEGIN "
                   "SELECT RAISE(ABORT, 'refused'); END"));
  std::wstring message;
  AnswerPrompt(&message);
  EXPECT_EQ(dlg.NewMacro(), 0);
  EXPECT_EQ(message, Text(KeyboardDlg::kTextNotSaved));
  message.clear();
  AnswerPrompt(&message);
  EXPECT_EQ(dlg.CopyMacro(), 0);
  EXPECT_EQ(message, Text(KeyboardDlg::kTextNotSaved));
  EXPECT_EQ(Rows(List(dlg)), std::vector<std::wstring>{L"src"});
}

// One event refused by the store (as a full disk refuses it): a save, a copy and an import each
// fail whole, tell the user once and leave the store as it was; the edits stay on screen.
TEST_F(MacroPageTest, ARefusedEventKeepsTheStoredMacroAndTheEditsAndIsToldOnce) {
  KeyboardDlg& dlg = Page();
  const int a = AddStoredMacro(dlg, L"a", {{2, 65}, {2, 66}, {3, 65}});
  Reload(dlg);
  dlg.SelectMacro();
  // Only the value 66 is refused, and it is the middle one of a's three events. A save that writes
  // rows one by one would therefore be caught halfway.
  ASSERT_TRUE(Exec(StorePath(),
                   "CREATE TRIGGER refuse BEFORE INSERT ON t_macrorecord WHEN NEW.value = 66 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // Radio 251 with 25 in field 252 changes the play options to delay type 3 and time 25, as the
  // last check shows. A failed save must keep them at 1,0.
  ASSERT_TRUE(Driver::Click(dlg, 251));
  ASSERT_TRUE(Driver::Type(dlg, 252, L"25"));
  const std::string options =
      "SELECT delay_type || ',' || delay_time FROM t_macro_data WHERE macro_id=" + std::to_string(a);
  std::wstring message;
  AnswerPrompt(&message);
  EXPECT_EQ(dlg.ApplyMacro(), 0);
  EXPECT_EQ(message, Text(KeyboardDlg::kTextNotSaved));
  EXPECT_EQ(StoredEvents(a), "2:65:65,2:66:66,3:65:65") << "no event lost";
  EXPECT_EQ(QueryText(StorePath(), options), "1,0") << "nor the play options changed";
  EXPECT_EQ(dlg.m_macroSaved, 0) << "the edits stay to be saved again";
  EXPECT_EQ(Events(dlg).GetItemCount(), 3);
  EXPECT_TRUE(TransactionCommands().empty()) << "nothing downloaded";

  AnswerPrompt(&message);
  // The copy also writes the 66 event and so fails as well.
  EXPECT_EQ(dlg.CopyMacro(), 0);
  testing_support::TempDir files;
  const std::string file =
      files.Write("a.xml", MacroFileBytes({0, L"in", 1, 1, 0}, {{0, 0, 2, 0, 66, L"B"}}));
  driver_.AnswerNextFileDialog({Utf8ToWide(file)});
  AnswerPrompt(&message);
  EXPECT_EQ(dlg.ImportMacro(), 0);
  EXPECT_EQ(message, Text(KeyboardDlg::kTextNotSaved));
  EXPECT_EQ(Rows(List(dlg)), std::vector<std::wstring>{L"a"});
  // A failed import must also remove the macro row it created, leaving only a.
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_macro_data"), "1") << "no empty macro left";

  ASSERT_TRUE(Exec(StorePath(), "DROP TRIGGER refuse"));
  // With the trigger gone, the edits still on screen save and the options reach 3,25.
  EXPECT_EQ(dlg.ApplyMacro(), 1);
  EXPECT_EQ(QueryText(StorePath(), options), "3,25");
}

TEST_F(MacroPageTest, AnImportLargerThanTheMacroMemoryIsRefused) {
  KeyboardDlg& dlg = Page();
  Reload(dlg);
  testing_support::TempDir files;
  // Writes an exchange file with `events` copies of one key event, followed by `padding` spaces.
  const auto fileOf = [&](const std::string& name, size_t events, size_t padding) {
    const std::vector<MacroRecordRow> rows(events, {0, 0, 2, 0, 65, L"A"});
    return Utf8ToWide(
        files.Write(name, MacroFileBytes({0, L"big", 1, 1, 0}, rows) + std::string(padding, ' ')));
  };
  // The first file exceeds 4 MiB through 4u << 20 spaces after a one-event file. The second has
  // 700 events, more than the 650 that even an empty store holds.
  for (const std::wstring& path : {fileOf("over-4MiB.xml", 1, 4u << 20), fileOf("too-many.xml", 700, 0)}) {
    driver_.AnswerNextFileDialog({path});
    EXPECT_EQ(dlg.ImportMacro(), 0);
    EXPECT_EQ(driver_.Dialogs().asked.back(), Text(565));
  }
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_macro_data"), "0");
  // 300 events fit within the (325 - 1) x 2 = 648 left once the import's own macro takes a slot.
  driver_.AnswerNextFileDialog({fileOf("fits.xml", 300, 0)});
  EXPECT_EQ(dlg.ImportMacro(), 1) << "as much as the memory holds";
}

TEST_F(MacroPageTest, SwitchingMacrosStoresUnsavedEditsUnderTheMacroOnShow) {
  KeyboardDlg& dlg = Page();
  const int a = AddStoredMacro(dlg, L"a", {{2, 65}, {3, 65}});
  const int b = AddStoredMacro(dlg, L"b", {{2, 66}, {3, 66}});
  Reload(dlg);
  // Delay radio 239 with 70 in field 241. Button 243 inserts the delay, and with no row selected
  // it goes to the end.
  ASSERT_TRUE(Driver::Click(dlg, 239));  // delay
  ASSERT_TRUE(Driver::Type(dlg, 241, L"70"));
  ASSERT_TRUE(Driver::Click(dlg, 243));
  EXPECT_EQ(dlg.m_macroSaved, 0) << "an insert is an unsaved edit";
  // Selecting b first stores a's unsaved edits under a, then shows b.
  ASSERT_TRUE(Driver::Select(dlg, 234, 1));
  EXPECT_EQ(StoredEvents(a), "2:65:65,3:65:65,1:70:70");
  EXPECT_EQ(StoredEvents(b), "2:66:66,3:66:66");
  EXPECT_EQ(dlg.ShownMacroId(), b);
  EXPECT_EQ(Events(dlg).GetItemCount(), 2);
}

TEST_F(MacroPageTest, SaveStoresTheVisibleRowsThenDownloadsOnceAndADeleteQueuesTheKeyMap) {
  KeyboardDlg& dlg = Page();
  const int a = AddStoredMacro(dlg, L"a", {{2, 65}, {1, 10}, {3, 65}});
  AddStoredMacro(dlg, L"b", {});
  Reload(dlg);
  // Button 261 deletes the selected row 1, the delay of 10. Row 1 is then the release.
  Events(dlg).SetCurSel(1);
  ASSERT_TRUE(Driver::Click(dlg, 261));  // the delay goes
  Events(dlg).SetCurSel(1);
  ASSERT_TRUE(Driver::Click(dlg, 259));  // the release moves up? refused: the press above has its value
  ASSERT_TRUE(Driver::Click(dlg, 251));
  ASSERT_TRUE(Driver::Type(dlg, 252, L"25"));
  ASSERT_TRUE(Driver::Click(dlg, 263));
  EXPECT_EQ(StoredEvents(a), "2:65:65,3:65:65");
  // play_times 1 and delay_type 3 are concatenated without a separator, which gives "13,25".
  EXPECT_EQ(QueryText(StorePath(),
                      "SELECT play_times || delay_type || ',' || delay_time FROM t_macro_data "
                      "WHERE macro_id=" +
                          std::to_string(a)),
            "13,25");
  // The save stores the rows first, then sends one transaction that reaches the keyboard's macro
  // memory.
  EXPECT_EQ(TransactionCommands().size(), 1u) << "one download";
  EXPECT_FALSE(sim_.keyboard(0).received().macroMemory.empty());
  EXPECT_TRUE(dlg.QueuedTasks().empty());

  // b is selected in list 234 before the delete. Saving after it queues the key map task.
  ASSERT_TRUE(Driver::Select(dlg, 234, 1));
  ASSERT_TRUE(Driver::Click(dlg, 245));  // b goes; a keeps its place, later ones would move
  ASSERT_TRUE(Driver::Click(dlg, 263));
  EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendKeyMap});
}

TEST_F(MacroPageTest, AFullMemoryAndABusyKeyboardAreTold) {
  KeyboardDlg& dlg = Page();
  // Six hundred presses do not fit the keyboard. The save tells Text(564), and the empty log shows
  // nothing was sent.
  const int a = AddStoredMacro(dlg, L"long", std::vector<std::pair<int, int>>(600, {2, 65}));
  Reload(dlg);
  std::wstring message;
  AnswerPrompt(&message);
  dlg.ApplyMacro();
  EXPECT_EQ(message, Text(564));
  EXPECT_TRUE(sim_.log().empty());

  // Only the events with record_index 0 and 1 are kept.
  ASSERT_TRUE(Exec(StorePath(), "DELETE FROM t_macrorecord WHERE record_index >= 2"));
  Reload(dlg);
  std::promise<void> held;
  std::promise<void> release;
  // The holder keeps device 0's transfer lock until released, or for at most 10 s, so the save
  // meets a busy keyboard.
  std::thread holder([&] {
    TransferGuard guard = manager_->LockTransfer(0);
    held.set_value();
    release.get_future().wait_for(std::chrono::seconds(10));
  });
  // Waiting until the lock is held makes the busy path certain.
  held.get_future().wait();
  AnswerPrompt(&message);
  dlg.ApplyMacro();
  release.set_value();
  holder.join();
  EXPECT_EQ(message, Text(563));
  // The events are stored even though the download failed. m_macroSaved stays 0 so that a later
  // attempt sends again.
  EXPECT_EQ(dlg.m_macroSaved, 0) << "leaving the tab tries again";
  EXPECT_EQ(StoredEvents(a), "2:65:65,2:65:65") << "saved all the same";
}

// ---- exchange files ----

TEST_F(MacroPageTest, ExportThenImportGivesTheSameMacro) {
  KeyboardDlg& dlg = Page();
  // The '/' in the name becomes '_' in the file name, while the dots stay because the name is not
  // only dots.
  const int a = AddStoredMacro(dlg, L"x/..", {{2, 65}, {1, 15}, {3, 65}});
  Reload(dlg);
  testing_support::TempDir out;
  // The folder path is widened byte by byte, which holds for ASCII paths.
  driver_.AnswerNextFileDialog({std::wstring(out.path().begin(), out.path().end())});
  ASSERT_EQ(dlg.ExportMacro(), 1);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("x_..-", 0), 0u) << files[0];
  const std::string bytes = ReadFile(files[0].string());
  // The file starts directly with the declaration, with no byte order mark.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u) << "no mark";

  driver_.AnswerNextFileDialog({files[0].wstring()});
  // The import appends a second macro under the original name, with the same events as a.
  ASSERT_EQ(dlg.ImportMacro(), 1);
  ASSERT_EQ(List(dlg).GetItemCount(), 2);
  EXPECT_EQ(List(dlg).GetItemText(1), L"x/..");
  EXPECT_EQ(StoredEvents(static_cast<int>(List(dlg).GetItemData(1))), StoredEvents(a));

  // Cancelled dialogs do nothing and say nothing.
  const size_t asked = driver_.Dialogs().asked.size();
  driver_.AnswerNextFileDialog({});
  EXPECT_EQ(dlg.ExportMacro(), 0);
  driver_.AnswerNextFileDialog({});
  EXPECT_EQ(dlg.ImportMacro(), 0);
  // Cancelling shows no message. The only growth is the two file dialogs themselves.
  EXPECT_EQ(driver_.Dialogs().asked.size(), asked + 2) << "only the two dialogs themselves";
}

TEST_F(MacroPageTest, BrokenFilesAndFailedWritesAreTold) {
  KeyboardDlg& dlg = Page();
  AddStoredMacro(dlg, L"a", {});
  Reload(dlg);
  // Each broken file is refused with Text(565). A path in a missing folder is refused too, and
  // none of them adds a macro to the list or the store.
  const std::filesystem::path folder = std::filesystem::path(KELVANE_SOURCE_DIR) / "tests/data/broken/macro";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    driver_.AnswerNextFileDialog({entry.path().wstring()});
    EXPECT_EQ(dlg.ImportMacro(), 0) << entry.path();
    EXPECT_EQ(driver_.Dialogs().asked.back(), Text(565)) << entry.path();
  }
  driver_.AnswerNextFileDialog({L"/nonexistent/folder/macro.xml"});
  EXPECT_EQ(dlg.ImportMacro(), 0);
  EXPECT_EQ(List(dlg).GetItemCount(), 1);
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_macro_data"), "1");

  driver_.AnswerNextFileDialog({L"/nonexistent/folder/"});
  // Exporting into a missing folder tells Text(566). With nothing selected, export tells Text(540)
  // instead.
  EXPECT_EQ(dlg.ExportMacro(), 0);
  EXPECT_EQ(driver_.Dialogs().asked.back(), Text(566));
  List(dlg).SetCurSel(-1);
  EXPECT_EQ(dlg.ExportMacro(), 0);
  EXPECT_EQ(driver_.Dialogs().asked.back(), Text(540));
}

// ---- raw input and recording ----

TEST_F(MacroPageTest, RawInputRecordsParseToCodesAndNames) {
  // record holds kind, button flags, virtual key and message, the same order that Key and Button
  // fill.
  struct Case {
    in::RawInputRecord record;
    int kind, up, code;
    const wchar_t* name;
  };
  const Case cases[] = {
      {{1, in::kLeftDown | in::kLeftUp, 0, 0}, 1, 0, 1, L"mouse_left"},  // the first flag of the order wins
      {{1, in::kMiddleDown | in::kRightDown, 0, 0}, 1, 0, 2, L"mouse_middle"},
      {{1, in::kRightUp, 0, 0}, 1, 1, 3, L"mouse_right"},
      {{1, in::kButton4Down, 0, 0}, 1, 0, 7, L"mouse_button4"},
      {{1, in::kButton5Down, 0, 0}, 1, 0, 7, L"mouse_button5"},
      {{1, in::kButton5Up, 0, 0}, 1, 1, 8, L"mouse_button5"},
      {{1, 0, 0, 0}, 1, 0, 0, L""},
      {{2, 0, 'A', in::kKeyDownMessage}, 2, 0, 'A', L"A"},
      {{2, 0, 'A', in::kSysKeyUpMessage}, 2, 1, 'A', L"A"},
      {{2, 0, 16, in::kKeyDownMessage}, 2, 0, 160, L"Shift"},
      {{2, 0, 18, in::kSysKeyDownMessage}, 2, 0, 164, L"Alt"},
      {{2, 0, 165, in::kKeyUpMessage}, 2, 1, 165, L"RAlt"},
      {{2, 0, 33, in::kKeyDownMessage}, 2, 0, 33, L"Page Up"},
      {{2, 0, 100, in::kKeyDownMessage}, 2, 0, 100, L"Num 4"},
      {{2, 0, 123, in::kKeyDownMessage}, 2, 0, 123, L"F12"},
      {{2, 0, 220, in::kKeyDownMessage}, 2, 0, 220, L"\\"},
      {{2, 0, 255, in::kKeyDownMessage}, 2, 0, 255, L""},
  };
  for (const Case& c : cases) {
    RawInputEvent event;
    ParseRawInput(in::PackRecord(c.record), &event);
    EXPECT_EQ(event.kind, c.kind);
    EXPECT_EQ(event.up, c.up) << c.record.virtualKey << "/" << c.record.buttonFlags;
    EXPECT_EQ(event.code, c.code);
    EXPECT_EQ(event.name, c.name);
  }
  RawInputEvent untouched;
  // A packed value of 0 leaves the event as constructed.
  ParseRawInput(0, &untouched);
  EXPECT_EQ(untouched.kind, 0);
  EXPECT_TRUE(untouched.name.empty());
}

TEST_F(MacroPageTest, EachDelayModeOnTheWindowClock) {
  struct Case {
    int radio;
    std::string expected;
  };
  // Radio 249 records real delays: 0 between events on the same tick, and the 40 s pause capped at
  // 31000. Radio 250 records none. Radio 251 puts the fixed 25 between every pair.
  const Case cases[] = {
      {249, "2:65:A,1:0:0,3:65:A,1:31000:31000,2:66:B,1:0:0,3:66:B"},
      {250, "2:65:A,3:65:A,2:66:B,3:66:B"},
      {251, "2:65:A,1:25:25,3:65:A,1:25:25,2:66:B,1:25:25,3:66:B"},
  };
  for (const Case& c : cases) {
    KeyboardDlg& dlg = Page();
    EmptyStore();
    const int a = AddStoredMacro(dlg, L"a", {{2, 90}});
    Reload(dlg);
    ASSERT_TRUE(Driver::Click(dlg, c.radio));
    if (c.radio == 251) {
      ASSERT_TRUE(Driver::Type(dlg, 252, L"25"));
    }
    AdvanceToTick(0);  // the first key comes at tick 0, a tick like any other
    // Button 254 starts recording and at once clears the stored event {2, 90} from view.
    ASSERT_TRUE(Driver::Click(dlg, 254));
    EXPECT_EQ(Events(dlg).GetItemCount(), 0) << "the recording replaces the events";
    Key('A', false);
    Key('A', true);
    // The pause falls between A's release and B's press. The mouse clicks in between are not
    // recorded and so do not split it.
    clock_.advance(40000);
    Button(in::kLeftDown);  // not recorded
    Button(in::kLeftUp);
    Key('B', false);
    Key('B', true);
    // Button 255 stops the recording and stores the events under a.
    ASSERT_TRUE(Driver::Click(dlg, 255));
    EXPECT_EQ(StoredEvents(a), c.expected) << c.radio;
    EXPECT_TRUE(dlg.GetControl(254)->IsVisible());
  }
}

TEST_F(MacroPageTest, ARecordedDelayAcrossTheTickWrap) {
  KeyboardDlg& dlg = Page();
  const int a = AddStoredMacro(dlg, L"a", {});
  Reload(dlg);
  // The tick starts 100 before 2^32. 300 ms later it reads 200, and the recorded delay is still
  // 300.
  AdvanceToTick(UINT32_MAX - 99);
  ASSERT_TRUE(Driver::Click(dlg, 254));
  Key('A', false);
  clock_.advance(300);  // the tick wraps past 2^32
  Key('A', true);
  EXPECT_EQ(dlg.ApplyMacro(), 1);  // a save during the recording stops it, saves and downloads once
  EXPECT_EQ(StoredEvents(a), "2:65:A,1:300:300,3:65:A");
  EXPECT_EQ(TransactionCommands().size(), 1u);
  EXPECT_FALSE(dlg.GetControl(255)->IsVisible());
}

TEST_F(MacroPageTest, CapacityThresholdsAndTheirPrompts) {
  KeyboardDlg& dlg = Page();
  struct Case {
    int stored;  // events of the filler; two macros leave (325 - 2) x 2 = 646
    int prompt;
    bool starts;
  };
  // The start is refused with Text(560) below 10 left, warned with Text(561) below 20, and silent
  // from 20 on. For example, 646 - 637 = 9 is refused, 646 - 636 = 10 starts with a warning, and
  // 646 - 626 = 20 starts with no prompt.
  for (const Case& c :
       {Case{637, 560, false}, Case{636, 561, true}, Case{627, 561, true}, Case{626, 0, true}}) {
    // Device 0 is set for the reload and device -1 for the recording.
    dlg.SetDeviceIndex(0);
    EmptyStore();
    const int a = AddStoredMacro(dlg, L"a", {});
    AddStoredMacro(dlg, L"filler", std::vector<std::pair<int, int>>(c.stored, {1, 1}));
    Reload(dlg);
    ASSERT_EQ(dlg.ShownMacroId(), a);
    dlg.SetDeviceIndex(-1);  // the save at the stop sends nothing
    std::wstring message;
    if (c.prompt) AnswerPrompt(&message);
    EXPECT_EQ(dlg.StartMacroRecording(), c.starts ? 1 : 0) << c.stored;
    if (c.prompt) {
      EXPECT_EQ(message, Text(c.prompt)) << c.stored;
    }
    if (c.starts) dlg.StopMacroRecording();
  }
  // Overflow stops the recording, saves it and says so.
  EmptyStore();
  const int a = AddStoredMacro(dlg, L"a", {});
  AddStoredMacro(dlg, L"filler", std::vector<std::pair<int, int>>(636, {1, 1}));
  dlg.SetDeviceIndex(0);
  Reload(dlg);
  dlg.SetDeviceIndex(-1);
  ASSERT_TRUE(Driver::Click(dlg, 250));  // no delays
  AnswerPrompt(nullptr);                 // the warning: 10 left
  ASSERT_EQ(dlg.StartMacroRecording(), 1);
  ASSERT_EQ(dlg.m_macroCapacityLeft, 10);
  std::wstring overflow;
  AnswerPrompt(&overflow);
  // Six presses and four releases fill the 10 rows that are left.
  for (int i = 0; i < 6; ++i) Key('A' + i, false);
  for (int i = 0; i < 4; ++i) Key('A' + i, true);
  EXPECT_EQ(overflow, L"") << "10 rows fit";
  // The eleventh row overflows. The recording stops, the save stores it along with the ten, and
  // Text(562) is told.
  Key('E', true);
  EXPECT_EQ(overflow, Text(562));
  EXPECT_FALSE(dlg.GetControl(255)->IsVisible());
  // After the stop the F release is not recorded, so the store holds 11 events.
  Key('F', true);  // after the stop nothing is consumed
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_macrorecord WHERE macro_id=" + std::to_string(a)),
            "11");
}

TEST_F(MacroPageTest, TheKeyFieldCapturesOnePressOrReleaseAndNothingIsConsumedWhileIdle) {
  KeyboardDlg& dlg = Page();
  AddStoredMacro(dlg, L"a", {});
  Reload(dlg);
  Key('Q', false);
  EXPECT_EQ(Events(dlg).GetItemCount(), 0);
  // While idle, neither the list nor the handler takes the key, and the handler returns 0.
  EXPECT_EQ(dlg.OnRawInput(in::PackRecord({2, 0, 'Q', 256})), 0) << "idle";

  ASSERT_TRUE(Driver::Focus(dlg, 240));
  // Focusing capture field 240 opens one raw input subscription.
  EXPECT_EQ(rawInput_.Subscribers(), 1);
  EXPECT_FALSE(Driver::Type(dlg, 240, L"x")) << "typing changes nothing in the capture field";
  // A release of 17 is captured and stored as the left-side code 162.
  Key(17, true);  // a release is captured too
  EXPECT_EQ(dlg.GetControlAs<MEdit>(240)->GetTitle(), L"Ctrl");
  EXPECT_EQ(dlg.m_capturedKey, 162);
  Button(in::kLeftDown);
  EXPECT_EQ(dlg.GetControlAs<MEdit>(240)->GetTitle(), L"Ctrl") << "buttons are not captured";
  ASSERT_TRUE(Driver::FinishEdit(dlg, 240));
  // Once editing is finished the field stops capturing.
  Key('W', false);
  EXPECT_EQ(dlg.GetControlAs<MEdit>(240)->GetTitle(), L"Ctrl");

  // With a captured key, 243 inserts its press, a delay of 10 and its release.
  ASSERT_TRUE(Driver::Click(dlg, 243));
  std::vector<std::wstring> rows;
  for (int i = 0; i < Events(dlg).GetItemCount(); ++i) rows.push_back(Events(dlg).GetItemText(i));
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"Ctrl", L"10", L"Ctrl"}));

  // Focusing the field again forgets the key: an emptied field inserts nothing.
  ASSERT_TRUE(Driver::Focus(dlg, 240));
  ASSERT_TRUE(Driver::FinishEdit(dlg, 240));
  EXPECT_EQ(dlg.InsertMacroEvent(), 0);
  EXPECT_EQ(Events(dlg).GetItemCount(), 3);

  // Destroying the window must drop the subscription without the fixture's help.
  dlg.DestroyWindow();
  EXPECT_EQ(rawInput_.Subscribers(), 0) << "the window's end ends its subscription";
}

// ---- editing ----

TEST_F(MacroPageTest, InsertsGoBeforeOrAfterTheSelectedRowAndAppendAtTheEnd) {
  KeyboardDlg& dlg = Page();
  AddStoredMacro(dlg, L"a", {{1, 1}, {1, 2}, {1, 3}});
  Reload(dlg);
  auto rows = [&] {
    std::wstring all;
    for (int i = 0; i < Events(dlg).GetItemCount(); ++i) all += (i ? L"," : L"") + Events(dlg).GetItemText(i);
    return all;
  };
  // Mouse radio 238 with item 2 of combo 242 inserts that button's press and release before row 1.
  // Both rows show the combo's text.
  ASSERT_TRUE(Driver::Click(dlg, 238));  // mouse: press and release of the chosen button
  ASSERT_TRUE(Driver::Select(dlg, 242, 2));
  Events(dlg).SetCurSel(1);
  ASSERT_TRUE(Driver::Click(dlg, 243));
  const std::wstring right = dlg.GetControlAs<MComboBox>(242)->GetItemText(2);
  EXPECT_EQ(rows(), L"1," + right + L"," + right + L",2,3");
  ASSERT_TRUE(Driver::Click(dlg, 239));
  // Item 1 of 236 is "after". With row 0 selected, the delay lands at row 1, and 99999 is clamped
  // to 65535.
  ASSERT_TRUE(Driver::Select(dlg, 236, 1));  // after
  Events(dlg).SetCurSel(0);
  ASSERT_TRUE(Driver::Type(dlg, 241, L"99999"));
  ASSERT_TRUE(Driver::Click(dlg, 243));
  EXPECT_EQ(Events(dlg).GetItemText(1), L"65535") << "clamped, and the row shows the stored number";
  Events(dlg).SetCurSel(Events(dlg).GetItemCount() - 1);
  ASSERT_TRUE(Driver::Select(dlg, 236, 0));  // "before" the last row appends
  ASSERT_TRUE(Driver::Type(dlg, 241, L"4"));
  ASSERT_TRUE(Driver::Click(dlg, 243));
  EXPECT_EQ(Events(dlg).GetItemText(Events(dlg).GetItemCount() - 1), L"4");
  ASSERT_TRUE(Driver::Type(dlg, 241, L""));
  EXPECT_EQ(dlg.InsertMacroEvent(), 0) << "an empty delay inserts nothing";
}

TEST_F(MacroPageTest, DeletesTakeTheirPartnerAndOnlyDelaysAreEditedInPlace) {
  KeyboardDlg& dlg = Page();
  // Row 4, the second release, is deleted. In the four rows left, the release takes the first
  // press from the top, row 0, which leaves delay, press and release.
  const int a = AddStoredMacro(dlg, L"a", {{2, 65}, {1, 10}, {2, 65}, {3, 65}, {3, 65}});
  Reload(dlg);
  Events(dlg).SetCurSel(4);  // the second release: the first press from the top goes with it
  ASSERT_TRUE(Driver::Click(dlg, 261));
  EXPECT_EQ(dlg.m_macroSaved, 0);
  dlg.ApplyMacro();
  EXPECT_EQ(StoredEvents(a), "1:10:10,2:65:65,3:65:65");

  // A key row refuses the edit: notification 29 returns 0 and the text goes back to 65.
  Events(dlg).SetCurSel(1);  // a key row keeps its code whatever is typed
  Events(dlg).ModifyItemString(1, L"B");
  EXPECT_EQ(dlg.OnRecordListNotify(29), 0);
  EXPECT_EQ(Events(dlg).GetItemText(1), L"65");
  Events(dlg).SetCurSel(0);
  // A delay row accepts the edit: -5 is clamped to 0 and stored.
  Events(dlg).ModifyItemString(0, L"-5");
  EXPECT_EQ(dlg.OnRecordListNotify(29), 1);
  EXPECT_EQ(Events(dlg).GetItemText(0), L"0");
  dlg.ApplyMacro();
  EXPECT_EQ(StoredEvents(a), "1:0:0,2:65:65,3:65:65");
}

TEST_F(MacroPageTest, ADoubleClickEditsADelayInPlaceAndLeavesKeyRowsAlone) {
  KeyboardDlg& dlg = Page();
  const int a = AddStoredMacro(dlg, L"a", {{2, 65}, {1, 10}, {3, 65}});
  Reload(dlg);
  // Double-clicking key row 0 opens no editor, while delay row 1 opens one. Finishing with 250
  // updates the row and marks the macro unsaved.
  ASSERT_TRUE(Driver::DoubleClickRow(dlg, 262, 0));
  EXPECT_FALSE(Events(dlg).IsEditing()) << "a key row opens no editor";
  ASSERT_TRUE(Driver::DoubleClickRow(dlg, 262, 1));
  ASSERT_TRUE(Events(dlg).IsEditing());
  ASSERT_TRUE(Driver::FinishEdit(dlg, 262, L"250"));
  EXPECT_EQ(Events(dlg).GetItemText(1), L"250");
  EXPECT_EQ(dlg.m_macroSaved, 0);
  dlg.ApplyMacro();
  EXPECT_EQ(StoredEvents(a), "2:65:65,1:250:250,3:65:65");

  // An inserted delay is editable as well.
  Events(dlg).SetCurSel(2);
  ASSERT_TRUE(Driver::Click(dlg, 239));  // the delay radio
  ASSERT_TRUE(Driver::Type(dlg, 241, L"7"));
  ASSERT_TRUE(Driver::Click(dlg, 243));
  ASSERT_EQ(Events(dlg).GetItemCount(), 4);
  // Exactly the two delay rows, 250 and the inserted 7, are editable. The press and release are
  // not.
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(Events(dlg).IsItemEditable(row),
              Events(dlg).GetItemText(row) == L"7" || Events(dlg).GetItemText(row) == L"250")
        << row;
}

TEST_F(MacroPageTest, TheListIsReloadedOnAThreadWhileTheUserClicks) {
  KeyboardDlg& dlg = Page();
  for (int i = 0; i < 5; ++i) AddStoredMacro(dlg, L"m" + std::to_wstring(i), {{2, 65}, {3, 65}});
  Reload(dlg);
  std::atomic<bool> done{false};
  // The worker posts and runs 30 reloads while the main thread keeps selecting row 1 and clicking
  // 259. The final reload must still list all five macros.
  std::thread worker([&] {
    for (int i = 0; i < 30; ++i) {
      dlg.PostTask(TaskReloadAll);
      dlg.Run();
    }
    done = true;
  });
  while (!done) {
    Driver::Select(dlg, 234, 1);
    Driver::Click(dlg, 259);
    Driver::RunFor(1);
  }
  worker.join();
  Reload(dlg);
  EXPECT_EQ(List(dlg).GetItemCount(), 5);
}

// Events inserted and deleted again between saves once stayed behind the list (it grew by one
// per round until another macro was shown); after a save it holds exactly the macro's events.
TEST_F(MacroPageTest, AfterASaveTheWindowHoldsExactlyTheSavedEvents) {
  KeyboardDlg& dlg = Page();
  const int a = AddStoredMacro(dlg, L"a", {{2, 65}, {3, 65}});
  Reload(dlg);
  // Each round inserts a delay with a new value, deletes it and saves. The store and
  // m_macroRecords must both hold only the two original events.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Driver::Click(dlg, 239));  // a delay
    const std::wstring delay = std::to_wstring(5 + round);
    ASSERT_TRUE(Driver::Type(dlg, 241, delay));
    ASSERT_TRUE(Driver::Click(dlg, 243));
    ASSERT_EQ(Events(dlg).GetItemCount(), 3);
    // The inserted delay is found by its text, since where it lands depends on the selection.
    for (int row = 0; row < Events(dlg).GetItemCount(); ++row) {
      if (Events(dlg).GetItemText(row) == delay) {
        ASSERT_TRUE(Driver::Select(dlg, 262, row));
      }
    }
    ASSERT_TRUE(Driver::Click(dlg, 261));  // deleted again
    ASSERT_TRUE(Driver::Click(dlg, 263));  // saved
    EXPECT_EQ(StoredEvents(a), "2:65:65,3:65:65");
    EXPECT_EQ(dlg.m_macroRecords.size(), 2u);
    ASSERT_EQ(Events(dlg).GetItemCount(), 2);
  }
}

}  // namespace
}  // namespace kb_test
