/*
 * Captures the default playback endpoint through an audio back end and folds each packet into a
 * rolling sample history. It transforms that history into 64 bands spread over 256 levels and
 * paints frames from a background and a foreground scheme, publishing a new picture only when its
 * inputs changed. Device work takes m_deviceMutex before m_mutex, while the back end's listener is
 * registered and cleared outside m_deviceMutex because a running notification takes it. Stop sets
 * m_closed first, so later registrations, reopen attempts and endpoint changes do nothing, then
 * joins the thread and drops capture and the back end.
 */
#include "lighting/Visualizer.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using platform::audio::Flow;
using platform::audio::Role;

constexpr int kMaxPacketsPerFrame = 256;  // a back end that never runs dry cannot hold the frame
constexpr wchar_t kDefaultLoopbackName[] = L"Default Loopback Device";

// Samples that are NaN or infinite count as silence, so one bad value cannot spread through the
// history and the transform.
float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0.0f; }

}  // namespace

// Each picture lives on the heap, so publishing a frame swaps two pointers instead of copying a
// whole frame under m_frameMutex.
Visualizer::Visualizer()
    : m_backSchemeFrame(std::make_unique<Frame>()),
      m_foreSchemeFrame(std::make_unique<Frame>()),
      m_backFrame(std::make_unique<Frame>()),
      m_frontFrame(std::make_unique<Frame>()) {}

Visualizer::~Visualizer() { Stop(); }

void Visualizer::SetBackend(std::unique_ptr<platform::audio::AudioBackend> backend) {
  std::lock_guard guard(m_deviceMutex);
  m_backend = std::move(backend);
}

void Visualizer::SetClock(platform::Clock* clock) {
  // Null falls back to the member SteadyClock; Now() reads whichever clock is current on each
  // call.
  m_clock.store(clock != nullptr ? clock : &m_steadyClock);
}

std::chrono::nanoseconds Visualizer::Now() { return m_clock.load()->now(); }

void Visualizer::Init() {
  // Registers the listener and builds the one-entry device list first, so OpenCapture at the end
  // has an index to check.
  EnumerateDevices();
  m_gain = 270;
  m_deviceIndex = 0;
  m_backBrightness = 100;
  m_backScheme = 0;
  m_foreScheme = 15;
  m_phase = 0.0f;
  {
    std::lock_guard guard(m_mutex);
    m_hann = visualizer::MakeWindow(1);
    m_hamming = visualizer::MakeWindow(2);
    m_blackman = visualizer::MakeWindow(3);
    // Weights rise linearly from 0.04 at index 0 to about 0.538 at index 255.
    for (int i = 0; i < 256; ++i) m_gainTable[i] = 0.04f + 0.5f * static_cast<float>(i) / 256.0f;
    m_levels.fill(0.0f);
  }
  OpenCapture();
}

bool Visualizer::StartThread() {
  std::lock_guard guard(m_threadMutex);
  // A thread starts at most once: a second call, or any call after Stop, returns false without
  // starting one.
  if (m_started || m_stopRequested) return false;
  m_started = true;
  m_running = true;
  m_thread = std::thread([this] { ThreadProc(); });
  m_threadHandle = m_thread.native_handle();
  return true;
}

void Visualizer::Stop() {
  std::lock_guard stopGuard(m_stopMutex);
  std::shared_ptr<platform::audio::AudioBackend> backend;
  {
    std::lock_guard guard(m_deviceMutex);
    // Setting m_closed under the device mutex makes any reopen, endpoint change or registration
    // that follows return early.
    m_closed = true;
    backend = m_backend;
  }
  // Waits for a notification in progress; none starts afterwards.
  if (backend) backend->SetDefaultChangedListener({});
  {
    std::lock_guard guard(m_threadMutex);
    m_running = false;
    m_stopRequested = true;
  }
  m_wake.notify_all();
  // A Stop that runs on the render thread itself skips the join, since a thread cannot join
  // itself.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();

  std::unique_ptr<platform::audio::CaptureStream> old;
  {
    std::lock_guard deviceGuard(m_deviceMutex);
    {
      std::lock_guard guard(m_mutex);
      old = std::move(m_capture);
      m_sampleHistory.fill(0.0f);
    }
    // The old stream is stopped outside m_mutex but still inside m_deviceMutex, so no reopen can
    // start a new stream in between.
    if (old) old->Stop();
    old.reset();
    m_backend.reset();  // the last owner disconnects from the sound server
  }
  // This local copy may be the last owner, so the back end can end here rather than at
  // m_backend.reset().
  backend.reset();
}

void Visualizer::RegisterListener() {
  std::shared_ptr<platform::audio::AudioBackend> backend;
  {
    std::lock_guard guard(m_deviceMutex);
    // After Stop no listener is registered again, so a late EnumerateDevices cannot subscribe once
    // more.
    if (m_closed) return;
    backend = m_backend;
  }
  // Outside the device mutex: registering waits for a running notification, which takes it.
  if (backend)
    backend->SetDefaultChangedListener([this](Flow flow, Role role) { OnDefaultDeviceChanged(flow, role); });
}

void Visualizer::EnumerateDevices() {
  RegisterListener();
  std::lock_guard deviceGuard(m_deviceMutex);
  ListDefaultEndpointLocked();
}

void Visualizer::ListDefaultEndpointLocked() {
  std::optional<platform::audio::Endpoint> endpoint;
  // The back end is asked outside m_mutex; that mutex is held only while the list is swapped.
  if (m_backend && !m_closed) endpoint = m_backend->DefaultEndpoint();
  {
    std::lock_guard guard(m_mutex);
    m_deviceNames.clear();
    m_devices.clear();
    if (endpoint) {
      m_deviceNames.emplace_back(kDefaultLoopbackName);
      m_devices.push_back(*endpoint);
    }
  }
  // Said once while it lasts: the render thread asks again every second.
  if (endpoint) {
    // Finding an endpoint resets the flag, so a later loss is reported again.
    m_loggedNoEndpoint = false;
  } else if (!m_loggedNoEndpoint) {
    m_loggedNoEndpoint = true;
    std::fprintf(stderr, "Visualizer: no audio playback endpoint; the music picture shows its background\n");
  }
}

void Visualizer::ReopenIfLost() {
  {
    std::lock_guard guard(m_mutex);
    // A quick check under m_mutex alone lets frames with a working stream skip the device mutex.
    if (m_capture) return;
  }
  std::lock_guard deviceGuard(m_deviceMutex);
  const auto now = std::chrono::steady_clock::now();
  if (!m_backend || m_closed || now < m_nextReopen) return;
  // The next attempt time moves forward before the try, so a failing open is retried at most once
  // a second; this uses the steady clock, not the injected one.
  m_nextReopen = now + kReopenEvery;
  {
    std::lock_guard guard(m_mutex);
    if (m_capture) return;  // opened meanwhile by the page or a default-endpoint change
  }
  ListDefaultEndpointLocked();
  OpenCaptureLocked();
}

void Visualizer::OpenCapture() {
  std::lock_guard deviceGuard(m_deviceMutex);
  OpenCaptureLocked();
}

void Visualizer::OpenCaptureLocked() {
  std::unique_ptr<platform::audio::CaptureStream> old;
  {
    std::lock_guard guard(m_mutex);
    old = std::move(m_capture);
  }
  // The old stream ends before a new one opens.
  if (old) old->Stop();
  old.reset();
  {
    std::lock_guard guard(m_mutex);
    const int count = static_cast<int>(m_devices.size());
    const int index = m_deviceIndex.load();
    // An out-of-range index is reset to 0 when the list has entries; with an empty list nothing
    // opens and the old stream stays closed.
    if (index < 0 || index >= count) {
      if (count == 0) return;
      m_deviceIndex = 0;
    }
  }
  if (!m_backend || m_closed) return;
  // The one entry stands for whichever playback endpoint is the default at this moment.
  const std::optional<platform::audio::Endpoint> endpoint = m_backend->DefaultEndpoint();
  if (!endpoint) return;
  std::unique_ptr<platform::audio::CaptureStream> stream = m_backend->OpenLoopback(*endpoint);
  std::lock_guard guard(m_mutex);
  m_capture = std::move(stream);
  // The 100 ms silence rule counts from this open, not from the previous stream's last packet.
  m_lastPacket = Now();
}

void Visualizer::OnDefaultDeviceChanged(Flow flow, Role role) {
  if (flow != Flow::kRender || role != Role::kConsole) return;
  std::lock_guard deviceGuard(m_deviceMutex);
  if (!m_backend || m_closed) return;
  const std::optional<platform::audio::Endpoint> endpoint = m_backend->DefaultEndpoint();
  {
    std::lock_guard guard(m_mutex);
    m_deviceNames.clear();
    m_devices.clear();
    // An endpoint that vanished leaves an empty list and returns before reopening, so the current
    // stream keeps running until it reports loss.
    if (!endpoint) return;
    m_deviceNames.emplace_back(kDefaultLoopbackName);
    m_devices.push_back(*endpoint);
  }
  OpenCaptureLocked();
}

void Visualizer::AnalyzeOnce() { Analyze(m_gain.load()); }

void Visualizer::RenderOnce() {
  if (m_active.load() == 0) return;
  RenderFrame();
}

Visualizer::ThreadWaits Visualizer::Waits() const {
  std::lock_guard guard(m_threadMutex);
  return m_waits;
}

void Visualizer::WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds length) {
  ++m_waits.begun;
  const auto deadline = std::chrono::steady_clock::now() + length;
  // wait_until returns the predicate's value, so a wait counts as cut short only when m_running
  // went false before the deadline passed.
  if (m_wake.wait_until(lock, deadline, [this] { return !m_running; }) &&
      std::chrono::steady_clock::now() < deadline)
    ++m_waits.cutShort;
}

void Visualizer::ThreadProc() {
  std::unique_lock lock(m_threadMutex);
  while (m_running) {
    // While inactive the thread checks every 500 ms, and Stop's notify ends the nap at once.
    if (m_active.load() == 0) {
      WaitLocked(lock, std::chrono::milliseconds(500));
      continue;
    }
    // The thread mutex is released for the frame, so Stop, Waits and RenderThreadCpuTime are not
    // held up by rendering.
    lock.unlock();
    RenderFrame();
    lock.lock();
    WaitLocked(lock, std::chrono::milliseconds(15));
  }
}

void Visualizer::RenderFrame() {
  ReopenIfLost();
  const int gain = m_gain.load();
  const int foreScheme = m_foreScheme.load();
  const int backScheme = m_backScheme.load();
  const int backBrightness = m_backBrightness.load();
  Analyze(gain);
  float phase = m_phase.load(std::memory_order_relaxed);
  // The phase stays within 0 to 360: with a step of 5, a phase of 358 is stored as 363 and read
  // back as 0 on the next frame.
  if (phase >= 360.0f) phase = 0.0f;
  if (phase < 0.0f) phase = 360.0f;
  // A render-thread frame touches the 64 KB pictures only where something changed: the foreground
  // only while a column is lit, the composition only when its inputs changed. A silent analyser
  // with still schemes then costs the analysis alone.
  const visualizer::LitColumns lit = visualizer::FindLitColumns(m_displayLevels);
  // The background is refreshed every frame even when nothing is lit, since it is then all the
  // picture shows.
  RefreshScheme(m_backFill, backScheme, backBrightness, phase, *m_backSchemeFrame);
  const bool anyLit = lit.Any();
  if (anyLit) RefreshScheme(m_foreFill, foreScheme, 100, phase, *m_foreSchemeFrame);
  // A fore version of 0 while nothing is lit keeps foreground repaints out of the comparison; any
  // column lighting up changes lit and forces a new composition.
  const Composed composed{m_backFill.version, anyLit ? m_foreFill.version : 0, lit};
  if (!(composed == m_frontComposed)) {
    visualizer::ComposeFrame(lit, *m_foreSchemeFrame, *m_backSchemeFrame, *m_backFrame);
    {
      std::lock_guard guard(m_frameMutex);
      // Only the pointer swap holds m_frameMutex, so readers wait at most for a swap; the old
      // front becomes the next back buffer.
      std::swap(m_frontFrame, m_backFrame);
    }
    m_frontComposed = composed;
  }
  m_phase.store(phase + kPhaseStep / 100.0f, std::memory_order_relaxed);
  m_framesRendered.fetch_add(1, std::memory_order_relaxed);
}

void Visualizer::RefreshScheme(SchemeFill& fill, int scheme, int brightness, float phase, Frame& frame) {
  // Version 0 means never painted, so the first call always paints; a still scheme ignores the
  // phase, so only a scheme or brightness change repaints it.
  if (fill.version != 0 && fill.scheme == scheme && fill.brightness == brightness &&
      (fill.phase == phase || !visualizer::SchemeMoves(scheme)))
    return;
  visualizer::FillScheme(scheme, brightness, phase, frame);
  // The shared counter is pre-incremented from 0, so issued versions start at 1 and never repeat
  // between the two fills.
  fill = SchemeFill{scheme, brightness, phase, ++m_fillVersions};
}

void Visualizer::DrainLocked(int gain) {
  // Without capture the history is zeroed on every frame, so the levels decay towards silence.
  if (!m_capture) {
    m_sampleHistory.fill(0.0f);
    return;
  }
  // Example: gain 270, the Init default, scales each averaged sample by 540.
  const float scale = 2.0f * static_cast<float>(gain);
  bool received = false;
  for (int packets = 0; packets < kMaxPacketsPerFrame; ++packets) {
    const platform::audio::Packet packet = m_capture->Next();
    // A packet with no frames ends the drain for this frame.
    if (packet.frames <= 0) break;
    if (packet.data == nullptr) {
      // Capture is lost: it stays off until the next OpenCapture.
      m_capture->Stop();
      m_capture.reset();
      m_sampleHistory.fill(0.0f);
      return;
    }
    received = true;
    // Groups of four floats, as many as half the frames give, but never past the packet's end.
    const int64_t values = packet.channels > 0 ? int64_t{packet.frames} * packet.channels : 0;
    // Example: 480 frames of 2 channels give 960 values and min(120, 240) = 120 groups; 3 mono
    // frames give min(1, 0) = 0 groups, so nothing is read.
    const int64_t groups = std::min<int64_t>((int64_t{packet.frames} + 3) / 4, values / 4);
    for (int64_t first = 0; first < groups;) {
      // Chunks of at most 256 groups keep 2 * count within the history, so kept is never negative.
      const int count = static_cast<int>(std::min<int64_t>(groups - first, 256));
      float fresh[256];
      for (int g = 0; g < count; ++g) {
        const float* group = packet.data + 4 * (first + g);
        const float mean = (FiniteOrZero(group[0]) + FiniteOrZero(group[1]) + FiniteOrZero(group[2]) +
                            FiniteOrZero(group[3])) /
                           4.0f;
        fresh[g] = FiniteOrZero(mean * scale);
      }
      // Each sample moves the history two places towards the start and fills positions 510, 511.
      const int kept = visualizer::kFftValues - 2 * count;
      std::memmove(m_sampleHistory.data(), m_sampleHistory.data() + 2 * count, sizeof(float) * kept);
      for (int g = 0; g < count; ++g)
        m_sampleHistory[kept + 2 * g] = m_sampleHistory[kept + 2 * g + 1] = fresh[g];
      first += count;
    }
    m_capture->Release();
  }
  const std::chrono::nanoseconds now = Now();
  if (received) {
    m_lastPacket = now;
  } else if (now - m_lastPacket >= kSilenceAfter) {
    m_sampleHistory.fill(0.0f);  // an idle sink sends nothing: what is left is no longer playing
  }
}

void Visualizer::Analyze(int gain) {
  std::lock_guard guard(m_mutex);
  // Each frame first scales every level by 0.8, so a level that is not renewed falls to about a
  // third in five frames (0.8^5 is about 0.33).
  const float decay = static_cast<float>(kDecayPercent) / 100.0f;
  for (float& level : m_levels) level *= decay;

  DrainLocked(gain);

  // The transform works on a copy, so the history keeps its raw samples for the next frame's
  // shift.
  alignas(32) History work = m_sampleHistory;
  if (kWindowType == 1) visualizer::ApplyWindow(work.data(), m_hann);
  if (kWindowType == 2) visualizer::ApplyWindow(work.data(), m_hamming);
  if (kWindowType == 3) visualizer::ApplyWindow(work.data(), m_blackman);
  visualizer::RealFFT(work.data());
  // Index 0 takes the value at index 2, which the loop below reads as band 1's real part.
  work[0] = work[2];
  visualizer::ApplyWindow(work.data(), m_gainTable);

  for (int band = 0; band < 64; ++band) {
    const float re = work[2 * band];
    const float im = work[2 * band + 1];
    const float magnitude = std::sqrt(re * re + im * im);
    // A magnitude of 0 gives minus infinity here, which never replaces a level.
    float value = 0.5f * std::log10(1.1f * magnitude) + 0.9f * magnitude;
    // Example: magnitude 1 gives 0.5 * log10(1.1) + 0.9, about 0.92. Magnitude 0.1 gives about
    // -0.39, which cannot beat a level that is kept at 0 or more.
    value = std::min(value, 1.0f);
    float& level = m_levels[4 * band];
    if (value > level) level = value;
    if (level < 0.0f) level = 0.0f;
    // Each band fills four neighbouring levels, so 64 bands cover the 256 columns before
    // smoothing.
    m_levels[4 * band + 1] = m_levels[4 * band + 2] = m_levels[4 * band + 3] = level;
  }

  visualizer::SmoothLevels(m_levels, kSmoothMode, kSmoothWidth);

  // With kLevelBlend of 1 the display levels take the smoothed levels exactly.
  for (int i = 0; i < 256; ++i) m_displayLevels[i] += (m_levels[i] - m_displayLevels[i]) * kLevelBlend;
}

std::vector<std::wstring> Visualizer::DeviceNames() const {
  std::lock_guard guard(m_mutex);
  return m_deviceNames;
}

void Visualizer::CopyFrontFrame(Frame& out) const {
  std::lock_guard guard(m_frameMutex);
  out = *m_frontFrame;
}

uint32_t Visualizer::FrontPixel(int row, int column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kCols) return 0;
  std::lock_guard guard(m_frameMutex);
  return (*m_frontFrame)[static_cast<size_t>(row * kCols + column)];
}

Visualizer::Levels Visualizer::LevelsView() const {
  std::lock_guard guard(m_mutex);
  return m_levels;
}

Visualizer::Levels Visualizer::DisplayLevelsView() const {
  std::lock_guard guard(m_mutex);
  return m_displayLevels;
}

Visualizer::History Visualizer::SampleHistoryView() const {
  std::lock_guard guard(m_mutex);
  return m_sampleHistory;
}

bool Visualizer::Capturing() const {
  std::lock_guard guard(m_mutex);
  return m_capture != nullptr;
}

std::chrono::nanoseconds Visualizer::RenderThreadCpuTime() const {
  std::lock_guard guard(m_threadMutex);
  // Without a running thread, or when a clock query fails, the result is 0.
  if (!m_running) return std::chrono::nanoseconds(0);
  clockid_t id;
  timespec spent{};
  if (pthread_getcpuclockid(m_threadHandle, &id) != 0) {
    return std::chrono::nanoseconds(0);
  }
  if (clock_gettime(id, &spent) != 0) return std::chrono::nanoseconds(0);
  return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}
