/*
 * Keeps settings as one INI file per key under a root folder: the key's last path component names
 * a subfolder holding settings.ini, whose values live under a [Settings] header. Reads take the
 * whole file as lines, and writes rebuild every line and replace the file through a temporary one,
 * so other lines and sections survive as they were. UserSettings hands out either the store set
 * through SetUserSettingsOverride or a store rooted at ConfigDir. MemorySettingsStore keeps keys
 * and values in maps, with flags that force failures and counters of create and write calls.
 */
#include "platform/settings_store.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/folders.h"

namespace platform {
namespace {

const char kSection[] = "[Settings]";

// Both backslash and slash split: "Soft\\App" gives "App"; a key ending in a separator gives an
// empty component.
std::string LastComponent(const std::string& key) {
  size_t cut = key.find_last_of("\\/");
  return cut == std::string::npos ? key : key.substr(cut + 1);
}

// Carriage returns are trimmed too, so files with CRLF line ends read the same; an all-blank line
// becomes empty.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Lines are appended to `lines`; false only when the file cannot be opened or a hard read error
// occurs, since reaching the end of the file sets failbit, not badbit.
bool ReadLines(const std::string& file, std::vector<std::string>& lines) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return !in.bad();
}

// Writes the whole file next to itself and renames it into place, so a failed write never leaves
// half a file behind.
bool WriteLines(const std::string& file, const std::vector<std::string>& lines) {
  // The temporary file sits in the same folder, so the rename stays within one file system.
  std::string temp = file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// Not owned; atomic so it can be set on one thread while another calls UserSettings.
std::atomic<SettingsStore*> g_override{nullptr};

}  // namespace

IniSettingsStore::IniSettingsStore(std::string root) : root_(std::move(root)) {
  if (!root_.empty() && root_.back() != '/') root_ += '/';
}

std::string IniSettingsStore::FileOf(const std::string& key) const {
  // With an empty root every key maps to no file, and each operation on it fails.
  if (root_.empty()) return {};
  // Root "/home/u/.config/" and key "Soft\\App" give "/home/u/.config/App/settings.ini".
  return root_ + LastComponent(key) + "/settings.ini";
}

SettingsStore::OpenResult IniSettingsStore::OpenKey(const std::string& key) {
  std::string file = FileOf(key);
  if (file.empty()) return OpenResult::Failed;
  // Opened needs both read and write access; errno from access tells a missing file (NotFound)
  // from any other refusal (Failed).
  if (access(file.c_str(), R_OK | W_OK) == 0) return OpenResult::Opened;
  return errno == ENOENT ? OpenResult::NotFound : OpenResult::Failed;
}

bool IniSettingsStore::CreateKey(const std::string& key) {
  std::string file = FileOf(key);
  if (file.empty()) return false;
  // An existing file is left as it is, whatever its contents or permissions.
  if (access(file.c_str(), F_OK) == 0) return true;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  if (error) return false;
  return WriteLines(file, {kSection});
}

// An unreadable file and a missing name both give nullopt; the first matching line inside
// [Settings] wins, and lines before any header are outside it.
std::optional<std::string> IniSettingsStore::ReadValue(const std::string& key, const std::string& name) {
  std::vector<std::string> lines;
  if (!ReadLines(FileOf(key), lines)) return std::nullopt;
  bool inSection = false;
  for (const std::string& raw : lines) {
    std::string line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      inSection = line == kSection;
      continue;
    }
    size_t equals = line.find('=');
    // Names and values are trimmed: "  Lang = 2052 " yields "2052"; lines without '=' are skipped.
    if (inSection && equals != std::string::npos && Trim(line.substr(0, equals)) == name)
      return Trim(line.substr(equals + 1));
  }
  return std::nullopt;
}

// The first matching line in [Settings] is replaced; when the section ends before the name
// appears, the new line goes just before the next header; every other line is copied raw.
bool IniSettingsStore::WriteValue(const std::string& key, const std::string& name, const std::string& value) {
  if (OpenKey(key) != OpenResult::Opened) return false;
  std::vector<std::string> lines;
  if (!ReadLines(FileOf(key), lines)) return false;
  bool inSection = false;
  bool written = false;
  std::vector<std::string> out;
  for (const std::string& raw : lines) {
    std::string line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      // A header while still in [Settings] and not yet written means the name was absent there, so
      // it is inserted before this header.
      if (inSection && !written) {
        out.push_back(name + "=" + value);
        written = true;
      }
      inSection = line == kSection;
    } else if (inSection && !written) {
      size_t equals = line.find('=');
      if (equals != std::string::npos && Trim(line.substr(0, equals)) == name) {
        out.push_back(name + "=" + value);
        written = true;
        continue;
      }
    }
    out.push_back(raw);
  }
  // Not written yet while still inSection means the file ended inside [Settings]; otherwise no
  // such section existed and one is appended at the end.
  if (!written) {
    if (!inSection) out.push_back(kSection);
    out.push_back(name + "=" + value);
  }
  return WriteLines(FileOf(key), out);
}

SettingsStore& UserSettings() {
  // The override is looked up on every call, so setting it back to null returns to the file store.
  if (SettingsStore* store = g_override.load()) return *store;
  static IniSettingsStore userStore(ConfigDir());
  return userStore;
}

void SetUserSettingsOverride(SettingsStore* store) { g_override.store(store); }

SettingsStore::OpenResult MemorySettingsStore::OpenKey(const std::string& key) {
  if (openFails) return OpenResult::Failed;
  return keys.count(key) ? OpenResult::Opened : OpenResult::NotFound;
}

bool MemorySettingsStore::CreateKey(const std::string& key) {
  ++createCalls;
  if (createFails) return false;
  // operator[] adds an empty value map only when the key is new; existing values stay.
  keys[key];
  return true;
}

std::optional<std::string> MemorySettingsStore::ReadValue(const std::string& key, const std::string& name) {
  if (readFails) return std::nullopt;
  auto found = keys.find(key);
  if (found == keys.end()) return std::nullopt;
  auto value = found->second.find(name);
  if (value == found->second.end()) return std::nullopt;
  return value->second;
}

bool MemorySettingsStore::WriteValue(const std::string& key, const std::string& name,
                                     const std::string& value) {
  // Counted before the check, so failed writes are counted too.
  ++writeCalls;
  auto found = keys.find(key);
  if (openFails || found == keys.end()) return false;
  found->second[name] = value;
  return true;
}

}  // namespace platform
