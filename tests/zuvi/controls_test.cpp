// Controls: the factory, first-id lookup, notification codes, values set from code, input to
// disabled or hidden controls, and containers.
#include <gtest/gtest.h>

#include <QWidget>
#include <thread>

#include "tests/zuvi/recording_dialog.h"
#include "zuvi/buttons.h"
#include "zuvi/combo.h"
#include "zuvi/control_factory.h"
#include "zuvi/edit.h"
#include "zuvi/list_box.h"
#include "zuvi/range_controls.h"
#include "zuvi/static_controls.h"
#include "zuvi/tab.h"
#include "zuvi/testing/driver.h"
#include "zuvi/views.h"

using zuvi_testing::Driver;

namespace {

// A 100 by 30 box at (10, 10), used where controls are made straight through CreateControl and may
// overlap without harm.
const RECT kBox{10, 10, 110, 40};

class ControlsTest : public ::testing::Test {
 protected:
  // SetUp runs before each test on a new fixture, and ASSERT_TRUE stops the test before its body
  // if the popup cannot be created.
  void SetUp() override { ASSERT_TRUE(window.CreatePopup()); }

  // Each control gets a place of its own in a grid of three by three, so that none covers another.
  template <typename T>
  T* Make(const wchar_t* className, int id, MControl* container = nullptr) {
    // The cell counts 0 to 8 and then wraps, so a tenth control made through Make shares cell 0
    // with the first.
    const int cell = made_++ % 9;
    // Columns step 98 and rows step 65 for a 95 by 60 box. For example, cell 4 is column 1, row 1,
    // giving {103, 70, 198, 130}.
    const RECT box{5 + cell % 3 * 98, 5 + cell / 3 * 65, 100 + cell % 3 * 98, 65 + cell / 3 * 65};
    // The dynamic_cast gives null both when nothing is created and when the name makes a control
    // of another type, so one check catches both.
    auto* control = dynamic_cast<T*>(window.CreateControl(className, id, box, nullptr, 1, 1, container));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_NE(control, nullptr) << "class " << id;
    return control;
  }

  // Members are built in the order they are declared, so driver is constructed before window and
  // destroyed after it.
  Driver driver;
  RecordingDialog window;
  // gtest makes a new fixture for every test, so each test's first Make uses cell 0.
  int made_ = 0;
};

}  // namespace

// Every known name is made at the same id 900 and box, and must report back the same class name.
TEST_F(ControlsTest, EveryClassNameMakesItsControlAndUnknownNamesMakeNone) {
  for (const std::wstring& name : KnownControlClasses()) {
    MControl* control = window.CreateControl(name.c_str(), 900, kBox);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ClassName(), name);
  }
  EXPECT_EQ(window.CreateControl(L"NoSuchControl", 901, kBox), nullptr);
  EXPECT_EQ(window.CreateControl(nullptr, 902, kBox), nullptr);
  // A failed creation leaves nothing registered under its id.
  EXPECT_EQ(window.GetControl(901), nullptr);
}

// Ids need not be unique; lookup returns the earliest control made with that id.
TEST_F(ControlsTest, GetControlReturnsTheFirstControlCreatedWithAnId) {
  MControl* first = window.CreateControl(L"MText", 53, kBox, L"ver: 1.0.0.0");
  MControl* second = window.CreateControl(L"MText", 53, kBox, L"notice");
  ASSERT_NE(first, second);
  EXPECT_EQ(window.GetControl(53), first);
  EXPECT_EQ(window.GetControl(54), nullptr);
}

// The handler reads the check while the click is being reported, which proves the check changed
// before the notification was sent.
TEST_F(ControlsTest, ButtonsReportClicksAfterTheirCheckChanged) {
  auto* button = Make<CImageButton>(L"CImageButton", 1);
  auto* check = Make<CCheckButton>(L"CCheckButton", 2);
  bool checkedWhenNotified = false;
  // onMessage runs once for each notification, and its third argument is not used here.
  window.onMessage = [&](RecordingDialog&, int id, int) {
    if (id == 2) checkedWhenNotified = check->GetCheck();
  };
  EXPECT_TRUE(Driver::Click(window, 1));
  EXPECT_TRUE(Driver::RightClick(window, 1));
  EXPECT_TRUE(Driver::Click(window, 2));
  EXPECT_TRUE(checkedWhenNotified);
  EXPECT_EQ(window.notifications,
            (std::vector<Notification>{{1, NOTIFY_CLICK, 0}, {1, NOTIFY_RCLICK, 0}, {2, NOTIFY_CLICK, 0}}));
  (void)button;
}

TEST_F(ControlsTest, RadioButtonsOfAGroupExcludeEachOther) {
  auto* a = Make<CRadioButton>(L"CRadioButton", 1);
  auto* b = Make<CRadioButton>(L"CRadioButton", 2);
  auto* other = Make<CColorButton>(L"CColorButton", 3);
  a->SetGroupName(L"sleep");
  b->SetGroupName(L"sleep");
  other->SetGroupName(L"colours");
  // The colour button is in another group, so checking it must not interact with the radio group
  // named "sleep".
  other->SetCheck(true);
  a->SetCheck(true);
  EXPECT_TRUE(Driver::Click(window, 2));
  EXPECT_FALSE(a->GetCheck());
  EXPECT_TRUE(b->GetCheck());
  EXPECT_TRUE(other->GetCheck()) << "another group is not touched";
  // Clicking an already checked radio does not uncheck it.
  EXPECT_TRUE(Driver::Click(window, 2));
  EXPECT_TRUE(b->GetCheck()) << "a second click keeps a radio checked";
  // Checking from code also clears the rest of the group.
  a->SetCheck(true);
  EXPECT_FALSE(b->GetCheck());
}

TEST_F(ControlsTest, ValuesSetFromCodeNeverNotify) {
  Make<CCheckButton>(L"CCheckButton", 1)->SetCheck(true);
  auto* combo = Make<MComboBox>(L"MComboBox", 2);
  combo->AddString(L"1", 1);
  combo->AddString(L"2", 2);
  // Data 2 belongs to the second item, so the selection becomes index 1, as checked below.
  EXPECT_TRUE(combo->SetCurData(2));
  auto* list = Make<QelListBox>(L"QelListBox", 3);
  list->AddString(L"a", 10);
  list->SetCurSel(0);
  list->ModifyItemString(0, L"b");
  Make<MEdit>(L"MEdit", 4)->SetTitle(L"12");
  Make<MSlider>(L"MSlider", 5)->SetPos(40);
  Make<CirclePalette>(L"CirclePalette", 6)->SetSelectColor(0xFF112233);
  auto* tab = Make<MTabCtrl>(L"MTabCtrl", 7);
  tab->InsertItem(1, L"one", L"", nullptr);
  // The setter runs on a joined worker thread; RunFor then gives any queued report time to arrive
  // before the list of notifications is checked.
  std::thread([tab] { tab->SetSelectItem(0); }).join();  // from a worker: no report
  Driver::RunFor(20);
  EXPECT_TRUE(window.notifications.empty());
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(tab->GetSelectItem(), 0);
}

TEST_F(ControlsTest, SelectingATabOnTheUiThreadReportsOnceAndShowsOnlyItsLayout) {
  auto* first = Make<MTabLayout>(L"MTabLayout", 51);
  auto* second = Make<MTabLayout>(L"MTabLayout", 52);
  auto* tab = Make<MTabCtrl>(L"MTabCtrl", 50);
  // The first argument is the item id, which GetItemID(1) returns as 3; the last is the layout
  // shown when that tab is selected.
  tab->InsertItem(1, L"keys", L"icon\\tab_customkey.png", first);
  tab->InsertItem(3, L"light", L"icon\\tab_light.png", second);
  EXPECT_TRUE(tab->SetSelectItem(1));
  EXPECT_EQ(window.notifications, (std::vector<Notification>{{50, NOTIFY_SELCHANGE, 1}}));
  EXPECT_FALSE(first->IsVisible());
  EXPECT_TRUE(second->IsVisible());
  EXPECT_EQ(tab->GetItemID(1), 3);
  // Index 2 is past the two tabs, so the id comes back as -1.
  EXPECT_EQ(tab->GetItemID(2), -1);
  EXPECT_FALSE(tab->SetSelectItem(5)) << "an index out of range changes nothing";
  EXPECT_EQ(tab->GetSelectItem(), 1);
  // A selection made through the driver is the second report, so the total becomes 2.
  EXPECT_TRUE(Driver::Select(window, 50, 0));
  EXPECT_TRUE(first->IsVisible());
  EXPECT_EQ(window.notifications.size(), 2u);
}

TEST_F(ControlsTest, ListsReportSelectionClickRightClickAndTheEndOfRenaming) {
  auto* list = Make<QelListBox>(L"QelListBox", 66);
  list->AddString(L"Profile 1", 11);
  list->AddString(L"Profile 2", 12);
  // The first selection of row 1 reports a selection change and then a click. Repeating it on the
  // selected row reports only the click.
  EXPECT_TRUE(Driver::Select(window, 66, 1));
  EXPECT_TRUE(Driver::Select(window, 66, 1));
  EXPECT_EQ(
      window.notifications,
      (std::vector<Notification>{{66, NOTIFY_SELCHANGE, 1}, {66, NOTIFY_CLICK, 1}, {66, NOTIFY_CLICK, 1}}));
  window.notifications.clear();
  // A right click on row 0, which is not selected, reports the selection change first and then the
  // right click.
  EXPECT_TRUE(list->UserClickRow(0, true));  // another row: its selection is reported first
  EXPECT_EQ(window.notifications,
            (std::vector<Notification>{{66, NOTIFY_SELCHANGE, 0}, {66, NOTIFY_RCLICK, 0}}));
  EXPECT_EQ(list->GetCurData(), 11);
  window.notifications.clear();
  EXPECT_TRUE(list->UserClickRow(0, true));  // the selected row
  EXPECT_EQ(window.notifications, (std::vector<Notification>{{66, NOTIFY_RCLICK, 0}}));

  window.notifications.clear();
  // The editor opens on the selected row, which is row 0 after the right click.
  ASSERT_TRUE(list->ShowEdit());
  EXPECT_TRUE(Driver::FinishEdit(window, 66, L"Work"));
  EXPECT_EQ(list->GetItemText(0), L"Work");
  EXPECT_EQ(window.notifications, (std::vector<Notification>{{66, NOTIFY_EDIT_END, 0}}));
  ASSERT_TRUE(list->ShowEdit());
  EXPECT_TRUE(Driver::FinishEdit(window, 66, L"   "));
  // Only the stored text is checked here, not the notifications.
  EXPECT_EQ(list->GetItemText(0), L"") << "a blank name is handed on as empty, for the owner to refuse";
  // The previous FinishEdit closed the editor, so the driver returns false.
  EXPECT_FALSE(Driver::FinishEdit(window, 66, L"late")) << "no editor open";

  // -1 clears the selection, leaving no row for ShowEdit.
  list->SetCurSel(-1);
  EXPECT_FALSE(list->ShowEdit()) << "nothing selected to rename";
}

TEST_F(ControlsTest, AnEditReportsTheFocusAndACaptureFieldTakesNoTyping) {
  auto* edit = Make<MEdit>(L"MEdit", 240);
  EXPECT_TRUE(Driver::Focus(window, 240));
  edit->SetCaptureMode(true);
  // In capture mode the driver's typing is refused, but text set from code below is kept.
  EXPECT_FALSE(Driver::Type(window, 240, L"abc"));
  edit->SetTitle(L"Ctrl");  // code sets the text
  EXPECT_EQ(edit->GetTitle(), L"Ctrl");
  // Finishing still reports the end of editing while in capture mode.
  EXPECT_TRUE(Driver::FinishEdit(window, 240));
  EXPECT_EQ(window.notifications,
            (std::vector<Notification>{{240, NOTIFY_FOCUS, 0}, {240, NOTIFY_EDIT_END, 0}}));
  edit->SetEnabled(false);
  // A disabled edit refuses focus.
  EXPECT_FALSE(Driver::Focus(window, 240));
}

TEST_F(ControlsTest, ACaptureFieldTakesTabEnterAndEscAndSwitchesBackToText) {
  auto* edit = Make<MEdit>(L"MEdit", 241);
  edit->SetCaptureMode(true);
  // One turn of the event loop runs before the widget's attribute is read.
  Driver::RunFor(1);
  QWidget* widget = edit->GetWidget();
  ASSERT_NE(widget, nullptr);
  // Capture mode turns input methods off for the widget.
  EXPECT_FALSE(widget->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(Driver::Focus(window, 241));
  window.notifications.clear();
  // Windows virtual-key codes 9, 13 and 27 are Tab, Enter and Esc. Each key is accepted, yet none
  // of them produces a report.
  for (int vk : {9, 13, 27}) {
    EXPECT_TRUE(Driver::KeyDownOn(window, 241, vk));
    Driver::KeyUpOn(window, 241, vk);
  }
  EXPECT_TRUE(window.notifications.empty()) << "Enter does not finish a capture field";

  edit->SetCaptureMode(false);
  Driver::RunFor(1);
  EXPECT_TRUE(widget->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(Driver::Type(window, 241, L"abc"));
  EXPECT_EQ(edit->GetTitle(), L"abc");
  window.notifications.clear();
  // Back in text mode, Enter finishes the field and reports it.
  EXPECT_TRUE(Driver::KeyDownOn(window, 241, 13));
  EXPECT_EQ(window.notifications, (std::vector<Notification>{{241, NOTIFY_EDIT_END, 0}}))
      << "a text field finishes";
}

TEST_F(ControlsTest, RecordListSwapsRowsAndTheSelectionFollows) {
  auto* list = Make<CRecordList>(L"CRecordList", 262);
  list->AddString(L"A down", 1);
  list->AddString(L"delay", 2);
  list->AddString(L"A up", 3);
  list->SetCurSel(0);
  // The selection was on row 0, so it moves to row 1 together with the item whose data is 1.
  EXPECT_TRUE(list->SwapItem(0, 1));
  EXPECT_EQ(list->GetItemText(0), L"delay");
  EXPECT_EQ(list->GetItemData(1), 1);
  EXPECT_EQ(list->GetCurSel(), 1);
  // With three rows, index 3 is out of range, so the swap fails and row 2 is unchanged.
  EXPECT_FALSE(list->SwapItem(2, 3));
  EXPECT_EQ(list->GetItemText(2), L"A up");
}

TEST_F(ControlsTest, EditsFilterTheUsersTypingAndCountTheLimitInUtf16Units) {
  auto* edit = Make<MEdit>(L"MEdit", 84);
  edit->SetInputMode(MEdit::DigitsOnly);
  edit->SetLimitText(3);
  // "2a5x59" is filtered to 2, 5, 5, 9, and the limit of 3 keeps "255". The whole typing produces
  // one change report, after the focus report.
  EXPECT_TRUE(Driver::Type(window, 84, L"2a5x59"));
  EXPECT_EQ(edit->GetTitle(), L"255");
  EXPECT_EQ(window.notifications,
            (std::vector<Notification>{{84, NOTIFY_FOCUS, 0}, {84, NOTIFY_EDIT_CHANGED, 0}}));
  // Typing text equal to the current text returns false.
  EXPECT_FALSE(Driver::Type(window, 84, L"255")) << "no change, no report";
  EXPECT_TRUE(Driver::FinishEdit(window, 84));
  EXPECT_EQ(window.notifications.back(), (Notification{84, NOTIFY_EDIT_END, 0}));

  auto* text = Make<MEdit>(L"MEdit", 339);
  text->SetLimitText(3);
  // "a", the emoji and "b" take 1 + 2 + 1 = 4 UTF-16 units, so a limit of 3 drops "b".
  Driver::Type(window, 339, L"a\U0001F600b");  // the emoji takes two units
  EXPECT_EQ(text->GetTitle(), L"a\U0001F600");
  EXPECT_EQ(Utf16Length(text->GetTitle()), 3);
}

TEST_F(ControlsTest, CombosSlidersAndPalettesReportTheUsersChoice) {
  auto* combo = Make<MComboBox>(L"MComboBox", 270);
  for (int i = 1; i <= 5; ++i) combo->AddString(std::to_wstring(i), i);
  // Items 1 to 5 carry data equal to their text, so index 3 holds data 4.
  EXPECT_TRUE(Driver::Select(window, 270, 3));
  EXPECT_EQ(combo->GetCurData(), 4);
  // Index 9 is past the five items, so the selection stays at 3.
  EXPECT_FALSE(Driver::Select(window, 270, 9));
  EXPECT_EQ(combo->GetCurSel(), 3);
  EXPECT_FALSE(combo->SetCurData(99));

  auto* slider = Make<MSlider>(L"MSlider", 107);
  slider->SetRange(0, 10);
  // 14 is clamped to the range's top, 10, which is also the value reported.
  EXPECT_TRUE(Driver::Select(window, 107, 14));
  EXPECT_EQ(slider->GetPos(), 10);
  // A minimum above the maximum is refused.
  EXPECT_FALSE(slider->SetRange(5, 1));

  // Made at the origin outside the grid. The expected notifications below show the driver's click
  // choosing white.
  auto* palette =
      static_cast<CirclePalette*>(window.CreateControl(L"CirclePalette", 80, RECT{0, 0, 100, 100}));
  EXPECT_TRUE(Driver::Click(window, 80));
  EXPECT_EQ(window.notifications,
            (std::vector<Notification>{
                {270, NOTIFY_CLICK, 3}, {107, NOTIFY_CLICK, 10}, {80, NOTIFY_PALETTE_COLOR, 0xFFFFFF}}));
  // The notification carries 0xFFFFFF, while GetSelectColor also returns 0xFF in the top byte.
  EXPECT_EQ(palette->GetSelectColor(), 0xFFFFFFFFu) << "the centre of the wheel is white";
}

TEST_F(ControlsTest, AreasNeverReport) {
  // A control made through CreateArea still accepts the click but reports nothing.
  window.CreateArea(L"CImageButton", 32, kBox);
  EXPECT_TRUE(Driver::Click(window, 32));
  EXPECT_TRUE(window.notifications.empty());
}

TEST_F(ControlsTest, HiddenOrDisabledControlsTakeNoInput) {
  auto* button = Make<MButton>(L"MButton", 1);
  auto* edit = Make<MEdit>(L"MEdit", 2);
  auto* combo = Make<MComboBox>(L"MComboBox", 3);
  combo->AddString(L"x", 1);
  button->SetEnabled(false);
  edit->SetVisible(false);
  combo->SetEnabled(false);
  // The driver returns false for each refused input, and the hidden edit keeps its empty text.
  EXPECT_FALSE(Driver::Click(window, 1));
  EXPECT_FALSE(Driver::Type(window, 2, L"x"));
  EXPECT_FALSE(Driver::Select(window, 3, 0));
  EXPECT_TRUE(window.notifications.empty());
  EXPECT_EQ(edit->GetTitle(), L"");
}

TEST_F(ControlsTest, AContainerSwitchedOffAndOnGivesEachControlBackItsOwnState) {
  auto* page = Make<MTabLayout>(L"MTabLayout", 58);
  auto* on = Make<MButton>(L"MButton", 1, page);
  auto* off = Make<MButton>(L"MButton", 2, page);
  auto* hidden = Make<MButton>(L"MButton", 3, page);
  off->SetEnabled(false);
  hidden->SetVisible(false);

  // Disabling the container disables every child in effect while it is off. Turning it back on
  // gives each child its own setting again, so the one disabled on its own stays off.
  page->SetEnabledEx(false);
  EXPECT_FALSE(on->IsEffectivelyEnabled());
  EXPECT_FALSE(Driver::Click(window, 1));
  page->SetEnabledEx(true);
  EXPECT_TRUE(on->IsEffectivelyEnabled());
  EXPECT_FALSE(off->IsEffectivelyEnabled());

  // Visibility works the same way: the button hidden on its own stays hidden after the container
  // is shown again.
  page->SetVisible(false);
  EXPECT_FALSE(on->IsEffectivelyVisible());
  page->SetVisible(true);
  EXPECT_TRUE(on->IsEffectivelyVisible());
  EXPECT_FALSE(hidden->IsEffectivelyVisible());
  EXPECT_TRUE(Driver::Click(window, 1));
}

TEST_F(ControlsTest, ButtonStatesAreKeptAndClamped) {
  auto* download = Make<DownloadButton>(L"DownloadButton", 35);
  // Progress is clamped to 0 to 100: 150 gives 100, -3 gives 0, and 101 on the progress bar gives
  // 100.
  download->SetDownloadProcess(150);
  EXPECT_EQ(download->GetDownloadProcess(), 100);
  download->SetDownloadProcess(-3);
  EXPECT_EQ(download->GetDownloadProcess(), 0);
  auto* progress = Make<MProgress>(L"MProgress", 34);
  progress->SetProgress(101);
  EXPECT_EQ(progress->GetProgress(), 100);
  auto* upgrade = Make<UpgradeButton>(L"UpgradeButton", 37);
  upgrade->SetUpgradeStatus(1);
  EXPECT_EQ(upgrade->GetUpgradeStatus(), 1);
  auto* slot = Make<CDeviceCtrl>(L"CDeviceCtrl", 44);
  slot->SetDeviceStatus(1);
  EXPECT_EQ(slot->GetDeviceStatus(), 1);
  // Clicking the device slot reports a plain click with value 0.
  EXPECT_TRUE(Driver::Click(window, 44));
  EXPECT_EQ(window.notifications, (std::vector<Notification>{{44, NOTIFY_CLICK, 0}}));
}
