#include "platform/input/input_synth_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/input/evdev_keys.h"

namespace platform::input {

struct X11InputSynth::Connection {
  Display* display = nullptr;
  int minKeycode = 0;
  int maxKeycode = 0;
  // Spare key codes bound to a keysym by this synthesiser, kept while typing goes on.
  struct Held {
    int keycode;
    unsigned long sym;
    std::chrono::steady_clock::time_point used;  // when it was last pressed
  };
  std::vector<Held> held;
  // Each kind of refusal is logged once per connection, not once per character.
  bool loggedNoSpare = false;
  bool loggedSurrogate = false;
  bool loggedUnknownKey = false;

  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

namespace {

// X key codes are the kernel's input codes moved up by 8.
constexpr int kKeycodeOffset = 8;
// How long bindings outlive the last key sent. A program looks a key code up in the server's key
// map as it stands when it handles the press (Xlib and xkbcommon fetch the map anew when told of a
// change), which on a busy machine can be long after the press was sent; the binding must still be
// there then, or the program reads the key as unbound and the character is lost.
constexpr auto kHoldTime = std::chrono::seconds(5);
// A held key code is bound to another character only once its last press is this old, for the
// same reason; a text with more distinct characters than there are spare key codes waits.
constexpr auto kRebindAge = std::chrono::milliseconds(1500);
// The pause between a new binding and its first press. A plain Xlib program fetches its key map
// only when it handles its first key, and asks to be told of changes only after that; a binding
// made in between reaches it solely through the announcement that comes after the pause.
constexpr auto kSettleTime = std::chrono::milliseconds(50);

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The keysym of a character: Latin-1 keysyms are the character's code, every other character
// has the Unicode keysym.
KeySym KeysymFor(char32_t ch) {
  if ((ch >= 0x20 && ch <= 0x7E) || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  return 0x01000000 | ch;
}

// True when the key type reaches level 1 (the second) with Shift alone, as two-level and
// alphabetic keys do (a keypad key needs Num Lock instead).
bool ShiftGivesLevelOne(const XkbKeyTypeRec& type) {
  for (int i = 0; i < type.map_count; ++i) {
    const XkbKTMapEntryRec& entry = type.map[i];
    if (entry.active && entry.level == 1 && entry.mods.mask == ShiftMask) return true;
  }
  return false;
}

// The group key `keycode` uses while the keyboard is in `group`, by the key's own rule for groups
// it does not have; -1 for a key without symbols.
int EffectiveGroup(XkbDescPtr xkb, int keycode, int group) {
  const int groups = XkbKeyNumGroups(xkb, keycode);
  if (groups <= 0) return -1;
  if (group < groups) return group;
  const unsigned char info = XkbKeyGroupInfo(xkb, keycode);
  switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
      return groups - 1;
    case XkbRedirectIntoRange: {
      const int target = XkbOutOfRangeGroupNumber(info);
      return target < groups ? target : 0;
    }
    default:
      return group % groups;
  }
}

// Key codes without any keysym, highest first: free to bind for a moment.
std::vector<int> SpareKeycodes(Display* display, int minKeycode, int maxKeycode) {
  std::vector<int> spare;
  int perKeycode = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1,
                                    &perKeycode);
  if (!map) return spare;
  for (int keycode = maxKeycode; keycode >= minKeycode; --keycode) {
    const KeySym* syms = map + static_cast<size_t>(keycode - minKeycode) * static_cast<size_t>(perKeycode);
    bool empty = true;
    for (int i = 0; i < perKeycode && empty; ++i) empty = syms[i] == NoSymbol;
    if (empty) spare.push_back(keycode);
  }
  XFree(map);
  return spare;
}

void BindKeycode(Display* display, int keycode, KeySym sym) {
  // The same keysym on both levels, so that a Shift the user holds does not change it.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(display, keycode, 2, syms, 1);
}

// Whether `keycode` still gives `sym` (another program may have loaded a layout meanwhile). The
// server may repeat the two bound keysyms in further columns.
bool StillBound(Display* display, int keycode, KeySym sym) {
  int per = 0;
  KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &per);
  if (!syms) return false;
  const bool bound = per >= 2 && syms[0] == sym && syms[1] == sym;
  XFree(syms);
  return bound;
}

bool IsHeld(const X11InputSynth::Connection& connection, int keycode) {
  return std::any_of(connection.held.begin(), connection.held.end(),
                     [keycode](const X11InputSynth::Connection::Held& h) { return h.keycode == keycode; });
}

// Lets Xlib see the mapping notifications that come back to this connection, and drops them and
// anything else, so the queue does not grow.
void DrainEvents(Display* display) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
  }
}

}  // namespace

X11InputSynth::X11InputSynth(std::string display) : displayName_(std::move(display)) {}

X11InputSynth::~X11InputSynth() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (janitor_.joinable()) janitor_.join();
  std::lock_guard lock(mutex_);
  ReleaseHeld();
}

void X11InputSynth::ReleaseHeld() {
  Connection* connection = connection_.get();
  if (!connection || connection->held.empty()) return;
  Display* display = connection->display;
  // A key code another program has bound since is its own now and stays as it is.
  for (const Connection::Held& held : connection->held)
    if (StillBound(display, held.keycode, held.sym)) BindKeycode(display, held.keycode, NoSymbol);
  connection->held.clear();
  XSync(display, False);
  DrainEvents(display);
}

void X11InputSynth::ReleaseWhenQuiet() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!connection_ || connection_->held.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto due = lastSend_ + kHoldTime;
    if (std::chrono::steady_clock::now() >= due)
      ReleaseHeld();
    else
      wake_.wait_until(lock, due);
  }
}

X11InputSynth::Connection* X11InputSynth::Connect() {
  if (connection_) return connection_.get();
  if (tried_) return nullptr;
  tried_ = true;
  const char* name = displayName_.empty() ? nullptr : displayName_.c_str();
  Display* display = XOpenDisplay(name);
  if (!display) {
    std::fprintf(stderr, "[input] no X display %scould be opened: keys and texts are not typed\n",
                 name ? (std::string("\"") + name + "\" ").c_str() : "");
    return nullptr;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "[input] the X server has no XTest extension: keys and texts are not typed\n");
    XCloseDisplay(display);
    return nullptr;
  }
  int opcode = 0;
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "[input] the X server has no XKB extension: keys and texts are not typed\n");
    XCloseDisplay(display);
    return nullptr;
  }
  connection_ = std::make_unique<Connection>();
  connection_->display = display;
  XDisplayKeycodes(display, &connection_->minKeycode, &connection_->maxKeycode);
  return connection_.get();
}

int X11InputSynth::VkKeyScan(char16_t ch) {
  // Control characters come from fixed keys on every layout.
  switch (ch) {
    case 8:
      return 0x08;
    case 9:
      return 0x09;
    case 10:
      return 0x20D;  // Ctrl + Enter
    case 13:
      return 0x0D;
    case 27:
      return 0x1B;
    default:
      break;
  }
  if (ch < 0x20 || ch == 0x7F || IsHighSurrogate(ch) || IsLowSurrogate(ch)) return -1;

  std::lock_guard lock(mutex_);
  Connection* connection = Connect();
  if (!connection) return -1;
  Display* display = connection->display;
  XkbStateRec state;
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return -1;
  XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!xkb) return -1;
  const KeySym wanted = KeysymFor(ch);
  int result = -1;
  // A key giving the character without Shift wins over one giving it with Shift.
  for (int level = 0; level < 2 && result < 0; ++level) {
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code && result < 0; ++keycode) {
      const int vk = EvdevToVirtualKey(keycode - kKeycodeOffset);
      if (vk == 0 || IsHeld(*connection, keycode)) continue;  // a held binding is no key of the layout
      const int group = EffectiveGroup(xkb, keycode, state.group);
      if (group < 0 || level >= XkbKeyGroupWidth(xkb, keycode, group)) continue;
      if (level == 1 && !ShiftGivesLevelOne(*XkbKeyKeyType(xkb, keycode, group))) continue;
      if (XkbKeySymEntry(xkb, keycode, level, group) == wanted) result = vk | (level == 1 ? 0x100 : 0);
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  return result;
}

bool X11InputSynth::Send(std::span<const KeyInput> inputs) {
  std::lock_guard lock(mutex_);
  Connection* connection = Connect();
  if (!connection) return false;
  Display* display = connection->display;

  // Spare key codes used in this batch: which UTF-16 unit pressed each, and whether it is down.
  struct Binding {
    KeySym sym;
    int keycode;
    char16_t unit;
    bool down;
  };
  std::vector<Binding> bindings;
  std::vector<int> spare;
  bool spareRead = false;
  bool ok = true;
  std::vector<Connection::Held>& held = connection->held;
  auto usedInBatch = [&bindings](int keycode) {
    return std::any_of(bindings.begin(), bindings.end(),
                       [keycode](const Binding& b) { return b.keycode == keycode; });
  };
  // The key code that types `sym`, bound and announced: one held for it already, a free one, or
  // the held one pressed longest ago that this batch does not use; -1 when there is none.
  auto keycodeFor = [&](KeySym sym) -> int {
    for (auto it = held.begin(); it != held.end(); ++it) {
      if (it->sym != sym) continue;
      if (StillBound(display, it->keycode, sym)) {
        // Announced once more: a program that missed the first announcement (see kSettleTime)
        // reads the binding anew before it gets to this press.
        BindKeycode(display, it->keycode, sym);
        return it->keycode;
      }
      held.erase(it);  // another program took the key code over: bind afresh
      break;
    }
    if (!spareRead) spare = SpareKeycodes(display, connection->minKeycode, connection->maxKeycode);
    spareRead = true;
    int keycode = -1;
    if (!spare.empty()) {
      keycode = spare.front();
      spare.erase(spare.begin());
      held.push_back({keycode, sym, std::chrono::steady_clock::now()});
    } else {
      Connection::Held* oldest = nullptr;
      for (Connection::Held& h : held)
        if (!usedInBatch(h.keycode) && (!oldest || h.used < oldest->used)) oldest = &h;
      if (!oldest) return -1;
      // Its last character may still be on its way to a program: let that be looked up first.
      std::this_thread::sleep_until(oldest->used + kRebindAge);
      oldest->sym = sym;
      keycode = oldest->keycode;
    }
    BindKeycode(display, keycode, sym);
    XSync(display, False);
    std::this_thread::sleep_for(kSettleTime);
    BindKeycode(display, keycode, sym);
    return keycode;
  };

  auto logLoneSurrogate = [&] {
    if (!connection->loggedSurrogate) std::fprintf(stderr, "[input] a lone UTF-16 surrogate was not typed\n");
    connection->loggedSurrogate = true;
  };
  // A high surrogate followed by anything but a low one stands alone and types nothing.
  auto dropPendingHigh = [&] {
    if (!pendingHigh_) return;
    pendingHigh_ = 0;
    logLoneSurrogate();
  };

  for (const KeyInput& input : inputs) {
    const bool up = (input.flags & KEYEVENTF_KEYUP) != 0;
    if (!(input.flags & KEYEVENTF_UNICODE)) {
      dropPendingHigh();
      const int evdev = VirtualKeyToEvdev(input.vk);
      const int keycode = evdev + kKeycodeOffset;
      if (evdev == 0 || keycode < connection->minKeycode || keycode > connection->maxKeycode) {
        if (!connection->loggedUnknownKey)
          std::fprintf(stderr, "[input] virtual key %u has no key here and was not pressed\n", input.vk);
        connection->loggedUnknownKey = true;
        ok = false;
        continue;
      }
      XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), up ? False : True, CurrentTime);
      continue;
    }

    const char16_t unit = input.scan;
    if (up) {
      // A release lets go of the key its unit pressed; the high half of a pair pressed nothing.
      for (Binding& binding : bindings)
        if (binding.unit == unit && binding.down) {
          XTestFakeKeyEvent(display, static_cast<unsigned>(binding.keycode), False, CurrentTime);
          binding.down = false;
        }
      continue;
    }
    char32_t ch = unit;
    if (IsHighSurrogate(unit)) {
      dropPendingHigh();
      pendingHigh_ = unit;
      continue;
    }
    if (IsLowSurrogate(unit)) {
      if (!pendingHigh_) {
        logLoneSurrogate();
        ok = false;
        continue;
      }
      ch = 0x10000 + ((static_cast<char32_t>(pendingHigh_) - 0xD800) << 10) + (unit - 0xDC00);
      pendingHigh_ = 0;
    } else {
      dropPendingHigh();
    }

    const KeySym sym = KeysymFor(ch);
    Binding* binding = nullptr;
    for (Binding& b : bindings)
      if (b.sym == sym) binding = &b;
    if (!binding) {
      const int keycode = keycodeFor(sym);
      if (keycode < 0) {
        if (!connection->loggedNoSpare)
          std::fprintf(stderr, "[input] no spare key code is free: a character was not typed\n");
        connection->loggedNoSpare = true;
        ok = false;
        continue;
      }
      bindings.push_back({sym, keycode, unit, false});
      binding = &bindings.back();
    }
    binding->unit = unit;
    XTestFakeKeyEvent(display, static_cast<unsigned>(binding->keycode), True, CurrentTime);
    binding->down = true;
  }

  // No key stays down past its batch (the server would repeat it). The bindings stay until typing
  // has been quiet for a while.
  for (const Binding& binding : bindings)
    if (binding.down) XTestFakeKeyEvent(display, static_cast<unsigned>(binding.keycode), False, CurrentTime);
  XSync(display, False);
  const auto now = std::chrono::steady_clock::now();
  for (Connection::Held& h : held)
    if (usedInBatch(h.keycode)) h.used = now;
  lastSend_ = now;
  if (!held.empty() && !janitor_.joinable()) janitor_ = std::thread([this] { ReleaseWhenQuiet(); });
  wake_.notify_all();
  // The mapping changes come back to this connection as notifications too.
  DrainEvents(display);
  return ok;
}

}  // namespace platform::input
