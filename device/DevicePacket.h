// The keyboard's 64-byte protocol packet, as the packet builders fill it. The protocol's sizes,
// command bytes and status values come with it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hid/keyboard_protocol.h"

// One protocol packet. On the wire it is a 65-byte feature report: report id 0, then these bytes.
// A command packet is 0x04, the command byte, a parameter at byte 2 and a count at byte 8 (bytes 8
// and 9 little-endian for CMD_LCD_ANIMATION).
struct DevicePacket {
  std::array<uint8_t, kPacketSize> bytes{};
};
static_assert(sizeof(DevicePacket) == kPacketSize, "a protocol packet is exactly 64 bytes");
