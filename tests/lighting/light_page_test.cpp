// The lighting page: what each mode of the list shows on both keyboard variants, and what every
// control stores and queues, down to the record the simulated keyboard receives.
#include <QImage>
#include <cmath>
#include <set>

#include "keyboard/KeyboardText.h"
#include "keyboard/LightPageIds.h"
#include "keyboard_fixture.h"
#include "zuvi/buttons.h"
#include "zuvi/edit.h"
#include "zuvi/list_box.h"
#include "zuvi/range_controls.h"
#include "zuvi/tab.h"
#include "zuvi/views.h"

namespace kb_test {
namespace {

using Ids = std::set<int>;

// Builds the inclusive set of ids from first to last, so Range(106, 109) is {106, 107, 108, 109};
// a first above last gives an empty set.
Ids Range(int first, int last) {
  Ids out;
  for (int id = first; id <= last; ++id) out.insert(id);
  return out;
}
// Unions the given sets; an id named in more than one part appears once, so overlapping groups can
// be joined freely.
Ids Join(std::initializer_list<Ids> parts) {
  Ids out;
  for (const Ids& p : parts) out.insert(p.begin(), p.end());
  return out;
}

// The colour controls: palette, R/G/B labels and edits, the 16 preset buttons.
const Ids kColorControls = Join({Range(80, 86), Range(90, 105)});

// Helpers that drive the lighting page as the user would and read back what profile 1 of the store
// holds, so each test can compare the controls, the queued tasks and the stored rows.
class LightPageTest : public KeyboardTest {
 protected:
  // The lambda sets m_isRgb on the window being opened; the tests expect a 20-row mode list for
  // true and an 18-row list for false.
  KeyboardDlg& Page(bool rgb = true) {
    KeyboardDlg& dlg = OpenIdleWindow([rgb](KeyboardDlg& d) { d.m_isRgb = rgb ? 1 : 0; });
    return dlg;
  }
  // Control 77 is the mode list; each row's item data is the mode it selects.
  static QelListBox* List(KeyboardDlg& dlg) { return dlg.GetControlAs<QelListBox>(77); }
  // The user picks row `row` of the mode list.
  static void PickRow(KeyboardDlg& dlg, int row) {
    // The selection is set first and the change notification sent after, the same order as a real
    // click, so the handler reads the new row.
    ASSERT_TRUE(List(dlg)->SetCurSel(row));
    EXPECT_EQ(dlg.OnMessage(77, NOTIFY_SELCHANGE, 0, 0), 1);
  }
  // Only ids 80 to 118 are scanned, so the result says nothing about controls outside that range;
  // tests compare it with an exact set, so an extra visible control fails them.
  static Ids Shown(KeyboardDlg& dlg) {
    Ids out;
    for (int id = 80; id <= 118; ++id)
      if (dlg.GetControl(id)->IsVisible()) out.insert(id);
    return out;
  }
  // True when every id has the wanted state; an empty set gives true.
  static bool AllEnabled(KeyboardDlg& dlg, const Ids& ids, bool enabled) {
    for (int id : ids)
      if (dlg.GetControl(id)->IsEnabled() != enabled) return false;
    return true;
  }
  static bool IsChecked(KeyboardDlg& dlg, int id) { return dlg.GetControlAs<CCheckButton>(id)->GetCheck(); }
  // Writes the 8-byte block of `mode` for profile 1; a failed write stops only this helper, the
  // caller goes on.
  static void StoreMode(KeyboardDlg& dlg, int mode, std::array<uint8_t, 8> block) {
    ASSERT_TRUE(dlg.m_configDB.UpdateLightData(1, mode, block.data()));
  }
  // Colortype and bytes 2 to 7 joined by commas. The tests show the layout: bytes 2-4 are red,
  // green and blue, byte 5 the direction, bytes 6 and 7 the sliders 107 and 109.
  std::string Row(int mode) {
    return QueryText(StorePath(),
                     "SELECT colortype||','||byte2||','||byte3||','||byte4||','||byte5||','||byte6||','||"
                     "byte7 FROM t_light_data WHERE profile=1 AND mode=" +
                         std::to_string(mode));
  }
  std::string Field(int mode, const char* field) {
    return QueryText(StorePath(), std::string("SELECT ") + field +
                                      " FROM t_light_data WHERE profile=1 AND mode=" + std::to_string(mode));
  }
  // Every profile-1 row including its sel flag in one string, so a before and after comparison
  // proves that nothing at all was stored.
  std::string AllRows() {
    return QueryText(StorePath(),
                     "SELECT group_concat(mode||':'||colortype||byte2||byte3||byte4||byte5||byte6||"
                     "byte7||sel, ' ') FROM t_light_data WHERE profile=1");
  }
};

// What the page shows for a mode of an RGB keyboard, by its text.
struct RgbExpectation {
  // The ids Shown must return exactly.
  Ids shown;
  // Whether the colourful switch 88 takes input.
  bool switchEnabled;
  bool colorFollowsSwitch;  // else the colour controls are disabled
};

// Modes 6 and 8 have no switch (87 and 88 hidden) and disabled colour controls; modes 10, 11, 16
// and 18 add their direction radios; mode 1 shows only the first slider pair.
RgbExpectation ExpectedRgb(int mode) {
  const Ids colourAndSwitch = Join({kColorControls, {87, 88, 89}});
  // Mode 0 hides everything; its flags are never read because the test skips the rest for mode 0.
  if (mode == 0) return {{}, true, false};
  if (mode == 1) return {Join({colourAndSwitch, {106, 107}}), true, true};
  if (mode == 6 || mode == 8) return {Join({kColorControls, {89}, Range(106, 109)}), false, false};
  if (mode == 10) return {Join({colourAndSwitch, Range(106, 109), {113, 114}}), true, true};
  if (mode == 11 || mode == 16 || mode == 18)
    return {Join({colourAndSwitch, Range(106, 109), {111, 112}}), true, true};
  return {Join({colourAndSwitch, Range(106, 109)}), true, true};  // 2-5, 7, 9, 12-15, 17, 19
}

TEST_F(LightPageTest, EveryRgbModeShowsItsGroupsWithItsStoredValues) {
  KeyboardDlg& dlg = Page();
  // Every list row carries its mode: texts 200-218 are modes 1-19, text 219 is mode 0.
  ASSERT_EQ(List(dlg)->GetItemCount(), 20);
  for (int row = 0; row < 20; ++row) {
    EXPECT_EQ(List(dlg)->GetItemText(row), KbText(200 + row));
    EXPECT_EQ(List(dlg)->GetItemData(row), row < 19 ? row + 1 : 0);
  }
  // Even modes static, odd modes colourful; direction codes that pick the second radio.
  for (int mode = 1; mode <= 19; ++mode)
    StoreMode(dlg, mode,
              {static_cast<uint8_t>(mode), static_cast<uint8_t>(mode % 2), 1, 2, 3,
               static_cast<uint8_t>(mode == 10   ? 2
                                    : mode == 16 ? 1
                                                 : 0),
               static_cast<uint8_t>(mode % 6), static_cast<uint8_t>(5 - mode % 6)});
  for (int pass = 0; pass < 2; ++pass) {  // the second pass starts from mode 0
    for (int row = 0; row < 20; ++row) {
      const int mode = row < 19 ? row + 1 : 0;
      SCOPED_TRACE(mode);
      // Clearing before each pick makes the queue hold only that pick's tasks. Consecutive rows
      // always differ in mode, and row 0 differs from both the stored default 11 and the previous
      // pass's mode 0, so each pick must queue exactly one task.
      ClearQueue(dlg);
      PickRow(dlg, row);
      EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendLightMode});
      EXPECT_EQ(dlg.m_curLightMode.load(), mode);
      const RgbExpectation want = ExpectedRgb(mode);
      EXPECT_EQ(Shown(dlg), want.shown);
      EXPECT_EQ(dlg.GetKeyView(kb_ids::kLightingView)->GetKeyboardCtrlMode(), mode);
      EXPECT_FALSE(dlg.GetKeyView(kb_ids::kLightingView)->GetPerKeyMode());
      if (mode == 0) continue;
      EXPECT_EQ(dlg.GetControl(88)->IsEnabled(), want.switchEnabled);
      // Byte 1 of the stored block is mode % 2, so odd modes are stored colourful; the colour
      // controls take input only for a static mode whose colour follows the switch. Mode 4 is
      // enabled, mode 5 and mode 6 are not.
      const bool colourful = mode % 2 == 1;
      EXPECT_TRUE(AllEnabled(dlg, kColorControls, want.colorFollowsSwitch && !colourful));
      if (want.switchEnabled) {
        EXPECT_EQ(IsChecked(dlg, 88), colourful);
      }
      // The first slider shows byte 6, mode % 6: mode 13 gives 1, its second slider 5 - 1 = 4.
      EXPECT_EQ(dlg.GetControlAs<MSlider>(107)->GetPos(), mode % 6);
      if (want.shown.count(109)) {
        EXPECT_EQ(dlg.GetControlAs<MSlider>(109)->GetPos(), 5 - mode % 6);
      }
      // Direction byte 2 checks 113, byte 1 checks 111 and byte 0 checks 112, traced by modes 10,
      // 16 and 11.
      if (mode == 10) {
        EXPECT_TRUE(IsChecked(dlg, 113)) << "stored up";
      }
      if (mode == 11) {
        EXPECT_TRUE(IsChecked(dlg, 112)) << "stored left";
      }
      if (mode == 16) {
        EXPECT_TRUE(IsChecked(dlg, 111)) << "stored right";
      }
      // The edits start from the mode's colour.
      EXPECT_EQ(dlg.GetControlAs<MEdit>(85)->GetTitle(), L"2");
      EXPECT_EQ(dlg.GetControlAs<CirclePalette>(80)->GetSelectColor(), 0xFF010203u);
    }
  }
}

TEST_F(LightPageTest, EverySingleColourModeShowsItsSlidersAndDirections) {
  KeyboardDlg& dlg = Page(false);
  // Texts 205 and 207 are absent on this variant, so the 18 rows map to modes 1 to 17 and then 0.
  const int texts[] = {200, 201, 202, 203, 204, 206, 208, 209, 210,
                       211, 212, 213, 214, 215, 216, 217, 218, 219};
  ASSERT_EQ(List(dlg)->GetItemCount(), 18);
  for (int row = 0; row < 18; ++row) {
    EXPECT_EQ(List(dlg)->GetItemText(row), KbText(texts[row]));
    EXPECT_EQ(List(dlg)->GetItemData(row), row < 17 ? row + 1 : 0);
  }
  // The whole range 80 to 105 stays visible on this variant from the first load on, so it is added
  // to every non-zero mode's set.
  const Ids untouched = Join({Range(80, 105)});
  for (int pass = 0; pass < 2; ++pass) {
    for (int row = 0; row < 18; ++row) {
      const int mode = row < 17 ? row + 1 : 0;
      SCOPED_TRACE(mode);
      ClearQueue(dlg);
      PickRow(dlg, row);
      EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendLightMode});
      Ids want;
      if (mode == 1)
        want = {106, 107};
      else if (mode == 8)
        want = Join({Range(106, 109), {113, 114}});
      else if (mode == 9 || mode == 14 || mode == 16)
        want = Join({Range(106, 109), {111, 112}});
      else if (mode != 0)
        want = Range(106, 109);
      if (mode != 0) want.insert(untouched.begin(), untouched.end());  // shown since the first load
      EXPECT_EQ(Shown(dlg), want);
      if (mode != 0) {
        EXPECT_TRUE(AllEnabled(dlg, kColorControls, true)) << "the colour controls are not touched";
      }
    }
  }
  // Text 206 is mode 6 here (mode 7 on an RGB keyboard).
  PickRow(dlg, 5);
  EXPECT_EQ(dlg.m_curLightMode.load(), 6);
}

TEST_F(LightPageTest, TheCurrentModeAgainDoesNothingAndModeZeroIsRememberedAsNoSelection) {
  KeyboardDlg& dlg = Page();
  // Row 10 holds mode 11, so picking it below changes nothing.
  EXPECT_EQ(dlg.m_curLightMode.load(), 11) << "the stored default";
  EXPECT_EQ(List(dlg)->GetCurData(), 11);
  const std::string before = AllRows();
  PickRow(dlg, 10);
  EXPECT_TRUE(dlg.QueuedTasks().empty());
  EXPECT_EQ(AllRows(), before);

  PickRow(dlg, 19);  // mode 0
  // Picking mode 0 leaves no row with sel = 1; that absence is what a later sync reads as mode 0.
  EXPECT_EQ(QueryText(StorePath(), "SELECT count(*) FROM t_light_data WHERE profile=1 AND sel=1"), "0");
  Drain(dlg);
  // The next sync (a restart) selects text 219 again, hides the controls and sends mode 0.
  List(dlg)->SetCurSel(3);
  dlg.SyncPages(1);
  EXPECT_EQ(List(dlg)->GetCurSel(), 19);
  EXPECT_EQ(Shown(dlg), Ids{});
  EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendLightMode});
  Drain(dlg);
  // Byte 0 of the light mode record is the mode itself.
  EXPECT_EQ(sim_.keyboard(0).received().lightMode[0], 0);

  // A handler finding no row stores nothing but still queues.
  const std::string modeZero = AllRows();
  // With mode 0 there is no row to change, yet the palette and the slider each still queue a send.
  dlg.GetControlAs<CirclePalette>(80)->SetSelectColor(0xFF102030);
  EXPECT_EQ(dlg.OnMessage(80, NOTIFY_PALETTE_COLOR, 0, 0), 1);
  EXPECT_EQ(dlg.OnMessage(107, NOTIFY_CLICK, 0, 0), 1);
  EXPECT_EQ(dlg.QueuedTasks(), (std::vector<int>{TaskSendLightMode, TaskSendLightMode}));
  EXPECT_EQ(AllRows(), modeZero);
}

TEST_F(LightPageTest, EachColourSourceStoresTheCurrentModesColourOnly) {
  KeyboardDlg& dlg = Page();
  PickRow(dlg, 2);  // mode 3, stored 255, 0, 0
  // A snapshot of mode 4 proves later that only the current mode's row is written.
  const std::string mode4 = Row(4);
  ClearQueue(dlg);

  dlg.GetControlAs<CirclePalette>(80)->SetSelectColor(0xFF112233);
  dlg.OnMessage(80, NOTIFY_PALETTE_COLOR, 0, 0);
  // 0xFF112233 is stored as 17, 34, 51 (0x11, 0x22, 0x33); colortype 1 and the other bytes stay.
  EXPECT_EQ(Row(3), "1,17,34,51,0,5,3");
  EXPECT_EQ(dlg.GetControlAs<MEdit>(84)->GetTitle(), L"17");
  EXPECT_EQ(dlg.GetControlAs<MEdit>(86)->GetTitle(), L"51");
  EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendLightMode});

  dlg.OnMessage(93, NOTIFY_CLICK, 0, 0);  // the fourth preset, 0xFF0000 as 0x00BBGGRR: blue
  EXPECT_EQ(Row(3), "1,0,0,255,0,5,3");
  EXPECT_EQ(dlg.GetControlAs<MEdit>(86)->GetTitle(), L"255");

  // Sets the text and sends the change notification directly, with no key events.
  auto type = [&dlg](int id, const wchar_t* text) {
    dlg.GetControlAs<MEdit>(id)->SetTitle(text);
    dlg.OnMessage(id, NOTIFY_EDIT_CHANGED, 0, 0);
  };
  // 300 is clamped to 255 both in the edit and in the store.
  type(85, L"300");
  EXPECT_EQ(dlg.GetControlAs<MEdit>(85)->GetTitle(), L"255");
  EXPECT_EQ(Row(3), "1,0,255,255,0,5,3");
  type(86, L"-5");
  EXPECT_EQ(dlg.GetControlAs<MEdit>(86)->GetTitle(), L"0");
  // A text starting with digits stores its leading number, 12, and is left as typed because 12
  // lies inside 0-255.
  type(84, L"12abc");
  EXPECT_EQ(dlg.GetControlAs<MEdit>(84)->GetTitle(), L"12abc") << "rewritten only outside 0-255";
  EXPECT_EQ(Row(3), "1,12,255,0,0,5,3");
  dlg.OnMessage(84, NOTIFY_EDIT_END, 0, 0);  // leaving the edit changes nothing
  // Palette, preset and the three typed edits make five changes; the edit-end message adds none.
  EXPECT_EQ(dlg.QueuedTasks().size(), 5u) << "one task per change";
  EXPECT_EQ(Row(4), mode4);
  // Key colours use 0x00BBGGRR: blue 0, green 255, red 12 give 0x00FF0C.
  for (const KeyItem& key : dlg.GetKeyView(kb_ids::kLightingView)->GetKeyItems())
    EXPECT_EQ(key.color, 0x00FF0Cu);

  // A worker pass sends the stored colour in bytes 1-3.
  Drain(dlg);
  const auto& record = sim_.keyboard(0).received().lightMode;
  // Record bytes 0 to 3 are the mode and its red, green and blue.
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 4), (std::vector<uint8_t>{3, 12, 255, 0}));
}

// Typed key by key as a person does: above 255 shows and stores 255, below 0 shows and stores 0,
// and an edit left with a text that is no stored number shows the stored one. The presets' outline
// follows the colour in use, wherever it was chosen.
TEST_F(LightPageTest, TypedChannelsAreClampedAndThePresetOutlineFollowsTheColour) {
  using zuvi_testing::Driver;
  KeyboardDlg& dlg = Page();
  main_.ShowWindow(SW_SHOW);
  ShowTab(dlg, TabLighting);
  PickRow(dlg, 2);  // mode 3, stored 255, 0, 0
  dlg.GetControlAs<CCheckButton>(88)->SetCheck(false);
  // Unchecking the switch stores colortype 0, as the rows below show.
  dlg.OnMessage(88, NOTIFY_CLICK, 0, 0);  // a static colour: the colour controls take input
  auto title = [&dlg](int id) { return dlg.GetControlAs<MEdit>(id)->GetTitle(); };
  // The first character goes through Type and each later one as a key down and up pair, as typing
  // key by key does.
  auto typeKeys = [&](int id, const std::wstring& keys) {
    ASSERT_TRUE(Driver::Type(dlg, id, keys.substr(0, 1)));
    for (wchar_t key : keys.substr(1)) {
      ASSERT_TRUE(Driver::KeyDownOn(dlg, id, key));
      ASSERT_TRUE(Driver::KeyUpOn(dlg, id, key));
    }
  };
  typeKeys(85, L"300");
  EXPECT_EQ(title(85), L"255");
  EXPECT_EQ(Row(3), "0,255,255,0,0,5,3");
  // A lone minus stores nothing; the row is as before.
  ASSERT_TRUE(Driver::Type(dlg, 86, L"-"));
  EXPECT_EQ(Row(3), "0,255,255,0,0,5,3");
  // Only the key down is sent: "-5" is already shown as 0.
  ASSERT_TRUE(Driver::KeyDownOn(dlg, 86, '5'));
  EXPECT_EQ(title(86), L"0");
  ASSERT_TRUE(Driver::Type(dlg, 84, L"-"));
  ASSERT_TRUE(Driver::FinishEdit(dlg, 84));
  EXPECT_EQ(title(84), L"0") << "the stored value, not a lone minus";
  EXPECT_EQ(Row(3), "0,0,255,0,0,5,3");

  // The outline: on the preset clicked, off once the colour changes elsewhere, back on a match.
  const RECT green = dlg.GetControl(97)->GetRect();
  // Renders the window and counts pure white pixels inside the green preset's rect; RunFor lets
  // pending drawing finish first.
  auto outline = [&](const std::string& name) {
    Driver::RunFor(5);
    const std::string file = app_.path() + name;
    EXPECT_TRUE(dlg.RenderToPng(file));
    const QImage picture(QString::fromStdString(file));
    int white = 0;
    for (int y = green.top; y < green.bottom; ++y)
      for (int x = green.left; x < green.right; ++x) white += picture.pixelColor(x, y) == QColor(Qt::white);
    return white;
  };
  ASSERT_TRUE(Driver::Click(dlg, 97));  // 0x00FF00, green
  EXPECT_TRUE(IsChecked(dlg, 97));
  EXPECT_GT(outline("marked.png"), 20) << "a white outline";
  dlg.GetControlAs<CirclePalette>(80)->SetSelectColor(0xFF112233);
  dlg.OnMessage(80, NOTIFY_PALETTE_COLOR, 0, 0);
  // 0x112233 matches no preset, so none of the sixteen stays checked.
  for (int id = 90; id <= 105; ++id) EXPECT_FALSE(IsChecked(dlg, id)) << id;
  EXPECT_EQ(outline("unmarked.png"), 0) << "no outline once the colour is another";
  ASSERT_TRUE(Driver::Type(dlg, 84, L"255"));
  ASSERT_TRUE(Driver::Type(dlg, 85, L"0"));
  ASSERT_TRUE(Driver::Type(dlg, 86, L"0"));
  EXPECT_TRUE(IsChecked(dlg, 90)) << "red typed in: the red preset";
  // Mode 4 is stored red as well, so switching modes keeps the red preset checked.
  PickRow(dlg, 3);  // mode 4, stored red as well
  EXPECT_TRUE(IsChecked(dlg, 90));
}

TEST_F(LightPageTest, SwitchSlidersAndDirectionsStoreTheirFieldsAndReachTheKeyboard) {
  KeyboardDlg& dlg = Page();
  PickRow(dlg, 9);  // mode 10
  ClearQueue(dlg);
  dlg.GetControlAs<CCheckButton>(88)->SetCheck(false);
  dlg.OnMessage(88, NOTIFY_CLICK, 0, 0);
  // Only colortype changes; the stored red, direction 3 and sliders 5 and 3 stay.
  EXPECT_EQ(Row(10), "0,255,0,0,3,5,3");
  EXPECT_TRUE(AllEnabled(dlg, kColorControls, true));
  dlg.GetControlAs<MSlider>(107)->SetPos(2);
  dlg.OnMessage(107, NOTIFY_CLICK, 0, 0);
  dlg.GetControlAs<MSlider>(109)->SetPos(4);
  dlg.OnMessage(109, NOTIFY_CLICK, 0, 0);
  dlg.GetControlAs<CCheckButton>(113)->SetCheck(true);
  dlg.OnMessage(113, NOTIFY_CLICK, 0, 0);
  // Radio 113 stores direction 2 in byte 5; the sliders' 2 and 4 go to bytes 6 and 7.
  EXPECT_EQ(Row(10), "0,255,0,0,2,2,4");
  dlg.GetControlAs<CCheckButton>(114)->SetCheck(true);
  dlg.OnMessage(114, NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(Row(10), "0,255,0,0,3,2,4");
  EXPECT_EQ(dlg.QueuedTasks().size(), 5u);
  Drain(dlg);
  // The packet expected after the five changes: mode 10, red 255 and bytes 9, 10 and 11 carrying
  // the sliders' 2 and 4 and the direction 3, plus the two fixed bytes; all other bytes are 0.
  std::vector<uint8_t> want(kPacketSize, 0);
  for (auto [i, v] : std::initializer_list<std::pair<size_t, uint8_t>>{
           {0, 10}, {1, 255}, {8, 0}, {9, 2}, {10, 4}, {11, 3}, {14, 0xAA}, {15, 0x55}})
    want[i] = v;
  EXPECT_EQ(sim_.keyboard(0).received().lightMode, want);

  PickRow(dlg, 10);  // mode 11: right and left
  dlg.GetControlAs<CCheckButton>(111)->SetCheck(true);
  dlg.OnMessage(111, NOTIFY_CLICK, 0, 0);
  // On mode 11 radio 111 stores 1 and radio 112 stores 0 in byte 5.
  EXPECT_EQ(Field(11, "byte5"), "1");
  dlg.GetControlAs<CCheckButton>(112)->SetCheck(true);
  dlg.OnMessage(112, NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(Field(11, "byte5"), "0");
  dlg.GetControlAs<CCheckButton>(88)->SetCheck(true);
  dlg.OnMessage(88, NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(Field(11, "colortype"), "1");
  EXPECT_TRUE(AllEnabled(dlg, kColorControls, false));
}

TEST_F(LightPageTest, TheSleepRadiosStoreAndSendTheirIndexAndColourItsCaption) {
  KeyboardDlg& dlg = Page();
  // Text colours of captions 126 to 129, one per sleep radio in order.
  auto captions = [&dlg] {
    std::vector<ARGB> out;
    for (int id = 126; id <= 129; ++id) out.push_back(dlg.GetControlAs<MControlFont>(id)->GetTextColor());
    return out;
  };
  const ARGB plain = dlg.m_textColor;
  constexpr ARGB kPicked = 0xFFFFE699;
  // Radio 125, the fourth, stores index 3 under sleep_light and colours only the fourth caption.
  EXPECT_EQ(dlg.OnMessage(125, NOTIFY_CLICK, 0, 0), 1);
  EXPECT_EQ(QueryText(StorePath(), "SELECT value FROM t_configdata WHERE profile=1 AND key='sleep_light'"),
            "3");
  EXPECT_EQ(captions(), (std::vector<ARGB>{plain, plain, plain, kPicked}));
  EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendSystemSettings});
  Drain(dlg);
  // The stored index goes out as byte 6 of the system settings record.
  EXPECT_EQ(sim_.keyboard(0).received().systemSettings[6], 3);
  dlg.OnMessage(123, NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(captions(), (std::vector<ARGB>{plain, kPicked, plain, plain}));
  // A foreign stored value shows as the first choice, as its radio does.
  dlg.ShowSleepTimeSelection(7);
  EXPECT_EQ(captions(), (std::vector<ARGB>{kPicked, plain, plain, plain}));
  dlg.ShowSleepTimeSelection(-1);
  EXPECT_EQ(captions(), (std::vector<ARGB>{kPicked, plain, plain, plain}));

  // The picked colour reads well on what the page draws behind the caption.
  main_.ShowWindow(SW_SHOW);
  ShowTab(dlg, TabLighting);
  const std::string file = app_.path() + "lighting.png";
  ASSERT_TRUE(dlg.RenderToPng(file));
  const RECT caption = dlg.GetControl(126)->GetRect();
  ASSERT_GT(caption.Width(), 0);
  // The pixel just inside the caption's corner stands for the background drawn behind its text.
  const QColor back = QImage(QString::fromStdString(file)).pixelColor(caption.left + 1, caption.top + 1);
  // WCAG relative luminance of an sRGB colour; the contrast ratio below must reach 4.5.
  auto luminance = [](const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double text = luminance(QColor::fromRgba(kPicked)), panel = luminance(back);
  EXPECT_GE((std::max(text, panel) + 0.05) / (std::min(text, panel) + 0.05), 4.5)
      << back.name().toStdString();
}

TEST_F(LightPageTest, ThePerKeyModeShowsItsKeysAndStoresTheCheckedOnes) {
  KeyboardDlg& dlg = Page();
  LightDataRow perKey;
  ASSERT_TRUE(dlg.m_configDB.GetLightData(1, 20, &perKey));
  constexpr int kEsc = 0x29, kF1 = 0x3A;
  (void)dlg.m_configDB.SetKeyRgb(KeyRgbRow{0, perKey.light_id, kEsc, 0x00C0B0A0});
  // The list has no per-key row of its own; added with data 20, it becomes row 20.
  List(dlg)->AddString(L"per key", 20);
  PickRow(dlg, 20);
  KeyboardCtrl* view = dlg.GetKeyView(kb_ids::kLightingView);
  EXPECT_EQ(Shown(dlg), Join({kColorControls, {87, 88, 89}, {106, 107}, Range(115, 118)}));
  EXPECT_TRUE(AllEnabled(dlg, kColorControls, true));
  EXPECT_TRUE(view->GetPerKeyMode());
  // Only Esc has a colour; every other key shows 0.
  for (const KeyItem& key : view->GetKeyItems()) EXPECT_EQ(key.color, key.code == kEsc ? 0x00C0B0A0u : 0u);

  view->SetKeyCheck(kF1, true);
  ClearQueue(dlg);
  // With F1 checked, the red preset stores 255 (red in 0x00BBGGRR) for F1 alone.
  dlg.OnMessage(90, NOTIFY_CLICK, 0, 0);  // red
  const std::string f1 = "SELECT rgbvalue FROM t_key_rgb_data WHERE keycode=" + std::to_string(kF1);
  EXPECT_EQ(QueryText(StorePath(), f1), "255");
  EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendLightMode});
  EXPECT_EQ(Row(20), "1,255,0,0,0,5,3") << "the mode's own colour stays";
  // Button 118 clears the checked keys: the F1 row is deleted, Esc keeps its colour, and no task
  // is queued.
  dlg.OnMessage(118, NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(QueryText(StorePath(), f1), "<none>") << "a black key keeps no row";
  EXPECT_EQ(view->GetKeyItems()[0].color, 0x00C0B0A0u) << "only the checked key is cleared";
  EXPECT_EQ(dlg.QueuedTasks().size(), 1u) << "clearing queues nothing";

  // Row 0 is mode 1, so the expected set is mode 1's without the key group 115 to 118.
  PickRow(dlg, 0);  // leaving mode 20 hides its key group
  EXPECT_EQ(Shown(dlg), Join({kColorControls, {87, 88, 89}, {106, 107}}));
  EXPECT_FALSE(view->GetPerKeyMode());
}

TEST_F(LightPageTest, TheLightingTabRendersItsControls) {
  const char* wanted = std::getenv("KELVANE_RENDER_DIR");
  testing_support::TempDir dir;
  const std::string folder = wanted && *wanted ? std::string(wanted) + "/" : dir.path();
  // m_lightOption is set on the window as it opens; this test only checks that the page renders.
  KeyboardDlg& dlg = OpenIdleWindow([](KeyboardDlg& d) { d.m_lightOption = 1; });
  main_.ShowWindow(SW_SHOW);
  ShowTab(dlg, TabLighting);
  PickRow(dlg, 9);  // mode 10, static red
  dlg.GetControlAs<CCheckButton>(88)->SetCheck(false);
  dlg.OnMessage(88, NOTIFY_CLICK, 0, 0);
  Drain(dlg);
  zuvi_testing::Driver::RunFor(5);
  ASSERT_TRUE(dlg.RenderToPng(folder + "lighting_page.png"));
}

}  // namespace
}  // namespace kb_test
