// A person at a private X server with a desktop session: a window manager and a notification
// area run as their own programs (SessionProgram); XTest moves the pointer, clicks (paced like a
// hand, or as a touchpad's instant tap) and types; the window list, window titles and the
// screen's pixels are read back from the server. Every wait is bounded.
#pragma once

// Qt first: the X11 headers define macros (Status, CursorShape) that Qt's headers use as names.
#include <QImage>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xtest {

using Clock = std::chrono::steady_clock;

struct TopLevel {
  Window id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
  bool overrideRedirect = false;
};

// A program of the desktop session (window manager, tray) on `display`, ended with the scope.
class SessionProgram {
 public:
  SessionProgram(const std::string& display, std::vector<std::string> args) {
    std::vector<std::string> lines;
    for (char** entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, "DISPLAY=", 8) != 0) lines.emplace_back(*entry);
    lines.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& line : lines) envp.push_back(line.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SessionProgram() { Stop(); }
  SessionProgram(const SessionProgram&) = delete;
  SessionProgram& operator=(const SessionProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) != pid_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, WNOHANG);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class Desktop {
 public:
  explicit Desktop(const std::string& display) {
    x_ = XOpenDisplay(display.c_str());
    if (!x_) return;
    // The programs' windows come and go while the desktop looks at them: a request about a window
    // that has just gone fails (BadWindow) and is simply passed over, never the end of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event, error, major, minor;
    xtest_ = XTestQueryExtension(x_, &event, &error, &major, &minor);
    root_ = DefaultRootWindow(x_);
  }
  ~Desktop() {
    if (x_) XCloseDisplay(x_);
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool Ready() const { return x_ && xtest_; }
  int ScreenWidth() const { return DisplayWidth(x_, DefaultScreen(x_)); }
  int ScreenHeight() const { return DisplayHeight(x_, DefaultScreen(x_)); }

  // Starts the window manager (openbox) and waits until it manages the screen.
  std::unique_ptr<SessionProgram> StartWindowManager(const std::string& display) {
    auto wm = std::make_unique<SessionProgram>(display, std::vector<std::string>{"openbox", "--sm-disable"});
    const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    if (!wm->Started() || !WaitUntil([&] { return HasProperty(root_, check); }, 20000)) return nullptr;
    return wm;
  }
  // Starts a notification area (trayer, a strip at the screen's top right) and waits until it
  // owns the tray selection.
  std::unique_ptr<SessionProgram> StartTray(const std::string& display) {
    auto tray = std::make_unique<SessionProgram>(
        display,
        std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                 "--width", "100", "--heighttype", "pixel", "--height", "32"});
    if (!tray->Started() || !WaitUntil([&] { return TrayOwner() != None; }, 20000)) return nullptr;
    return tray;
  }
  Window TrayOwner() {
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x_));
    return XGetSelectionOwner(x_, XInternAtom(x_, selection.c_str(), False));
  }
  // The middle of the docked icon of the program whose windows are titled `title`, once a tray
  // holds it (an icon's window is viewable only while docked).
  std::optional<std::pair<int, int>> TrayIconCentre(const std::string& title = "kelvane") {
    if (TrayOwner() == None) return std::nullopt;
    std::optional<std::pair<int, int>> centre;
    Walk(root_, [&](Window window, const XWindowAttributes& a) {
      if (a.map_state != IsViewable || a.width < 8 || a.height < 8 || a.width > 64 || a.height > 64 ||
          Title(window) != title)
        return;
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(x_, window, root_, 0, 0, &x, &y, &child);
      centre = std::make_pair(x + a.width / 2, y + a.height / 2);
    });
    return centre;
  }

  // Every top-level window, bottom first: a window manager's frame stands for the program's
  // window inside it (its title, its place on the screen).
  std::vector<TopLevel> TopLevels() {
    XSync(x_, False);
    std::vector<TopLevel> found;
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, root_, &rootReturn, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes frame, attributes;
      if (!XGetWindowAttributes(x_, children[i], &frame)) continue;
      const Window client = ClientOf(children[i]);
      if (!XGetWindowAttributes(x_, client, &attributes)) continue;
      TopLevel window;
      window.id = client;
      window.title = Title(client);
      Window child;
      XTranslateCoordinates(x_, client, root_, 0, 0, &window.x, &window.y, &child);
      window.width = attributes.width;
      window.height = attributes.height;
      window.viewable = attributes.map_state == IsViewable;
      window.overrideRedirect = frame.override_redirect;
      found.push_back(window);
    }
    if (children) XFree(children);
    return found;
  }
  // The top-most viewable window with `title`.
  std::optional<TopLevel> Find(const std::string& title) {
    std::vector<TopLevel> all = TopLevels();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->viewable && it->title == title) return *it;
    return std::nullopt;
  }
  // Waits (bounded) until a window with `title` is viewable, or until none is.
  // A window is mapped before its program draws it: the wait ends once its pixels settled.
  std::optional<TopLevel> WaitShown(const std::string& title, int timeoutMs = 20000) {
    std::optional<TopLevel> window;
    if (!WaitUntil([&] { return (window = Find(title)).has_value(); }, timeoutMs)) return window;
    WaitSettled(*window);
    if (std::optional<TopLevel> settled = Find(title)) window = settled;  // where it came to rest
    return window;
  }
  // Waits (bounded) until the window shows a picture (not one colour, as before its program drew
  // it) that stays the same for a moment.
  void WaitSettled(const TopLevel& window) {
    QImage last = Grab(window);
    WaitUntil(
        [&] {
          Pause(150);
          QImage now = Grab(window);
          const bool settled = now == last && !OneColour(now);
          last = now;
          return settled;
        },
        5000);
  }
  static bool OneColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
  }
  bool WaitGone(const std::string& title, int timeoutMs = 20000) {
    return WaitUntil([&] { return !Find(title); }, timeoutMs);
  }
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return true;
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
    XSync(x_, False);
  }
  // From now on single clicks are instant taps (press and release at once, as a touchpad sends
  // them), or clicks paced like a hand's.
  void SetTaps(bool taps) { taps_ = taps; }
  // Button 1 left, 3 right; `clicks` 2 makes a double click.
  void Click(int x, int y, unsigned button = 1, int clicks = 1) {
    if (taps_ && clicks == 1) {
      MoveTo(x, y);
      XTestFakeButtonEvent(x_, button, True, CurrentTime);
      XTestFakeButtonEvent(x_, button, False, CurrentTime);
      XSync(x_, False);
      return;
    }
    // The pointer arrives as a hand moves it: a step beside the target first.
    MoveTo(x - 3, y - 2);
    Pause(50);
    MoveTo(x, y);
    Pause(100);
    // The X server keeps the pace between presses and releases (each event's delay counts from
    // the one before), so a double click stays one however busy this process is.
    for (int i = 0; i < clicks; ++i) {
      XTestFakeButtonEvent(x_, button, True, i == 0 ? CurrentTime : 60);
      XTestFakeButtonEvent(x_, button, False, 30);
    }
    XSync(x_, False);
    Pause(60);
  }
  // A click at a point of a window's client area (frameless windows: the window is the client).
  void ClickIn(const TopLevel& window, int x, int y, unsigned button = 1, int clicks = 1) {
    Click(window.x + x, window.y + y, button, clicks);
  }
  void Key(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(x_, symbol);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    XSync(x_, False);
  }

  // Types plain ASCII text on the US layout, with Shift where a character needs it.
  void Type(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
    for (char c : text) {
      const KeySym symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
      const KeyCode code = XKeysymToKeycode(x_, symbol);
      if (!code) continue;
      KeySym* map = nullptr;
      int perCode = 0;
      map = XGetKeyboardMapping(x_, code, 1, &perCode);
      const bool shifted = map && perCode > 0 && map[0] != symbol;
      if (map) XFree(map);
      if (shifted) XTestFakeKeyEvent(x_, shift, True, CurrentTime);
      XTestFakeKeyEvent(x_, code, True, CurrentTime);
      XTestFakeKeyEvent(x_, code, False, CurrentTime);
      if (shifted) XTestFakeKeyEvent(x_, shift, False, CurrentTime);
      XSync(x_, False);
      Pause(5);
    }
  }

  // The screen's pixels in `window`'s rectangle (what a person sees there), as RGB32.
  QImage Grab(const TopLevel& window) { return Grab(window.x, window.y, window.width, window.height); }
  QImage Grab(int x, int y, int width, int height) {
    x = std::max(0, x);
    y = std::max(0, y);
    width = std::min(width, ScreenWidth() - x);
    height = std::min(height, ScreenHeight() - y);
    QImage image(width, height, QImage::Format_RGB32);
    XImage* shot = XGetImage(x_, root_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             AllPlanes, ZPixmap);
    if (!shot) return {};
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        image.setPixel(column, row, static_cast<QRgb>(XGetPixel(shot, column, row) | 0xFF000000u));
    XDestroyImage(shot);
    return image;
  }
  // Saves the whole screen as `name`.png into $KELVANE_XTEST_SHOTS when it is set (to look at).
  void Shot(const std::string& name) {
    const char* folder = std::getenv("KELVANE_XTEST_SHOTS");
    if (!folder || !*folder) return;
    Grab(0, 0, ScreenWidth(), ScreenHeight())
        .save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }

  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  bool HasProperty(Window window, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(x_, window, property, 0, 1, False, AnyPropertyType, &type, &format,
                                        &count, &after, &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return has;
  }
  // The program's window of a top-level window: the window itself, or the one inside a window
  // manager's frame that carries WM_STATE.
  Window ClientOf(Window top) {
    const Atom state = XInternAtom(x_, "WM_STATE", False);
    if (HasProperty(top, state)) return top;
    Window client = None;
    Walk(top, [&](Window window, const XWindowAttributes&) {
      if (client == None && HasProperty(window, state)) client = window;
    });
    return client == None ? top : client;
  }
  // Visits every window below `top` (not `top` itself), parents first.
  void Walk(Window top, const std::function<void(Window, const XWindowAttributes&)>& visit) {
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, top, &rootReturn, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(x_, children[i], &attributes)) continue;
      visit(children[i], attributes);
      Walk(children[i], visit);
    }
    if (children) XFree(children);
  }

  std::string Title(Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    const Atom netName = XInternAtom(x_, "_NET_WM_NAME", False);
    if (XGetWindowProperty(x_, window, netName, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      title.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    if (title.empty()) {
      char* name = nullptr;
      if (XFetchName(x_, window, &name) && name) {
        title = name;
        XFree(name);
      }
    }
    return title;
  }

  Display* x_ = nullptr;
  bool xtest_ = false;
  Window root_ = 0;
  bool taps_ = false;
};

}  // namespace xtest
