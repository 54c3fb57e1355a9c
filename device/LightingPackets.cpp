/*
 * Builds the keyboard's lighting records and colour blocks, sends them, and reads LED colours back
 * through a DeviceLink. Each builder maps key codes to LEDs with FindLedIndex, so a layout with
 * any entry alone decides which keys have an LED; the builders only fill byte buffers. The Send
 * and Read functions take the device's transfer lock, frame a buffer with command packets and hand
 * it to the link's manager. SendRecordTransaction serves both settings senders and, under the same
 * lock, SendCustomModeColors; SendLiveBlock serves the live and music frames.
 */
#include "device/LightingPackets.h"

#include <algorithm>
#include <array>

#include "device/KeyCodes.h"
#include "device/TransferSteps.h"
#include "platform/hid/debug_log.h"

namespace {

// Packet counts are the block sizes over the 64-byte packet: 576 / 64 = 9 for the RGB colour
// block, 192 / 64 = 3 for single colour, and 512 / 64 = 8 for the RGB live block.
constexpr uint8_t kRgbColorPackets = 9;
constexpr uint8_t kSingleColorPackets = 3;
constexpr uint8_t kRgbLivePackets = 8;
constexpr size_t kRgbEntrySize = 4;
constexpr size_t kRgbLiveEntries = kRgbLiveBlockSize / kRgbEntrySize;  // 128
// Holds the 64-byte request at its front; after Query, DecodeLedColors reads the reply area from
// the start of this same buffer.
constexpr size_t kRequestBufferSize = 600;

// The row's byte2, byte3 and byte4 fields are written to the red, green and blue offsets. The two
// record builders share this.
void PutRecordColors(DevicePacket& p, const LightDataRow& row) {
  p.bytes[kLightRecordRedOffset] = row.byte2;
  p.bytes[kLightRecordGreenOffset] = row.byte3;
  p.bytes[kLightRecordBlueOffset] = row.byte4;
  p.bytes[kLightRecordColorTypeOffset] = row.colortype;
}

// Takes one byte of a colour int. For example, color 0x00332211 with shift 8 gives 0x22. The cast
// to unsigned keeps the shift well defined for negative ints.
uint8_t Channel(int color, int shift) {
  return static_cast<uint8_t>((static_cast<unsigned>(color) >> shift) & 0xFF);
}

// The record transaction both light-mode senders share; the caller holds the lock. Every packet
// goes out whatever the one before gave; true when the keyboard took each of them.
bool SendRecordTransaction(const DeviceLink& link, const DevicePacket& record) {
  // Each step is evaluated before `&& ok`, so a refused packet does not short-circuit the ones
  // after it; ok only records that one failed.
  bool ok = SendCommand(link, CMD_BEGIN);
  ok = SendCommand(link, CMD_LIGHT_MODE, 0, 1) && ok;
  ok = SendPacket(link, record, link.packetDelayMs, false) && ok;
  ok = SendCommand(link, CMD_END) && ok;
  ok = SendCommand(link, CMD_SAVE) && ok;
  if (!ok) platform::hid::HidDebugLog("keyboard %d: a lighting packet was not accepted", link.deviceIndex);
  return ok;
}

}  // namespace

// A layout with any entry is the only source: a key missing from it gets nullopt, with no fallback
// to the key table. The range check applies to both sources. Index 0 and anything past the last
// LED with a full entry are rejected.
std::optional<LedLookup> FindLedIndex(int keyCode, const LedIndexMap& layout, bool rgb) {
  LedLookup found;
  if (!layout.empty()) {
    auto it = layout.find(keyCode);
    if (it == layout.end()) return std::nullopt;
    found = {it->second, true};
  } else {
    found = {HidUsageToKeyIndexFull(keyCode), false};
  }
  const int last = rgb ? kRgbLastLed : kSingleLastLed;
  if (found.index < 1 || found.index > last) return std::nullopt;
  return found;
}

DevicePacket BuildLightModeRecord(uint8_t mode, const LightDataRow* row) {
  DevicePacket p;
  p.bytes[kLightRecordModeOffset] = mode;
  if (row) {
    PutRecordColors(p, *row);
    p.bytes[kLightRecordBrightnessOffset] = row->brightness();
    p.bytes[kLightRecordSpeedOffset] = row->speed();
    p.bytes[kLightRecordDirectionOffset] = row->direction();
  }
  PutTrailer(p.bytes, kLightRecordTrailerOffset);
  return p;
}

DevicePacket BuildCustomModeSettingsRecord(const LightDataRow* customRow) {
  DevicePacket p;
  p.bytes[kLightRecordModeOffset] = kCustomSettingsMarker;
  if (customRow) {
    PutRecordColors(p, *customRow);
    p.bytes[kLightRecordDirectionOffset] = customRow->direction();
  }
  p.bytes[kLightRecordBrightnessOffset] = kCustomSettingsFixed;
  p.bytes[kLightRecordSpeedOffset] = kCustomSettingsFixed;
  PutTrailer(p.bytes, kLightRecordTrailerOffset);
  return p;
}

// Entries are placed by LED index, not by row order, so two rows for one LED leave the later row's
// colour.
std::vector<uint8_t> BuildCustomColorBlock(std::span<const CustomRgbRow> rows, const LedIndexMap& layout,
                                           bool rgb) {
  std::vector<uint8_t> block(rgb ? kRgbColorBlockSize : kSingleColorBlockSize, 0);
  for (const CustomRgbRow& row : rows) {
    std::optional<LedLookup> led = FindLedIndex(row.keycode, layout, rgb);
    if (!led) continue;
    const size_t index = static_cast<size_t>(led->index);
    if (rgb) {
      // Entry for LED i starts at 4 x i; LED 143 reaches bytes 572..575. The trailer is written
      // after the loop, so it overwrites that entry's last two bytes.
      uint8_t* entry = &block[kRgbEntrySize * index];
      entry[0] = static_cast<uint8_t>(index);
      entry[1] = Channel(row.rgbvalue, 0);
      entry[2] = Channel(row.rgbvalue, 8);
      entry[3] = Channel(row.rgbvalue, 16);
    } else if ((static_cast<unsigned>(row.rgbvalue) & 0xFFFFFFu) != 0) {
      block[index] = led->fromLayout ? kSingleLitFromLayout : kSingleLitFromTable;
    }
  }
  // Trailer goes at the block's last two bytes, 574 for RGB and 190 for single colour, after every
  // entry is written.
  PutTrailer(block, block.size() - REPORT_TRAILER.size());
  return block;
}

std::vector<uint8_t> BuildLiveColorBlock(std::span<const LightKeyItem> items, const LedIndexMap& layout,
                                         bool rgb) {
  // Entries are positional: item k fills entry k, whatever its LED, and items past 128 (RGB) or
  // 192 (single colour) entries are dropped by `count`.
  std::vector<uint8_t> block(rgb ? kRgbLiveBlockSize : kSingleLiveBlockSize, 0);
  const size_t entries = rgb ? kRgbLiveEntries : kSingleLiveBlockSize;
  const size_t count = std::min(items.size(), entries);
  for (size_t k = 0; k < count; ++k) {
    const LightKeyItem& item = items[k];
    std::optional<LedLookup> led = FindLedIndex(item.keyCode, layout, rgb);
    if (!led) continue;  // the entry stays zero; later items keep their places
    const uint8_t index = static_cast<uint8_t>(led->index);
    // The level is clamped to 0..255 before use, so out-of-range levels saturate instead of
    // wrapping in the uint8_t cast.
    const int level = std::clamp(item.level, 0, 255);
    if (rgb) {
      uint8_t* entry = &block[kRgbEntrySize * k];
      entry[0] = index;
      // An item that is off still carries its LED index, but its colour bytes stay 0.
      if (item.state == kKeyStateOff) continue;
      auto scale = [&](uint8_t c) {
        // Scaling divides by 256, so full level 255 slightly dims. For example, c = 200 at level
        // 128 gives 200 x 128 / 256 = 100.
        return item.state == kKeyStateScaled ? static_cast<uint8_t>(c * level / 256) : c;
      };
      entry[1] = scale(item.red);
      entry[2] = scale(item.green);
      entry[3] = scale(item.blue);
    } else {
      // Single colour: an off item sends its LED index in its slot; any other state sends the
      // clamped level.
      block[k] = item.state == kKeyStateOff ? index : static_cast<uint8_t>(level);
    }
  }
  return block;
}

std::vector<uint8_t> BuildMusicColorBlock(std::span<const MusicKeyColor> keys, const LedIndexMap& layout,
                                          bool rgb) {
  // Unlike the live block, RGB records are appended in key order with no gaps: `records` only
  // advances for keys with a usable LED, and the loop stops at 128 records.
  std::vector<uint8_t> block(rgb ? kRgbLiveBlockSize : kSingleLiveBlockSize, 0);
  size_t records = 0;
  for (const MusicKeyColor& key : keys) {
    if (rgb && records == kRgbLiveEntries) break;
    const std::optional<LedLookup> led = FindLedIndex(key.keyCode, layout, rgb);
    if (!led) continue;
    const uint8_t index = static_cast<uint8_t>(led->index);
    if (rgb) {
      uint8_t* entry = &block[kRgbEntrySize * records++];
      entry[0] = index;
      entry[1] = static_cast<uint8_t>(key.color & 0xFF);
      entry[2] = static_cast<uint8_t>((key.color >> 8) & 0xFF);
      entry[3] = static_cast<uint8_t>((key.color >> 16) & 0xFF);
    } else if (key.color != 0) {
      // Single colour writes by LED index, and any non-zero colour lights the LED, including the
      // top byte.
      block[index] = kSingleLitFromLayout;
    }
  }
  return block;
}

std::vector<std::optional<uint32_t>> DecodeLedColors(std::span<const uint8_t, kColorReplyBytes> replies,
                                                     std::span<const int> keyCodes, const LedIndexMap& layout,
                                                     bool rgb) {
  std::vector<std::optional<uint32_t>> colors(keyCodes.size());
  // With an empty layout every key stays nullopt, even though FindLedIndex could fall back to the
  // key table.
  if (layout.empty()) return colors;  // the read-back follows the layout only
  for (size_t k = 0; k < keyCodes.size(); ++k) {
    std::optional<LedLookup> led = FindLedIndex(keyCodes[k], layout, rgb);
    if (!led) continue;
    const size_t i = static_cast<size_t>(led->index);
    if (rgb) {
      // LED i occupies bytes 4i+1..4i+3 as red, green, blue, packed into 0x00BBGGRR. For example,
      // i = 5 reads bytes 21, 22 and 23. The highest LED, 143, ends at byte 575.
      colors[k] = uint32_t{replies[4 * i + 1]} | uint32_t{replies[4 * i + 2]} << 8 |
                  uint32_t{replies[4 * i + 3]} << 16;
    } else {
      // Level is scaled and repeated in all three channels. For example, level 128 gives 128 x 255
      // / 256 = 127, so the colour is 0x007F7F7F.
      const uint32_t grey = uint32_t{replies[i]} * 255 / 256;
      colors[k] = grey | grey << 8 | grey << 16;
    }
  }
  return colors;
}

bool SendLightMode(const DeviceLink& link, int mode, const LightDataRow* row) {
  // The range check runs before the lock is taken, so an unselected mode touches no device state.
  if (mode < 0 || mode > 0xFF) return false;  // no mode selected: nothing to save on the keyboard
  TransferGuard guard = link.manager.LockTransfer(link.deviceIndex);
  if (!guard.valid()) return false;  // no keyboard at this index
  return SendRecordTransaction(link, BuildLightModeRecord(static_cast<uint8_t>(mode), row));
}

bool SendCustomModeSettings(const DeviceLink& link, const LightDataRow* customRow) {
  TransferGuard guard = link.manager.LockTransfer(link.deviceIndex);
  // Unlike SendLightMode, the guard's validity is not tested before the transaction runs.
  return SendRecordTransaction(link, BuildCustomModeSettingsRecord(customRow));
}

bool SendCustomModeColors(const DeviceLink& link, std::span<const CustomRgbRow> rows,
                          const LedIndexMap& layout, bool rgb, const LightDataRow* customRow) {
  // One guard covers the colour transaction and the settings transaction after it, so no other
  // transfer on this device can come between them.
  TransferGuard guard = link.manager.LockTransfer(link.deviceIndex);
  const std::vector<uint8_t> block = BuildCustomColorBlock(rows, layout, rgb);
  bool ok = SendCommand(link, CMD_BEGIN);
  ok = SendCommand(link, CMD_CUSTOM_COLORS, 0, rgb ? kRgbColorPackets : kSingleColorPackets) && ok;
  ok = link.manager.Send(block, link.deviceIndex, link.packetDelayMs, true) && ok;
  ok = SendCommand(link, CMD_END) && ok;
  ok = SendCommand(link, CMD_SAVE) && ok;
  if (!ok)
    platform::hid::HidDebugLog("keyboard %d: a custom colour packet was not accepted", link.deviceIndex);
  // The settings transaction runs even when the colour transaction failed; the result is true only
  // if both succeeded.
  return SendRecordTransaction(link, BuildCustomModeSettingsRecord(customRow)) && ok;
}

std::optional<std::vector<std::optional<uint32_t>>> ReadDeviceLedColors(const DeviceLink& link,
                                                                        std::span<const int> keyCodes,
                                                                        const LedIndexMap& layout, bool rgb) {
  TransferGuard guard = link.manager.LockTransfer(link.deviceIndex);
  const uint8_t count = rgb ? kRgbColorPackets : kSingleColorPackets;
  std::array<uint8_t, kRequestBufferSize> buffer{};
  // Count tells the keyboard how many 64-byte reply packets to return, 9 or 3, matching the colour
  // block's size.
  const DevicePacket request = MakeCommandPacket(CMD_READ_COLORS, 0, count);
  std::copy(request.bytes.begin(), request.bytes.end(), buffer.begin());
  if (!link.manager.Query(buffer, count, link.deviceIndex)) return std::nullopt;
  auto colors = DecodeLedColors(std::span<const uint8_t, kColorReplyBytes>(buffer.data(), kColorReplyBytes),
                                keyCodes, layout, rgb);
  // The CMD_END result is not checked; only a failed query makes the result nullopt.
  SendCommand(link, CMD_END);
  return colors;
}

namespace {

// CMD_LIVE_COLORS, the block streamed, and CMD_END only when the block went through.
bool SendLiveBlock(const DeviceLink& link, const std::vector<uint8_t>& block, bool rgb) {
  TransferGuard guard = link.manager.LockTransfer(link.deviceIndex);
  const DevicePacket command =
      MakeCommandPacket(CMD_LIVE_COLORS, 0, rgb ? kRgbLivePackets : kSingleColorPackets);
  // A refused command ends the frame before any block data goes out.
  if (!SendPacket(link, command, kLivePacingMs, true)) return false;
  if (!link.manager.SendFast(block, link.deviceIndex)) return false;
  // CMD_END's own result is ignored: once the block went through, the frame counts as sent.
  SendPacket(link, MakeCommandPacket(CMD_END), kLivePacingMs, true);
  return true;
}

}  // namespace

bool SendLiveColorFrame(const DeviceLink& link, std::span<const LightKeyItem> items,
                        const LedIndexMap& layout, bool rgb) {
  return SendLiveBlock(link, BuildLiveColorBlock(items, layout, rgb), rgb);
}

bool SendMusicColorFrame(const DeviceLink& link, std::span<const MusicKeyColor> keys,
                         const LedIndexMap& layout, bool rgb) {
  return SendLiveBlock(link, BuildMusicColorBlock(keys, layout, rgb), rgb);
}
