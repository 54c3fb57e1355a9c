// Tab changes: the leaving and entering steps of each page, their order, re-selection, the
// restore at opening through the same path, and what a click queues.
#include "frame_support.h"
#include "keyboard/LcdPageIds.h"
#include "lighting/Visualizer.h"
#include "zuvi/lcd_view_list.h"

namespace kb_test {
namespace {

using zuvi_testing::Driver;

// Item positions with every capability: 1 keys, 2 macros, 3 lighting, 8 screen, 7 custom light
// mode, 4 custom light effect, 5 music, 6 settings.
constexpr int kPositionOf[] = {-1, 0, 1, 2, 5, 6, 7, 4, 3};

// One row per page the tab list can enter: the tab constant, the id of the caption control that
// must be the only one shown, the page icon expected afterwards, and the exact tasks the click
// must queue.
struct Steps {
  int tab;
  int caption;  // 0: none
  const wchar_t* icon;
  std::vector<int> tasks;
};

// The screen page has no row here; the check after the loop relies on custom light mode being the
// last row, since its icon is what the screen page keeps.
const Steps kSteps[] = {
    {TabKeyAssign, 36, L"icon//icon_keyboard.png", {}},
    {TabMacro, 37, L"icon//icon_macro.png", {}},
    {TabLighting, 38, L"icon//icon_lightmode.png", {TaskSendLightMode}},
    {TabCustomLight, 42, L"icon//icon_customlight.png", {}},
    {TabMusic, 39, L"icon//icon_music.png", {}},
    {TabSettings, 43, L"icon//icon_config.png", {}},
    {TabCustomLightMode, 0, L"icon//icon_customlight.png", {TaskSendCustomModeColors}},
};

class TabChangeTest : public FrameTest {
 protected:
  // Caption ids are passed here as plain control ids, so the loop below can ask for 36 to 43
  // without named constants.
  static bool Shown(KeyboardDlg& dlg, int id) { return dlg.GetControl(id)->IsVisible(); }
};

TEST_F(TabChangeTest, EachPageShowsItsCaptionAndIconAndQueuesItsLighting) {
  RecordingDlg& dlg = IdleRecording();
  for (const Steps& s : kSteps) {
    SCOPED_TRACE(s.tab);
    // The tab list is driven by item position, not by tab constant, so kPositionOf translates each
    // row's tab into the row index the list shows.
    ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[s.tab]));
    EXPECT_EQ(dlg.m_curTab.load(), s.tab);
    EXPECT_EQ(dlg.GetControl(kb_ids::kPageIcon)->GetImage(), s.icon);
    for (int caption : {36, 37, 38, 39, 42, 43})
      EXPECT_EQ(Shown(dlg, caption), caption == s.caption) << caption;
    EXPECT_EQ(Shown(dlg, kb_ids::kLightPageButton1), s.tab == TabLighting);
    EXPECT_EQ(Shown(dlg, kb_ids::kLightPageButton2), s.tab == TabLighting);
    // The analyser is on only while the music page is current, so every other row also checks that
    // leaving music turned it off.
    EXPECT_EQ(dlg.m_visualizer->m_active.load(), s.tab == TabMusic ? 1 : 0);
    EXPECT_EQ(dlg.QueuedTasks(), s.tasks) << "a click queues at most one task";
    // The store keeps the item position as text, not the tab constant; lighting, listed as 3 in
    // the table's comment, is stored as "2".
    EXPECT_EQ(StoredTab(), std::to_string(kPositionOf[s.tab]));
    // Draining empties the task list so the next row's QueuedTasks sees only what its own click
    // queued.
    Drain(dlg);
  }
  // The screen page keeps the icon of the page before it.
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabScreen]));
  // The last row entered was custom light mode, so its icon is still shown.
  EXPECT_EQ(dlg.GetControl(kb_ids::kPageIcon)->GetImage(), L"icon//icon_customlight.png");
  EXPECT_TRUE(dlg.QueuedTasks().empty());
}

TEST_F(TabChangeTest, ReselectingRunsOnlyTheEnteringSteps) {
  RecordingDlg& dlg = IdleRecording();
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabLighting]));
  Drain(dlg);
  // Hiding the caption by hand means the assertion below passes only if the second select runs the
  // entering step again.
  dlg.GetControl(kb_ids::kCaptionLighting)->SetVisible(false);
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabLighting]));
  EXPECT_EQ(dlg.QueuedTasks(), std::vector<int>{TaskSendLightMode}) << "the lighting is sent again";
  EXPECT_TRUE(Shown(dlg, kb_ids::kCaptionLighting));

  // Music: no leaving step, so the analyser stays on.
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabMusic]));
  // A second select of music would switch the analyser off if leaving it ran a step.
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabMusic]));
  EXPECT_EQ(dlg.m_visualizer->m_active.load(), 1);
}

TEST_F(TabChangeTest, LeavingTheMacroPageAppliesUnsavedEditsOrStopsARecording) {
  // The build hook adds the stop-recording button to the macro page while it is built, so the test
  // can mark a recording as running by making the button visible.
  RecordingDlg& dlg = IdleRecording([](RecordingDlg& d) {
    d.onBuild = [](RecordingDlg& w, const std::string& page) {
      if (page == "CreateMacroPage")
        w.CreateControl(L"MButton", kb_ids::kMacroStopRecording, RECT{}, nullptr, 0, 1,
                        w.GetControl(kb_ids::kPageMacro));
    };
  });
  auto leaveMacros = [&] {
    ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabMacro]));
    // Clearing here leaves in calls only what leaving the macro page and entering settings record.
    dlg.calls.clear();
    ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabSettings]));
  };
  dlg.m_macroSaved = 0;
  dlg.GetControl(kb_ids::kMacroStopRecording)->SetVisible(true);
  leaveMacros();
  // The 7 is the settings item position, kPositionOf[TabSettings]. Unsaved edits win over a
  // visible stop button: ApplyMacro runs and StopMacroRecording does not.
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"OnTabChanged(7)", "ApplyMacro"}))
      << "unsaved edits are applied, before the settings page is entered";
  EXPECT_TRUE(Shown(dlg, kb_ids::kCaptionSettings));

  dlg.m_macroSaved = 1;
  leaveMacros();
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"OnTabChanged(7)", "StopMacroRecording"}));

  dlg.GetControl(kb_ids::kMacroStopRecording)->SetVisible(false);
  leaveMacros();
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"OnTabChanged(7)"})) << "saved and not recording";
}

TEST_F(TabChangeTest, TheScreenToolsFollowTheSlotSelection) {
  RecordingDlg& dlg = IdleRecording();
  auto* slots = dlg.GetControlAs<LCDViewList>(kb_ids::kScreenSlotList);
  ASSERT_NE(slots, nullptr);
  slots->ResetContent();
  for (int id : {1, 2}) slots->AddItem(L"", L"", 0, id);
  for (int selected : {1, 0, -1}) {
    SCOPED_TRACE(selected);
    slots->SetCurSel(selected);
    ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabScreen]));
    // Indexes 1, 0 and -1 are list selections, not the item ids 1 and 2; only a selection past the
    // first slot enables the control.
    EXPECT_EQ(dlg.GetControl(343)->IsEnabled(), selected >= 1);
  }
}

TEST_F(TabChangeTest, AnIndexWithoutAnItemChangesNothing) {
  RecordingDlg& dlg = IdleRecording();
  ASSERT_TRUE(Driver::Select(dlg, kb_ids::kTabs, kPositionOf[TabLighting]));
  Drain(dlg);
  const std::string stored = StoredTab();
  // kPositionOf gives positions 0 to 7, so 8 is one past the last item, and -1 is no item at all.
  for (int index : {8, 99, -1}) {
    EXPECT_EQ(dlg.OnTabChanged(index), 1);
    EXPECT_EQ(dlg.m_curTab.load(), TabLighting);
    EXPECT_TRUE(Shown(dlg, kb_ids::kCaptionLighting)) << "no leaving step";
    EXPECT_TRUE(dlg.QueuedTasks().empty());
    EXPECT_EQ(StoredTab(), stored);
  }
}

TEST_F(TabChangeTest, TheRestoredTabIsEnteredAtOpeningAheadOfTheStartTasks) {
  OpenWindow();
  // The first open creates the store with its profile rows; dropping the window afterwards lets
  // each loop round open a fresh one that reads tab_item.
  Drain(*dlg_);
  dlg_.reset();
  for (const auto& [tab, task] :
       {std::pair{TabLighting, TaskSendLightMode}, std::pair{TabCustomLightMode, TaskSendCustomModeColors}}) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(Exec(StorePath(), "UPDATE t_configdata SET value='" + std::to_string(kPositionOf[tab]) +
                                      "' WHERE key='tab_item'"));
    KeyboardDlg& dlg = OpenWindow();
    EXPECT_EQ(dlg.m_curTab.load(), tab);
    // The restored tab is entered through the same path as a click, so its task comes first, ahead
    // of the tasks queued at opening.
    EXPECT_EQ(dlg.QueuedTasks(), (std::vector<int>{task, TaskReloadAll, TaskInitMusic, TaskSyncPages}));
    EXPECT_EQ(Shown(dlg, kb_ids::kCaptionLighting), tab == TabLighting);
    dlg_.reset();
  }
}

}  // namespace
}  // namespace kb_test
