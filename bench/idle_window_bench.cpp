// Cost of a keyboard window left open on one page: the window over the simulated keyboard,
// offscreen, shown on each tab in turn, while the worker makes a fixed number of passes at its
// pace of 30 ms on a thread of its own (the page's idle job: read-back, live preview, music
// colours) and the user interface thread runs its own loop (the views' animation ticks, painting):
//
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_idle_window_bench --benchmark_repetitions=3
//     --benchmark_enable_random_interleaving=true --benchmark_format=json > idle.json  (one line)
//   bench/check_idle_window_bench.py idle.json
//
// BM_Idle/<page>/shown    the passes with the page as it is; cpu_us_per_pass is the process's CPU
//                         time over the passes per pass, painted_px_per_pass the pixels the
//                         window's widgets painted per pass
// BM_Idle/<page>/hidden   the anchor: the same passes with the page's key picture hidden, what a
//                         pass costs without drawing the picture
//
// Pages: the still ones (key assignment, macros, lighting with steady colours read back, screen,
// custom mode, music in silence, settings) and the animating ones (lighting reading back colours
// that change every pass, the custom effect editor's live preview of a new scheme with every key
// sweeping, music with a test tone).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "keyboard/CustomLightModePageIds.h"
#include "keyboard/CustomLightPageIds.h"
#include "keyboard/KeyboardDlg.h"
#include "keyboard/LightPageIds.h"
#include "keyboard/MusicPageIds.h"
#include "keyboard_world.h"
#include "platform/audio/fake/fake_audio_backend.h"
#include "tone_packet.h"
#include "zuvi/custom_light_mode.h"
#include "zuvi/tab.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPasses = 100;  // three seconds at the worker's pace
constexpr int kSettlePasses = 10;
constexpr auto kPassPeriod = std::chrono::milliseconds(30);

enum class Feed { kNone, kChangingColours, kSweep, kTone };

struct Page {
  const char* name;
  int tab;
  int view;  // the page's key picture; 0: none
  Feed feed;
};

constexpr Page kPages[] = {
    {"KeyAssign", TabKeyAssign, kb_ids::kKeyAssignView, Feed::kNone},
    {"Macros", TabMacro, 0, Feed::kNone},
    {"Lighting", TabLighting, kb_ids::kLightingView, Feed::kNone},
    {"LightingChanging", TabLighting, kb_ids::kLightingView, Feed::kChangingColours},
    {"Screen", TabScreen, 0, Feed::kNone},
    {"CustomMode", TabCustomLightMode, kb_ids::kCustomLightModeView, Feed::kNone},
    {"CustomEffect", TabCustomLight, kb_ids::kCustomLightView, Feed::kSweep},
    {"MusicSilence", TabMusic, kb_ids::kMusicView, Feed::kNone},
    {"MusicTone", TabMusic, kb_ids::kMusicView, Feed::kTone},
    {"Settings", TabSettings, kb_ids::kSettingsView, Feed::kNone},
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sums the pixels of every paint event any widget gets.
class PaintMeter : public QObject {
 public:
  long long pixels = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && object->isWidgetType())
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
        pixels += static_cast<long long>(r.width()) * r.height();
    return false;
  }
};

// A 440 Hz tone at three tenths of full scale.
platform::audio::FakeAudioBackend::ScriptedPacket TonePacket(int start) {
  return bench_support::TonePacket(start, 440.0, 0.3);
}

// A colour for every LED that moves on with each pass, as an effect running on the keyboard.
std::vector<std::array<uint8_t, 3>> Colours(int pass) {
  std::vector<std::array<uint8_t, 3>> colours(160);
  for (size_t i = 0; i < colours.size(); ++i) {
    const int phase = static_cast<int>(i) * 7 + pass * 11;
    colours[i] = {static_cast<uint8_t>(phase), static_cast<uint8_t>(255 - phase),
                  static_cast<uint8_t>(phase * 3)};
  }
  return colours;
}

// `passes` worker passes at the worker's pace on a thread of their own while this thread runs the
// user interface's loop.
void RunPasses(bench_support::KeyboardWorld<platform::SteadyClock>& world, const Page& page, int passes,
               int first, platform::audio::FakeAudioBackend* audio) {
  KeyboardDlg& dlg = world.dlg();
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    auto next = Clock::now();
    for (int i = 0; i < passes; ++i) {
      if (page.feed == Feed::kChangingColours) world.sim().keyboard(0).setRgbColors(Colours(first + i));
      if (page.feed == Feed::kTone && audio)
        for (int k = 0; k < 3; ++k) audio->QueuePacket(TonePacket((first + i) * 1440 + k * 480));
      dlg.Run();
      next += kPassPeriod;
      std::this_thread::sleep_until(next);
    }
    done = true;
    QMetaObject::invokeMethod(
        &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  while (!done) loop.exec();
  worker.join();
  QCoreApplication::processEvents();
}

void BM_Idle(benchmark::State& state, const Page& page, bool hidden) {
  platform::audio::FakeAudioBackend* audio = nullptr;
  bench_support::KeyboardWorld<platform::SteadyClock> world(
      "idle", [&audio](KeyboardDlg::Services& services) {
        services.makeAudio = [&audio]() -> std::unique_ptr<platform::audio::AudioBackend> {
          auto backend = std::make_unique<platform::audio::FakeAudioBackend>();
          backend->SetEndpoint(platform::audio::Endpoint{"bench"});
          audio = backend.get();
          return backend;
        };
      });
  KeyboardDlg& dlg = world.dlg();
  world.main().ShowWindow(SW_SHOW);
  auto* tabs = dlg.GetControlAs<MTabCtrl>(kb_ids::kTabs);
  for (int i = 0; tabs && i < tabs->GetItemCount(); ++i)
    if (tabs->GetItemID(i) == page.tab) tabs->SetSelectItem(i);
  if (dlg.m_curTab.load() != page.tab) {
    state.SkipWithError("the page's tab could not be shown");
    return;
  }
  // The effect editor previews a new scheme with every key running the sweep, which moves each
  // key every pass.
  if (page.feed == Feed::kSweep && dlg.OnNewCustomLight() != 1) {
    state.SkipWithError("no scheme could be made to edit");
    return;
  }
  if (page.feed == Feed::kSweep)
    if (CustomLightMode* editor = dlg.GetCustomLightView(kb_ids::kCustomLightView)) {
      editor->ResetAllItemCheck(true);
      editor->SetKeyLightMode(2);
      editor->ResetAllItemCheck(false);
    }
  if (hidden && page.view)
    if (MControl* view = dlg.GetControl(page.view)) view->SetVisible(false);
  // The tasks entering the page queued, and the page's first pictures.
  world.Drain();
  RunPasses(world, page, kSettlePasses, 0, audio);

  PaintMeter meter;
  QCoreApplication::instance()->installEventFilter(&meter);
  double cpu = 0;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    RunPasses(world, page, kPasses, kSettlePasses, audio);
    cpu = ProcessCpuSeconds() - start;
  }
  QCoreApplication::instance()->removeEventFilter(&meter);
  state.counters["cpu_us_per_pass"] = cpu / kPasses * 1e6;
  state.counters["painted_px_per_pass"] = static_cast<double>(meter.pixels) / kPasses;
}

const bool registered = [] {
  for (const Page& page : kPages)
    for (bool hidden : {false, true})
      benchmark::RegisterBenchmark(
          (std::string("BM_Idle/") + page.name + (hidden ? "/hidden" : "/shown")).c_str(),
          [&page, hidden](benchmark::State& state) { BM_Idle(state, page, hidden); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  return true;
}();

}  // namespace
