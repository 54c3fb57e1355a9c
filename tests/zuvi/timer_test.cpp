// Window timers and animation ticks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/zuvi/recording_dialog.h"
#include "zuvi/manager.h"
#include "zuvi/static_controls.h"
#include "zuvi/testing/driver.h"

using zuvi_testing::Driver;

// Timer 100 keeps firing. Timer 200 is killed inside its own handler, so it must show up in
// window.timers exactly once. After KillTimer(100) no further entries may appear.
TEST(TimerTest, ATimerRepeatsUntilKilledAndKillingItInsideOnTimerStopsIt) {
  Driver driver;
  RecordingDialog window;
  ASSERT_TRUE(window.CreatePopup());
  window.onTimer = [](RecordingDialog& w, UINT id) {
    if (id == 200) w.KillTimer(200);  // a one-shot, as the firmware check uses it
  };
  window.SetTimer(100, 10);
  window.SetTimer(200, 10);
  Driver::RunUntil([&] { return std::count(window.timers.begin(), window.timers.end(), 100u) >= 3; });
  // Both timers get another 60 ms, which is several more chances for 200 to fire; its count
  // staying at one shows the kill inside OnTimer held.
  Driver::RunFor(60);
  EXPECT_GE(std::count(window.timers.begin(), window.timers.end(), 100u), 3);
  EXPECT_EQ(std::count(window.timers.begin(), window.timers.end(), 200u), 1);
  EXPECT_FALSE(window.IsTimerActive(200));
  // Firing a killed timer by hand is refused.
  EXPECT_FALSE(Driver::FireTimer(window, 200));

  window.KillTimer(100);
  // With both timers killed, the record must not grow.
  size_t count = window.timers.size();
  Driver::RunFor(50);
  EXPECT_EQ(window.timers.size(), count);
}

// SetTimer is called from a worker thread, but every tick must still run on the UI thread.
// Destroying the window ends the timer, and it cannot be set again.
TEST(TimerTest, TimersStartedFromAWorkerRunOnTheUiThreadAndEndWithTheWindow) {
  Driver driver;
  RecordingDialog window;
  ASSERT_TRUE(window.CreatePopup());
  std::atomic<bool> onUiThread{true};
  // The flag is ANDed on each tick, so a single tick off the UI thread keeps it false.
  window.onTimer = [&](RecordingDialog&, UINT) { onUiThread = onUiThread && Manager::IsUiThread(); };
  std::thread([&] { window.SetTimer(7, 5); }).join();
  EXPECT_TRUE(Driver::RunUntil([&] { return window.timers.size() >= 2; }));
  EXPECT_TRUE(onUiThread);
  window.DestroyWindow();
  size_t count = window.timers.size();
  Driver::RunFor(40);
  EXPECT_EQ(window.timers.size(), count);
  EXPECT_FALSE(window.SetTimer(7, 5));
}

// SetMTimer starts the window's animation ticks, yet the GIF stays on frame 0 until
// SetRunState(true). While the GIF is hidden its frame must not change.
TEST(TimerTest, AnimationTicksMoveARunningGifOnlyWhileItIsShown) {
  Driver driver;
  RecordingDialog window;
  ASSERT_TRUE(window.CreatePopup());
  auto* gif = static_cast<CGifPicture*>(window.CreateControl(L"CGifPicture", 5, RECT{0, 0, 20, 20}));
  ASSERT_NE(gif, nullptr);
  gif->SetImage(L"" KELVANE_SOURCE_DIR "tests/zuvi/data/two_frames.gif");
  ASSERT_EQ(gif->GetFrameCount(), 2);
  window.SetMTimer(10);
  Driver::RunFor(80);
  EXPECT_EQ(gif->GetFrameIndex(), 0) << "not running yet";
  gif->SetRunState(true);
  EXPECT_TRUE(Driver::RunUntil([&] { return gif->GetFrameIndex() == 1; }));

  // Hidden, the window's only animated picture rests (and so do the ticks); shown, it moves on.
  gif->SetVisible(false);
  // The first 30 ms let any tick already under way land before the resting frame is taken.
  Driver::RunFor(30);
  const int rested = gif->GetFrameIndex();
  Driver::RunFor(200);
  EXPECT_EQ(gif->GetFrameIndex(), rested) << "a hidden picture moved";
  gif->SetVisible(true);
  EXPECT_TRUE(Driver::RunUntil([&] { return gif->GetFrameIndex() != rested; }));
}
