// The X11 back end of input synthesis: presses keys with the XTest extension and reads the
// server's current key map (XKB) to find the key of a character. Characters no key gives are
// typed by binding their keysym to a spare key code. A program looks the key code up in the
// server's key map only when it gets round to the press, which on a busy machine can be long after
// it was sent; so a binding stays while typing goes on, is announced again before each press, and
// is removed only after a quiet spell (or when the synthesiser ends). Builds without X11 or XTest
// get a stand-in whose Send returns false and whose VkKeyScan returns -1.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/input/input_synth.h"

namespace platform::input {

class X11InputSynth final : public InputSynth {
 public:
  // `display` names the X server; empty takes $DISPLAY. The connection is opened on first use;
  // when that fails (or the server lacks XTest) the reason is logged once and every Send is false.
  explicit X11InputSynth(std::string display = {});
  ~X11InputSynth() override;
  X11InputSynth(const X11InputSynth&) = delete;
  X11InputSynth& operator=(const X11InputSynth&) = delete;

  bool Send(std::span<const KeyInput> inputs) override;
  int VkKeyScan(char16_t ch) override;

  struct Connection;

 private:
  // The open connection, or null when there is none (opened on the first call).
  Connection* Connect();

  // Removes every binding this synthesiser holds; mutex_ held.
  void ReleaseHeld();
  // Removes the bindings once typing has been quiet for a while; runs on janitor_.
  void ReleaseWhenQuiet();

  // One thread at a time on the connection: callers and janitor_ alike (Xlib itself is not made
  // thread-safe, so nothing may touch the display without this lock).
  std::mutex mutex_;
  std::string displayName_;
  bool tried_ = false;
  std::unique_ptr<Connection> connection_;
  char16_t pendingHigh_ = 0;  // a high surrogate whose low half has not come yet
  std::chrono::steady_clock::time_point lastSend_;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread janitor_;  // started with the first binding
};

}  // namespace platform::input
