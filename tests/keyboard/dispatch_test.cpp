// The control dispatcher: the pages' route tables hold each id once and only ids the window builds;
// which codes reach a route and with which argument; a click on each page through the event path;
// the actions done in place; frame buttons; unknown ids.
#include <map>
#include <set>

#include "frame_support.h"
#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/CustomLightPageIds.h"
#include "keyboard/LcdPageIds.h"
#include "keyboard/LightPageIds.h"
#include "keyboard/MusicPageIds.h"
#include "keyboard/PageRoutes.h"
#include "zuvi/buttons.h"
#include "zuvi/image_view.h"
#include "zuvi/list_box.h"

namespace kb_test {
namespace {

using namespace kb_ids;
using zuvi_testing::Driver;

// One expected dispatch: the id and notification code passed to OnMessage, the handler calls the
// recording window must log for it in order, and the value OnMessage must return. Entries that
// reach no handler set result to 0 or 1 themselves, overriding the handlers' 7.
struct Route {
  int id;
  int code;
  std::vector<std::string> calls;
  LRESULT result = 7;  // the recording handlers answer 7
};

// Wraps a single expected call, so a route can write One("X") where it would otherwise need a
// brace list.
std::vector<std::string> One(const std::string& call) { return {call}; }

class DispatchTest : public FrameTest {
 protected:
  // Sends each route through OnMessage with the same lParam and checks both the return value and
  // the calls logged for that one message. TakeCalls empties the log, so a stray call from one
  // route cannot leak into the next. SCOPED_TRACE names the id and code of a failing entry.
  void Expect(RecordingDlg& dlg, const std::vector<Route>& routes, LPARAM param = 0) {
    for (const Route& r : routes) {
      SCOPED_TRACE("id " + std::to_string(r.id) + " code " + std::to_string(r.code));
      EXPECT_EQ(dlg.OnMessage(r.id, r.code, param, 0), r.result);
      EXPECT_EQ(dlg.TakeCalls(), r.calls);
    }
  }
};

// The test walks every page's route table and checks three rules. Each listed id must be a control
// the window builds, except the four Fn layer buttons that neither custom editor creates. No id
// may appear in two routes, whether the routes are on the same page or on different pages.
TEST_F(DispatchTest, EveryRoutedIdIsABuiltControlAndNoIdIsRoutedTwice) {
  RecordingDlg& dlg = IdleRecording();
  // The custom editors' Fn layer buttons are routed and relabelled like every page's pair, but
  // neither editor builds them.
  const std::set<int> unbuilt = {kCustomLightLayerP, kCustomLightLayerN, kCustomLightModeLayerP,
                                 kCustomLightModeLayerN};
  // Maps each id to the first page that routed it. A second emplace of the same id then fails, and
  // the message can name both pages.
  std::map<int, std::string> routedBy;
  for (const page_routes::PageTable& table : page_routes::AllTables()) {
    // An empty table would pass the loops below without checking anything, so it is flagged on its
    // own.
    EXPECT_FALSE(table.routes.empty()) << table.page;
    for (const page_routes::Route& route : table.routes) {
      SCOPED_TRACE(std::string(table.page) + " route " + std::to_string(route.first) + ".." +
                   std::to_string(route.last));
      // A route covers first..last inclusive. If first were above last, the inner loop would skip
      // the route silently.
      EXPECT_LE(route.first, route.last);
      // Exactly one of noArg, oneArg and inPlace must be set. With none set, or two, the route
      // would give no single way to call its handler.
      EXPECT_EQ((route.noArg ? 1 : 0) + (route.oneArg ? 1 : 0) + (route.inPlace ? 1 : 0), 1);
      for (int id = route.first; id <= route.last; ++id) {
        if (!unbuilt.count(id)) {
          EXPECT_NE(dlg.GetControl(id), nullptr) << "id " << id << " is no control of the window";
        }
        // On a duplicate, emplace leaves the earlier entry in place, so at->second names the page
        // that claimed the id first.
        const auto [at, fresh] = routedBy.emplace(id, std::string(table.page));
        EXPECT_TRUE(fresh) << "id " << id << " is routed by " << at->second << " too";
      }
    }
  }
}

// First-tier routes accept any code and pass the code, the id or nothing on to the handler. The
// presets pass their own id, so the two ends of the range give 90 and 105 whatever code arrives.
TEST_F(DispatchTest, FirstTierIdsTakeEveryCodeAndGetTheirArgument) {
  RecordingDlg& dlg = IdleRecording();
  // Every code reaches a notifying control, with the code, the id or nothing as its argument.
  Expect(dlg, {
                  {kProfileList, 1, One("OnProfileListNotify(1)")},
                  {kProfileList, 29, One("OnProfileListNotify(29)")},
                  {kKeyFuncControl, 2, One("OnKeyFuncControlNotify")},
                  {kLightFirstPreset, 2, One("OnLightColorButton(90)")},
                  {kLightLastPreset, 1, One("OnLightColorButton(105)")},
              });
  // A palette answers a picked colour only; a click on it reaches nothing.
  Expect(dlg, {
                  {kLightPalette, NOTIFY_PALETTE_COLOR, One("OnLightPaletteNotify")},
                  {kLightPalette, NOTIFY_CLICK, {}, 0},
              });
  // Ids just outside a range.
  Expect(dlg, {{kLightFirstPreset - 1, 2, {}, 0}, {kLightLastPreset + 1, 2, {}, 0}});
  // The tab column hands the item index over.
  EXPECT_EQ(dlg.OnMessage(kb_ids::kTabs, 1, 3, 0), 1);
  // Only the handler call is logged; the tab change itself is read from m_curTab below.
  EXPECT_EQ(dlg.TakeCalls(), One("OnTabChanged(3)"));
  // m_curTab holds the tab id of the item at index 3, not the index itself. In the full item order
  // 1, 2, 3, 8, …, index 3 lands on the screen tab.
  EXPECT_EQ(dlg.m_curTab.load(), TabScreen);
}

// Second-tier routes act only on code 2. The sleep radios pass their own id, so the two ends of
// that range give 122 and 125.
TEST_F(DispatchTest, SecondTierIdsTakeClicksOnlyAndGetTheirArgument) {
  RecordingDlg& dlg = IdleRecording();
  Expect(dlg, {
                  {kProfileNew, 2, One("NewProfile")},
                  {kLightBrightness, 2, One("OnLightBrightnessSlider(2)")},
                  {kLightSleepNever, 2, One("OnLightSleepTimeRadio(122)")},
                  {kLightSleep30Min, 2, One("OnLightSleepTimeRadio(125)")},
              });
  // Other codes never reach a click route; ids beside the ranges reach nothing.
  Expect(dlg, {{kProfileNew, 1, {}, 0},
               {kLightBrightness, 1, {}, 0},
               {kLightSleepNever, 29, {}, 0},
               {kLightSleepNever - 1, 2, {}, 0},
               {kLightSleep30Min + 1, 2, {}, 0}});
  // Places that answer a click with 1 and do nothing, and unknown ids.
  Expect(dlg, {{kb_ids::kCaptionScreen, 2, {}, 1},
               {kCustomLightBrightness, 2, {}, 1},
               {kCustomLightRight, 2, {}, 1},
               {kCustomLightDown, 2, {}, 1},
               {kMacroSetDelay, 2, {}, 1},
               {0, 2, {}, 0},
               {31, 2, {}, 0},
               {999, 2, {}, 0},
               {-5, 2, {}, 0}});
}

// Each page's button is clicked through the driver, so the route table is reached by the same
// message path a real click takes.
TEST_F(DispatchTest, AClickOnEachPageReachesItsHandlerThroughTheEventPath) {
  RecordingDlg& dlg = IdleRecording();
  // Case holds the tab to show first, the button to click on it, and the single call that click
  // must log.
  struct Case {
    int tab;
    int id;
    const char* call;
  };
  for (const Case& c : {Case{TabKeyAssign, kProfileNew, "NewProfile"}, Case{TabMacro, kMacroNew, "NewMacro"},
                        Case{TabCustomLight, kCustomLightNew, "OnNewCustomLight"},
                        Case{TabCustomLightMode, kCustomLightModeNew, "OnNewCustomLightMode"},
                        Case{TabMusic, kMusicAdd, "OnAddMusicMode"},
                        Case{TabSettings, kResetKeysAndLighting, "ResetKeysAndLighting"},
                        Case{TabScreen, kScreenNewSlot, "OnAddLcdSlot"}}) {
    SCOPED_TRACE(c.call);
    // The tab is shown before the click. TakeCalls then drops whatever showing the tab logged, so
    // only the click's call is compared.
    ShowTab(dlg, c.tab);
    dlg.TakeCalls();
    // The ASSERT stops this case if the driver could not click the control at all.
    ASSERT_TRUE(Driver::Click(dlg, c.id));
    EXPECT_EQ(dlg.TakeCalls(), One(c.call));
  }
  // The lighting page's list, picked as a person picks a row.
  ShowTab(dlg, TabLighting);
  dlg.TakeCalls();
  // Picking row 2 as a person would gives two notifications, and the handler must see 1 and then
  // 2, in that order.
  ASSERT_TRUE(Driver::Select(dlg, kLightModeList, 2));
  EXPECT_EQ(dlg.TakeCalls(),
            (std::vector<std::string>{"OnLightModeListNotify(1)", "OnLightModeListNotify(2)"}));
}

// Close and minimize return 1 and each post exactly one message to the main window, with wParam
// and lParam both 0, even though OnMessage is given 99. The message values 1625 and 1626 are
// compared as they stand. The keyboard window must stay visible after each.
TEST_F(DispatchTest, FrameButtonsPostToTheMainWindowOnly) {
  RecordingDlg& dlg = IdleRecording();
  main_.ShowWindow(SW_SHOW);
  for (const auto& [id, message] : {std::pair{kClose, 1625u}, std::pair{kMinimize, 1626u}}) {
    EXPECT_EQ(dlg.OnMessage(id, 2, 99, 0), 1);
    const auto posted = TakeMainMessages();
    ASSERT_EQ(posted.size(), 1u) << id;
    EXPECT_EQ(posted[0].message, message);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "the keyboard window stays";
  }
  // Home hides only the keyboard window.
  EXPECT_EQ(dlg.OnMessage(kHome, 2, 0, 0), 0);
  EXPECT_TRUE(TakeMainMessages().empty());
  EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(DispatchTest, ActionsDoneInPlaceTouchTheirControls) {
  // The default stub pages build none of these controls. The onBuild hook adds them while each
  // page is being built, so the in-place routes have real controls to act on.
  RecordingDlg& dlg = IdleRecording([](RecordingDlg& d) {
    d.onBuild = [](RecordingDlg& w, const std::string& page) {
      if (page == "CreateKeyAssignPage") {
        auto* list =
            static_cast<QelListBox*>(w.CreateControl(L"QelListBox", kProfileList, RECT{0, 0, 100, 100}));
        list->AddString(L"mine");
        list->SetCurSel(0);
      }
      if (page == "CreateCustomLightPage") w.CreateControl(L"CSwitchButton", kCustomLightSwitch, RECT{});
      if (page == "CreateMacroPage") w.CreateControl(L"MEdit", kMacroFixedDelayEdit, RECT{});
      if (page == "CreateLcdPage") {
        w.CreateControl(L"CCheckButton", kScreenGridCheck, RECT{});
        w.CreateControl(L"ImageView", kScreenEditor, RECT{});
      }
    };
  });
  // Rename does its work in place: it starts editing the selected list row and returns 1 without
  // logging any handler call.
  EXPECT_EQ(dlg.OnMessage(kProfileRename, 2, 0, 0), 1);
  EXPECT_TRUE(dlg.GetControlAs<QelListBox>(kProfileList)->IsEditing());

  // The switch handler receives the inverse of the check. Unchecked gives
  // EnableCustomLightControls(1) and checked gives (0), logged in click order.
  auto* lightsOff = dlg.GetControlAs<CSwitchButton>(kCustomLightSwitch);
  lightsOff->SetCheck(false);
  EXPECT_EQ(dlg.OnMessage(kCustomLightSwitch, 2, 0, 0), 1);
  lightsOff->SetCheck(true);
  EXPECT_EQ(dlg.OnMessage(kCustomLightSwitch, 2, 0, 0), 1);
  EXPECT_EQ(dlg.TakeCalls(),
            (std::vector<std::string>{"EnableCustomLightControls(1)", "EnableCustomLightControls(0)"}));

  // The recorded and none choices disable the fixed-delay edit, and fixed enables it. The order of
  // the three clicks checks each change of state.
  MControl* fixedDelay = dlg.GetControl(kMacroFixedDelayEdit);
  EXPECT_EQ(dlg.OnMessage(kMacroDelayRecorded, 2, 0, 0), 1);
  EXPECT_FALSE(fixedDelay->IsEnabled());
  EXPECT_EQ(dlg.OnMessage(kMacroDelayFixed, 2, 0, 0), 1);
  EXPECT_TRUE(fixedDelay->IsEnabled());
  EXPECT_EQ(dlg.OnMessage(kMacroDelayNone, 2, 0, 0), 1);
  EXPECT_FALSE(fixedDelay->IsEnabled());

  auto* editor = dlg.GetControlAs<ImageView>(kScreenEditor);
  // The grid route copies the check button's state onto the editor, so the check is set before the
  // click.
  dlg.GetControlAs<CCheckButton>(kScreenGridCheck)->SetCheck(true);
  EXPECT_EQ(dlg.OnMessage(kScreenGridCheck, 2, 0, 0), 1);
  EXPECT_TRUE(editor->GetShowGridLine());
  // Pen and eraser set the draw modes, which are compared as the values 102 and 111. One undo
  // raises RecoverCount to 1.
  EXPECT_EQ(dlg.OnMessage(kScreenPen, 2, 0, 0), 1);
  EXPECT_EQ(editor->GetDrawMode(), 102);
  EXPECT_EQ(dlg.OnMessage(kScreenEraser, 2, 0, 0), 1);
  EXPECT_EQ(editor->GetDrawMode(), 111);
  EXPECT_EQ(dlg.OnMessage(kScreenUndo, 2, 0, 0), 1);
  EXPECT_EQ(editor->RecoverCount(), 1);

  // m_lcdDirty is cleared first, so the 1 read afterwards shows that add picture set it. Unlike
  // the other in-place routes, this one returns 0 and also logs its handler call.
  dlg.m_lcdDirty = 0;
  EXPECT_EQ(dlg.OnMessage(kScreenAddPicture, 2, 0, 0), 0);
  EXPECT_EQ(dlg.TakeCalls(), One("OnLcdAddPicture"));
  EXPECT_EQ(dlg.m_lcdDirty, 1);
}

TEST_F(DispatchTest, ActionsWhoseControlIsMissingStillGiveTheirResult) {
  RecordingDlg& dlg = IdleRecording();  // no list, switch, edit or editor on the stub pages
  // Each in-place action still returns 1 when its control is absent, and none of them logs a
  // handler call.
  for (int id :
       {kProfileRename, kCustomLightRename, kCustomLightModeRename, kMusicRename, kMacroDelayRecorded,
        kMacroDelayNone, kMacroDelayFixed, kScreenGridCheck, kScreenPen, kScreenEraser, kScreenUndo})
    EXPECT_EQ(dlg.OnMessage(id, 2, 0, 0), 1) << id;
  EXPECT_TRUE(dlg.TakeCalls().empty()) << "the switch handler needs the switch";
}

}  // namespace
}  // namespace kb_test
