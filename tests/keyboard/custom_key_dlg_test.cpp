// The custom key dialog against a real store, with raw input, the blocker start, the file dialog
// and the message box faked: controls and lists per type, key capture, the Windows keys, and what
// OK stores.
#include <QImage>

#include "common/lang_text.h"
#include "common/strings.h"
#include "keyboard/CustomKeyDlg.h"
#include "keyboard_fixture.h"
#include "platform/input/raw_input.h"
#include "shell/window_messages.h"
#include "zuvi/buttons.h"
#include "zuvi/combo.h"
#include "zuvi/edit.h"

namespace kb_test {
namespace {

using zuvi_testing::Driver;
namespace in = platform::input;

// The profile the dialog edits; StoredRow's query selects profile=4, so the two must stay equal.
constexpr int kUserProfile = 4;
// 0x29 is 41, the keyvalue that StoredRow selects, so every stored row the tests read belongs to
// this key.
constexpr int kEsc = 0x29;

// Runs CustomKeyDlg against the fixture's real store, with raw input and dialogs faked; tests open
// the dialog through Open, drive its controls by id and read back what OK wrote with StoredRow and
// ActionRows.
class CustomKeyDlgTest : public KeyboardTest {
 protected:
  // Both overrides are in place before any dialog exists, so no test ever touches real raw input
  // or real file dialogs and message boxes.
  void SetUp() override {
    KeyboardTest::SetUp();
    in::SetRawInputOverride(&rawInput_);
    platform::SetDialogsOverride(&driver_.Dialogs());
    ConfigDB store;  // the keyboard window's file, with its default rows
    ASSERT_TRUE(store.Open(Utf8ToWide(UserFolder().c_str()), L"", kIdentify));
    // The returned id is the item data the macro list must show later, as "New Macro 3=<id>" in
    // English and under its stored Chinese name in Chinese.
    macroId_ = store.NewMacro(L"新建宏 3");
    // The connection is closed before the dialog opens the same file.
    store.db.Close();
  }
  // Undoes SetUp in reverse order: the dialog is destroyed while the overrides still stand, and a
  // blocker left by Blocker::kRuns is killed so its /bin/sleep 30 does not outlive the test.
  void TearDown() override {
    dialog_.reset();
    if (sleeper_) platform::TerminateProcess(sleeper_->pid());
    platform::SetDialogsOverride(nullptr);
    in::SetRawInputOverride(nullptr);
    KeyboardTest::TearDown();
  }
  // The dialog for Esc in layer 1; `blocker` says how its start ends.
  enum class Blocker { kFails, kRuns, kEnded };
  // Replaces any earlier dialog. The start callback records each path it is asked for in started_;
  // kFails starts nothing, kRuns starts /bin/sleep 30 and keeps it for TearDown, kEnded starts
  // /bin/true, which exits at once, so BlockerRunning later turns false.
  CustomKeyDlg& Open(Blocker blocker = Blocker::kFails) {
    dialog_ = std::make_unique<CustomKeyDlg>(CustomKeyDialogArgs{kEsc, kUserProfile, 1, 0, kIdentify});
    dialog_->SetBlockerStart(
        [this, blocker](const std::string& path) -> std::optional<platform::StartedProcess> {
          started_.push_back(path);
          if (blocker == Blocker::kFails) return std::nullopt;
          std::optional<platform::StartedProcess> child =
              platform::StartProgram({blocker == Blocker::kRuns ? "/bin/sleep" : "/bin/true", "30"});
          if (blocker == Blocker::kRuns) sleeper_ = child;
          return child;
        });
    EXPECT_TRUE(dialog_->Create(main_.GetSafeHwnd(), L"CustomKeyDlg", WS_POPUP | WS_VISIBLE, 0,
                                RECT{0, 0, 720, 360}));
    // Runs the message loop briefly so what Create queued is handled before the test looks at the
    // dialog.
    Driver::RunFor(1);
    return *dialog_;
  }
  // Visible ids among 37..53 in ascending order, so tests compare them with sorted lists; ids with
  // no control are skipped.
  static std::vector<int> Shown(CustomKeyDlg& d) {
    std::vector<int> ids;
    for (int id = 37; id <= 53; ++id)
      if (MControl* c = d.GetControl(id); c && c->IsVisible()) ids.push_back(id);
    return ids;
  }
  // Each item as "text=data", e.g. "Macro=3"; the combo under `id` must exist.
  static std::vector<std::wstring> Items(CustomKeyDlg& d, int id) {
    std::vector<std::wstring> items;
    auto* combo = d.GetControlAs<MComboBox>(id);
    for (int i = 0; i < combo->GetCount(); ++i)
      items.push_back(combo->GetItemText(i) + L"=" + std::to_wstring(combo->GetItemData(i)));
    return items;
  }
  static std::wstring EditText(CustomKeyDlg& d, int id) { return d.GetControlAs<MEdit>(id)->GetTitle(); }
  // Feeds one raw keyboard record, down or up, and lets the loop deliver it.
  void Key(int vk, bool up = false) {
    rawInput_.Inject({in::kKindKeyboard, 0, vk, up ? in::kKeyUpMessage : in::kKeyDownMessage});
    Driver::RunFor(1);
  }
  // Posted rather than sent, so the Windows key report arrives through the loop as a running
  // blocker's report would.
  void WinKey(CustomKeyDlg& d, WPARAM vk) {
    PostMessage(d.GetSafeHwnd(), WM_WIN_KEY, vk, 0);
    Driver::RunFor(1);
  }
  std::string StoredRow() {
    return QueryText(StorePath(),
                     "SELECT macrotype || ':' || macrovalue || ':' || macro2value || ':' || macro3value || "
                     "':' || macrodesc FROM t_key_data WHERE profile=4 AND keyvalue=41 AND fnlayer=1");
  }
  // All action rows as "desc|param|type" joined by commas; over no rows group_concat yields NULL,
  // which the tests see as "<null>".
  std::string ActionRows() {
    return QueryText(
        StorePath(),
        "SELECT group_concat(macro_desc || '|' || param || '|' || type, ',') FROM t_key_otherdata");
  }
  // The localized dialog text with this id, used to match the message box the dialog asked.
  static std::wstring Text(int id) {
    std::wstring text;
    GetLangText(&text, id, L"KB.DIALOG");
    return text;
  }

  // Records that Key injects; the dialog reads them through the raw input override.
  in::FakeRawInputService rawInput_;
  std::unique_ptr<CustomKeyDlg> dialog_;
  std::vector<std::string> started_;
  // Set only for Blocker::kRuns, so TearDown kills only a process still meant to run.
  std::optional<platform::StartedProcess> sleeper_;
  int macroId_ = 0;
};

TEST_F(CustomKeyDlgTest, EachTypeShowsItsControlsAndListsInBothLanguages) {
  // Opens with the default Blocker::kFails, so no blocker is running.
  CustomKeyDlg& d = Open();
  // As the user first sees it ($KELVANE_RENDER_DIR keeps the picture to look at).
  const char* wanted = std::getenv("KELVANE_RENDER_DIR");
  // The picture goes to KELVANE_RENDER_DIR when it is set and not empty, otherwise into the app
  // folder.
  const std::string picture =
      (wanted && *wanted ? std::string(wanted) + "/" : app_.path()) + "custom-key.png";
  EXPECT_TRUE(d.RenderToPng(picture));
  {
    // The empty key field is seen to wait for a key: its hint stands out from its face.
    const QImage shown(QString::fromStdString(picture));
    const RECT field = d.GetControl(38)->GetRect();
    // The face is sampled 4 pixels inside the top right corner; inside a 3 pixel inset, more than
    // 20 pixels whose lightness differs from it by over 40 count as a visible hint.
    const QColor face = shown.pixelColor(field.right - 4, field.top + 4);
    int hint = 0;
    for (int y = field.top + 3; y < field.bottom - 3; ++y)
      for (int x = field.left + 3; x < field.right - 3; ++x)
        hint += std::abs(shown.pixelColor(x, y).lightness() - face.lightness()) > 40;
    EXPECT_GT(hint, 20);
  }
  // The start is asked for exactly once, with halvorn beside the program, even though it fails.
  EXPECT_EQ(started_, std::vector<std::string>{app_.path() + "halvorn"});
  // Select takes a list position, not the stored type: position 1 is Key Sequence (13), 2 Macro, 3
  // Mouse, 5 Shortcut, 6 Run Program, 7 Open Web Page, 8 Type Text.
  EXPECT_EQ(Items(d, 36), (std::vector<std::wstring>{L"Key=2", L"Key Sequence=13", L"Macro=3", L"Mouse=5",
                                                     L"Multimedia=6", L"Shortcut=7", L"Run Program=8",
                                                     L"Open Web Page=9", L"Type Text=10"}));
  EXPECT_EQ(Shown(d), (std::vector<int>{38, 39, 40, 41, 42}));
  EXPECT_TRUE(d.GetControlAs<MEdit>(38)->GetCaptureMode());

  // List position paired with the controls it must show: a sequence shows its three key fields
  // 50..52, Run Program adds the browse button 53, Mouse shows only its list 37.
  const std::pair<int, std::vector<int>> shown[] = {
      {1, {48, 49, 50, 51, 52}}, {2, {37, 43, 44}}, {3, {37}}, {6, {38, 53}}, {7, {38}}, {8, {38}}};
  for (const auto& [index, ids] : shown) {
    ASSERT_TRUE(Driver::Select(d, 36, index));
    EXPECT_EQ(Shown(d), ids) << index;
    if (index == 6) {
      // The browse button is seen as one: a mark on its face, not a blank square.
      const std::string program = picture.substr(0, picture.size() - 4) + "-program.png";
      ASSERT_TRUE(d.RenderToPng(program));
      const QImage shown(QString::fromStdString(program));
      const RECT browse = d.GetControl(53)->GetRect();
      // Compares pixels with the colour 3 pixels inside the corner; more than 3 differing pixels
      // inside that inset count as a drawn mark.
      const QRgb face = shown.pixel(browse.left + 3, browse.top + 3);
      int mark = 0;
      for (int y = browse.top + 3; y < browse.bottom - 3; ++y)
        for (int x = browse.left + 3; x < browse.right - 3; ++x) mark += shown.pixel(x, y) != face;
      EXPECT_GT(mark, 3);
    }
  }
  // The loop ended on Type Text (position 8), whose field takes typed text instead of capturing
  // keys.
  EXPECT_FALSE(d.GetControlAs<MEdit>(38)->GetCaptureMode()) << "a text is typed";
  ASSERT_TRUE(Driver::Type(d, 38, L"héllo"));

  ASSERT_TRUE(Driver::Select(d, 36, 2));
  EXPECT_EQ(Items(d, 37), std::vector<std::wstring>{L"New Macro 3=" + std::to_wstring(macroId_)});
  // Play option 1 shows the repeat field 45, which starts at "1", together with 46; option 2 hides
  // both.
  ASSERT_TRUE(Driver::Select(d, 44, 1));
  EXPECT_EQ(Shown(d), (std::vector<int>{37, 43, 44, 45, 46}));
  EXPECT_EQ(EditText(d, 45), L"1");
  ASSERT_TRUE(Driver::Select(d, 44, 2));
  EXPECT_EQ(Shown(d), (std::vector<int>{37, 43, 44}));

  ASSERT_TRUE(Driver::Select(d, 36, 3));
  EXPECT_EQ(Items(d, 37),
            (std::vector<std::wstring>{L"Left Click=1", L"Middle Click=2", L"Right Click=3",
                                       L"Left + Right Click=4", L"Scroll Up=5", L"Scroll Down=6",
                                       L"Back (Button 4)=7", L"Forward (Button 5)=8"}));
  // Shortcut's list ends with Cut=8, and changing the type resets the selection to the first item.
  ASSERT_TRUE(Driver::Select(d, 36, 5));
  EXPECT_EQ(Items(d, 37).back(), L"Cut=8");
  EXPECT_EQ(d.GetControlAs<MComboBox>(37)->GetCurSel(), 0);
  // A type with no entry in the type list still shows its list 37, filled.
  d.SelectFunctionType(11);
  EXPECT_EQ(Shown(d), std::vector<int>{37});
  EXPECT_FALSE(Items(d, 37).empty());

  dialog_.reset();
  // The dialog is reopened so that its lists are built again in Chinese; 1033 is restored
  // afterwards for the other tests.
  g_languageId = 2052;
  CustomKeyDlg& zh = Open();
  EXPECT_EQ(Items(zh, 36).front(), L"按键=2");
  ASSERT_TRUE(Driver::Select(zh, 36, 4));
  EXPECT_EQ(Items(zh, 37).front(), L"播放/暂停=1");
  ASSERT_TRUE(Driver::Select(zh, 36, 2));
  EXPECT_EQ(Items(zh, 37).front(), L"新建宏 3=" + std::to_wstring(macroId_)) << "the Chinese name is kept";
  g_languageId = 1033;
}

TEST_F(CustomKeyDlgTest, RawRecordsAreCapturedOnlyWhileACaptureFieldHasTheFocus) {
  CustomKeyDlg& d = Open();
  Key('A');
  // Not focused, the record leaves the field empty.
  EXPECT_EQ(EditText(d, 38), L"") << "no field focused";
  ASSERT_TRUE(Driver::Focus(d, 38));
  Key(0xA2);  // Ctrl is no key of its own here
  EXPECT_EQ(EditText(d, 38), L"");
  Key('B');
  Key('B', true);
  // The key up does not clear what the key down wrote.
  EXPECT_EQ(EditText(d, 38), L"B");
  EXPECT_EQ(d.m_mainKey, 'B');
  // Tab, Enter and Esc neither leave the field nor end the dialog.
  for (int vk : {9, 13, 27}) {
    EXPECT_TRUE(Driver::KeyDownOn(d, 38, vk));
    Driver::KeyUpOn(d, 38, vk);
  }
  EXPECT_TRUE(d.m_captureActive);
  // With the blocker failed, the raw 0x5B record is captured like any other key.
  Key(0x5B);
  EXPECT_EQ(EditText(d, 38), L"Windows") << "without a running blocker the raw Windows key is a key";
  // Once editing is finished, capture stops and a later key leaves the text unchanged.
  EXPECT_TRUE(Driver::FinishEdit(d, 38));
  Key('C');
  EXPECT_EQ(EditText(d, 38), L"Windows");

  ASSERT_TRUE(Driver::Select(d, 36, 1));
  EXPECT_EQ(d.m_mainKey, 0) << "a type change forgets the captured key";
  // Each sequence field takes one key, and the middle field also accepts a modifier.
  ASSERT_TRUE(Driver::Focus(d, 50));
  Key('A');
  ASSERT_TRUE(Driver::Focus(d, 51));
  Key(0xA0);  // a sequence takes modifiers
  ASSERT_TRUE(Driver::Focus(d, 52));
  Key('C');
  EXPECT_EQ(EditText(d, 50) + L"|" + EditText(d, 51) + L"|" + EditText(d, 52), L"A|Shift|C");
  EXPECT_EQ(d.GetControl(50)->GetImage(), L"img_key_edit_check.png");
  ASSERT_TRUE(Driver::Click(d, 54));
  // OK (54) stores type 13 with one code per field; 4 is A, as in the row tests, and the
  // description joins the three texts.
  EXPECT_EQ(StoredRow(), "13:4:225:6:A + Shift + C");
  // After the OK that has already succeeded, ShowModal reports IDOK.
  EXPECT_EQ(d.ShowModal(), IDOK);
}

TEST_F(CustomKeyDlgTest, TheCaptureKeyMessageNamesKeysWithTheModifiersHeld) {
  CustomKeyDlg& d = Open();
  // Sends the capture message with wParam as the Windows key message kind (256 down, 257 up, 260
  // system down) and lParam pointing at a record holding only the virtual key.
  auto send = [&](WPARAM message, int vk) {
    CaptureKeyRecord record;
    record.virtualKey = static_cast<std::uint32_t>(vk);
    return SendMessage(d.GetSafeHwnd(), CustomKeyDlg::kMsgCaptureKey, message,
                       reinterpret_cast<LPARAM>(&record));
  };
  // Without a record the message does nothing and returns 0; with one it returns 1.
  EXPECT_EQ(SendMessage(d.GetSafeHwnd(), CustomKeyDlg::kMsgCaptureKey, 256, 0), 0);
  EXPECT_EQ(send(256, 162), 1);
  EXPECT_EQ(EditText(d, 38), L"Ctrl");
  send(256, 'X');
  EXPECT_EQ(EditText(d, 38), L"Ctrl + X");
  // The held Ctrl (162) is remembered as the modifier key while X becomes the text's key.
  EXPECT_EQ(d.m_modifierKey, 162);
  // Print Screen is named alone, without the Ctrl that is still held.
  send(256, 0x2C);
  EXPECT_EQ(EditText(d, 38), L"Print Screen");
  send(257, 162);
  send(260, 'X');
  // The up message for 162 drops Ctrl, so the system key down for X is named without it.
  EXPECT_EQ(EditText(d, 38), L"X") << "released modifiers are no longer held";
}

TEST_F(CustomKeyDlgTest, TheBlockersWindowsKeysReplaceTheRawOnes) {
  // Blocker::kRuns keeps /bin/sleep running, so the dialog takes the Windows keys from WM_WIN_KEY.
  CustomKeyDlg& d = Open(Blocker::kRuns);
  ASSERT_TRUE(d.BlockerRunning());
  WinKey(d, 0x5B);
  // Without a focused capture field the report is ignored.
  EXPECT_EQ(d.m_modifierKey, 0) << "no capture field focused";
  ASSERT_TRUE(Driver::Focus(d, 38));
  Key(0x5B);
  EXPECT_EQ(EditText(d, 38), L"") << "the raw record of a blocked key is dropped";
  WinKey(d, 0x41);
  EXPECT_EQ(d.m_modifierKey, 0) << "only Windows keys are taken";
  WinKey(d, 0x5B);
  EXPECT_EQ(EditText(d, 38), L"Windows");
  Key('E');
  // The second report of 0x5B is the key's release; E is then the key and Windows its modifier.
  WinKey(d, 0x5B);  // the release
  // The Windows key is the modifier of E: the Win box shows it, and box, mask and text agree.
  EXPECT_EQ(EditText(d, 38), L"E");
  EXPECT_TRUE(d.GetControlAs<CCheckButton>(41)->GetCheck());
  ASSERT_TRUE(Driver::Click(d, 54));
  // Mask 8 is the Win box alone (Ctrl 1, Shift 2, Alt 4, Win 8 in the row tests); E is stored as
  // 8.
  EXPECT_EQ(StoredRow(), "2:8:8:0:Win + E");

  // Position 7 is Open Web Page, whose field holds typed text that a Windows key report must not
  // change.
  ASSERT_TRUE(Driver::Select(d, 36, 7));  // web address: its text is typed, not captured
  ASSERT_TRUE(Driver::Focus(d, 38));
  ASSERT_TRUE(Driver::Type(d, 38, L"example.org"));
  WinKey(d, 0x5C);
  EXPECT_EQ(EditText(d, 38), L"example.org");

  dialog_.reset();
  CustomKeyDlg& ended = Open(Blocker::kEnded);
  // /bin/true exits at once; the test waits up to 30000 for the dialog to see that.
  ASSERT_TRUE(Driver::RunUntil([&] { return !ended.BlockerRunning(); }, 30000));
  ASSERT_TRUE(Driver::Focus(ended, 38));
  Key(0x5C);
  EXPECT_EQ(EditText(ended, 38), L"RWindows") << "an ended blocker no longer reports it";
}

TEST_F(CustomKeyDlgTest, TheStoredMaskIsTheTickedBoxesWhateverTheCaptureDid) {
  CustomKeyDlg& d = Open(Blocker::kRuns);
  ASSERT_TRUE(Driver::Focus(d, 38));
  // Two reports of 0x5B around F5 mean press and release, as in the previous test.
  WinKey(d, 0x5B);  // Super, then F5
  Key(0x74);
  Key(0x74, true);
  EXPECT_TRUE(d.GetControlAs<CCheckButton>(41)->GetCheck()) << "the captured Super is seen as the Win box";
  ASSERT_TRUE(Driver::Click(d, 39));
  ASSERT_TRUE(Driver::Click(d, 40));
  ASSERT_TRUE(Driver::Click(d, 54));
  // 39 and 40 add Shift and Ctrl to the ticked Win box: 2 + 1 + 8 = 11, and the text lists the
  // ticked boxes before the key.
  EXPECT_EQ(StoredRow(), "2:62:11:0:Shift+ Ctrl+ Win + F5");
  // Unticked, the Windows key is in neither the mask nor the text.
  ASSERT_TRUE(Driver::Click(d, 41));
  ASSERT_TRUE(Driver::Click(d, 54));
  // Without Win the mask drops to 3, and "Win" leaves the text.
  EXPECT_EQ(StoredRow(), "2:62:3:0:Shift+ Ctrl + F5");
}

TEST_F(CustomKeyDlgTest, OkStoresWhatTheDialogShowsAndNothingWhenThereIsNothing) {
  CustomKeyDlg& d = Open();
  // Seeds an existing assignment for the key so that the OKs below show whether they replaced it.
  ASSERT_TRUE(
      Exec(StorePath(),
           "INSERT INTO t_key_data(profile,keyvalue,fnlayer,layoutkeyvalue,layoutkeydesc,"
           "macrotype,macrovalue,macro2value,macro3value,macrodesc) VALUES (4,41,1,0,'',2,5,0,0,'B')"));
  // With nothing captured, OK keeps the dialog open and writes no row.
  ASSERT_TRUE(Driver::Click(d, 54));  // no key captured
  EXPECT_EQ(StoredRow(), "2:5:0:0:B") << "the old assignment stays";
  ASSERT_TRUE(Driver::Select(d, 36, 8));
  ASSERT_TRUE(Driver::Click(d, 54));  // an empty text
  // An empty Type Text writes no action row either.
  EXPECT_EQ(ActionRows(), "<null>");

  // A Windows key alone.
  ASSERT_TRUE(Driver::Select(d, 36, 0));
  ASSERT_TRUE(Driver::Focus(d, 38));
  WinKey(d, 0x5C);
  ASSERT_TRUE(Driver::Click(d, 41));
  ASSERT_TRUE(Driver::Click(d, 54));
  // A Windows key alone stores 231 for 0x5C, as in the row tests, and the ticked Win box gives
  // mask 8.
  EXPECT_EQ(StoredRow(), "2:231:8:0:Win + RWindows");

  // A program: a path that does not exist is kept but not shown; OK then has no name to store.
  ASSERT_TRUE(Driver::Select(d, 36, 6));
  // The fake file dialog answers the next browse click with this path.
  driver_.AnswerNextFileDialog({L"/nonexistent/tool"});
  ASSERT_TRUE(Driver::Click(d, 53));
  EXPECT_EQ(EditText(d, 38), L"");
  EXPECT_EQ(d.m_programPath, L"/nonexistent/tool");
  driver_.AnswerNextFileDialog({L"/bin/sh"});
  ASSERT_TRUE(Driver::Click(d, 53));
  // An existing path is shown by its last part only.
  EXPECT_EQ(EditText(d, 38), L"sh");
  ASSERT_TRUE(Driver::Select(d, 36, 7));
  EXPECT_EQ(d.m_programPath, L"") << "a type change forgets the path";
  ASSERT_TRUE(Driver::Select(d, 36, 6));
  driver_.AnswerNextFileDialog({L"/bin/sh"});
  ASSERT_TRUE(Driver::Click(d, 53));
  ASSERT_TRUE(Driver::Click(d, 54));
  // The program becomes an action row, and the key row's value is that row's macro_value.
  EXPECT_EQ(ActionRows(), "sh|/bin/sh|8");
  const std::string id = QueryText(StorePath(), "SELECT macro_value FROM t_key_otherdata");
  EXPECT_EQ(StoredRow(), "8:" + id + ":0:0:sh");

  ASSERT_TRUE(Driver::Select(d, 36, 2));
  ASSERT_TRUE(Driver::Select(d, 44, 1));
  ASSERT_TRUE(Driver::Type(d, 45, L"300"));
  ASSERT_TRUE(Driver::Click(d, 54));
  // The repeat count 300 is stored as 255, the play option 1 as value2, and the macro is stored
  // under its English name.
  EXPECT_EQ(StoredRow(), "3:" + std::to_string(macroId_) + ":1:255:New Macro 3");
  EXPECT_EQ(d.ShowModal(), IDOK);
}

TEST_F(CustomKeyDlgTest, AStoreFailureIsReportedAndTheDialogStaysOpenWhileCloseStoresNothing) {
  CustomKeyDlg& d = Open();
  // The trigger makes every insert into t_key_data fail, so OK's write is refused.
  ASSERT_TRUE(Exec(StorePath(),
                   "CREATE TRIGGER refuse BEFORE INSERT ON t_key_data BEGIN SELECT RAISE(ABORT,'no'); END"));
  // Position 3 is Mouse, whose first item, Left Click, gives OK something to store.
  ASSERT_TRUE(Driver::Select(d, 36, 3));
  ASSERT_TRUE(Driver::Click(d, 54));
  // Message 164 is asked exactly once.
  EXPECT_EQ(driver_.Dialogs().asked, std::vector<std::wstring>{Text(164)});
  EXPECT_TRUE(Logged("custom key: storing the key's assignment failed"));
  EXPECT_EQ(StoredRow(), "<none>");
  ASSERT_TRUE(Exec(StorePath(), "DROP TRIGGER refuse"));
  // When ShowModal runs, the dialog's Close is clicked, and ShowModal returns IDCANCEL.
  driver_.AnswerNextModal([](MDialog& dialog) { EXPECT_TRUE(Driver::Click(dialog, CustomKeyDlg::IdClose)); });
  EXPECT_EQ(d.ShowModal(), IDCANCEL);
  EXPECT_EQ(StoredRow(), "<none>") << "Close stores nothing";

  // A write lock held by another connection for less than the busy timeout only delays OK.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(StorePath().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once on this second connection; the thread commits it
  // after 300 ms, while OK is still waiting.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  ASSERT_TRUE(Driver::Click(d, 54));
  // The join comes after the click, so the commit happens while OK is waiting.
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(StoredRow(), "5:1:0:0:Left Click");
  // The delayed write raised no second message box.
  EXPECT_EQ(driver_.Dialogs().asked.size(), 1u) << "no second failure";

  // A store that cannot be opened: the lists stay empty and OK says so.
  dialog_.reset();
  // With the db folder removed, the reopened dialog has no store to read its lists from.
  std::filesystem::remove_all(UserFolder() + "db");
  CustomKeyDlg& broken = Open();
  ASSERT_TRUE(Driver::Select(broken, 36, 2));
  EXPECT_TRUE(Items(broken, 37).empty());
  ASSERT_TRUE(Driver::Select(broken, 36, 8));
  ASSERT_TRUE(Driver::Type(broken, 38, L"hello"));
  ASSERT_TRUE(Driver::Click(broken, 54));
  EXPECT_EQ(driver_.Dialogs().asked.back(), Text(164));
  EXPECT_TRUE(Logged("could not be opened"));
}

}  // namespace
}  // namespace kb_test
