/*
 * Manages starting the program at login through an XDG desktop entry under the config folder.
 * DesktopExecValue checks and quotes the executable path for the Exec key, and ProgramToStart
 * chooses which path to record. XdgAutostart writes the entry atomically through a temporary file
 * and rename, and deletes it to disable. CurrentAutostart returns the system instance unless
 * SetAutostart has installed an override, which FakeAutostart can serve as, since it counts calls
 * and can be made to fail.
 */
#include "platform/autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/folders.h"

namespace platform {
namespace {

constexpr const char* kEntryName = "varnel-keyboard.desktop";
constexpr const char* kProductName = "Varnel Keyboard";

// True for well-formed UTF-8 without control characters (C0, DEL, C1).
bool IsAcceptableText(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x20 || lead == 0x7f) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    unsigned int cp = 0;
    if ((lead & 0xe0) == 0xc0) {
      extra = 1;
      cp = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      extra = 2;
      cp = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return false;
    }
    // The lead and its continuation bytes must all lie inside the string, so i + extra must be
    // below the size.
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3f);
    }
    static constexpr unsigned int kMin[] = {0, 0x80, 0x800, 0x10000};
    // The per-length minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    // Surrogates and values beyond U+10FFFF are rejected too.
    if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    if (cp >= 0x80 && cp < 0xa0) return false;  // C1 controls
    i += extra + 1;
  }
  return true;
}

void LogFailure(const char* what, const std::string& path) {
  std::fprintf(stderr, "[autostart] %s %s: %s\n", what, path.c_str(), std::strerror(errno));
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

Autostart* g_override = nullptr;

}  // namespace

std::optional<std::string> DesktopExecValue(const std::string& exePath) {
  if (!IsAcceptableText(exePath)) return std::nullopt;
  std::string quoted = "\"";
  for (char c : exePath) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // The whole value is then escaped again as a desktop-entry string, with each backslash doubled
  // and % doubled so it is not read as a field code. /a$b becomes "/a\$b", then "/a\\$b".
  for (char c : quoted) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '%')
      value += "%%";
    else
      value += c;
  }
  return value;
}

std::string ProgramToStart(const std::string& appDir, const std::string& binLink) {
  const std::string folder = appDir.empty() ? AppDir() : appDir;
  const std::string program = folder + "kelvane";
#ifdef KELVANE_INSTALLED_BIN_LINK
  const std::string link = binLink.empty() ? KELVANE_INSTALLED_BIN_LINK : binLink;
#else
  const std::string& link = binLink;
#endif
  // With no link the program in the folder is used. A link is used only when it names the same
  // file. equivalent reports false when either path is missing, so the program path is used then.
  if (link.empty()) return program;
  // The folder comes from /proc/self/exe, which holds no links: ".." in it is plain text.
  const std::filesystem::path launcher = std::filesystem::path(folder + link).lexically_normal();
  std::error_code error;
  if (std::filesystem::equivalent(launcher, program, error)) return launcher.string();
  return program;
}

XdgAutostart::XdgAutostart(std::string displayName) : displayName_(std::move(displayName)) {}

std::string XdgAutostart::EntryPath() {
  const std::string config = ConfigDir();
  if (config.empty()) return "";
  return config + "autostart/" + kEntryName;
}

bool XdgAutostart::IsEnabled() const {
  const std::string path = EntryPath();
  if (path.empty()) return false;
  struct stat info {};
  // The entry counts as enabled only if it is a regular file that this process can read.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return access(path.c_str(), R_OK) == 0;
}

bool XdgAutostart::Enable(const std::string& exePath) {
  const std::string path = EntryPath();
  if (path.empty()) return false;
  const std::optional<std::string> exec = DesktopExecValue(exePath);
  if (!exec || !IsAcceptableText(displayName_)) return false;

  const std::string folder = path.substr(0, path.rfind('/') + 1);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "[autostart] cannot make %s\n", folder.c_str());
    return false;
  }

  const std::string body =
      "[Desktop Entry]\nType=Application\nName=" + displayName_ + "\nExec=" + *exec + "\n";
  std::string temp = folder + ".varnel-keyboard.desktop.XXXXXX";
  // mkstemp replaces the XXXXXX in temp itself, so temp then names the created file.
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    LogFailure("cannot create a file in", folder);
    return false;
  }
  // mkstemp creates the file with mode 0600, so fchmod makes it readable by others. fsync runs
  // before the rename so the renamed entry holds the full body.
  const bool written = WriteAll(fd, body) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  // The descriptor is closed whether or not the writing succeeded.
  const bool closed = close(fd) == 0;
  // rename replaces any existing entry in one step. On any failure the temporary file is removed
  // and the old entry is left untouched.
  if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
    LogFailure("cannot write", path);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool XdgAutostart::Disable() {
  const std::string path = EntryPath();
  if (path.empty()) return false;
  // A missing entry already means disabled, so ENOENT counts as success.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  LogFailure("cannot remove", path);
  return false;
}

bool FakeAutostart::Enable(const std::string& path) {
  ++enableCalls;
  if (failEnable) return false;
  enabled = true;
  exePath = path;
  return true;
}

bool FakeAutostart::Disable() {
  ++disableCalls;
  if (failDisable) return false;
  enabled = false;
  return true;
}

Autostart& CurrentAutostart() {
  static XdgAutostart system(kProductName);
  // The override is not owned and must outlive its use. Passing nullptr to SetAutostart returns to
  // the system instance.
  return g_override ? *g_override : system;
}

void SetAutostart(Autostart* autostart) { g_override = autostart; }

}  // namespace platform
