/*
 * Turns a millisecond clock into per-key colours with no state kept between calls. Frames derives
 * one phase from the time and speed. It also maps each key's horizontal centre onto 0..255. It
 * then picks a frame by the key's effect: dark, a steady colour, breathing with a triangle-wave
 * level, or a rainbow sweep offset by position. Moves reports whether any key needs redrawing as
 * time passes.
 */
#include "zuvi/light_effect.h"

#include <algorithm>

namespace light_effect {

namespace {

// Red goes in the low byte and blue in bits 16–23.
std::uint32_t Rgb(int red, int green, int blue) {
  return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(blue) << 16;
}

}  // namespace

std::uint32_t Hue(int a) {
  // h runs 0..1530. The quotient picks a sector and f ramps 0..255 within it. For example, a=100
  // gives h=600, sector 2, f=88, so Rgb(0,255,88). Only a=255 (h=1530) reaches sector 5.
  const int h = 6 * (a & 0xFF);
  const int f = h % 256;
  switch (h / 256) {
    case 0:
      return Rgb(255, f, 0);
    case 1:
      return Rgb(255 - f, 255, 0);
    case 2:
      return Rgb(0, 255, f);
    case 3:
      return Rgb(0, 255 - f, 255);
    case 4:
      return Rgb(f, 0, 255);
    default:
      return Rgb(255, 0, 255 - f);
  }
}

int Triangle(int a) {
  // For example, a=200 gives 2 × (255 − 200) = 110.
  a &= 0xFF;
  return a < 128 ? 2 * a : 2 * (255 - a);
}

int Phase(std::int64_t nowMs, int speed) {
  // The multiplication is unsigned, so it wraps instead of overflowing. For example, nowMs=1000
  // and speed=3 give 4000 / 256 = 15.
  const auto now = static_cast<std::uint64_t>(nowMs);
  const auto factor = static_cast<std::uint64_t>(static_cast<std::int64_t>(speed) + 1);
  return static_cast<int>(now * factor / 256 % 256);
}

std::vector<int> Positions(std::span<const Key> keys) {
  std::vector<int> positions(keys.size(), 0);
  if (keys.empty()) return positions;
  auto centre = [](const Key& key) {
    // The sum is taken in 64 bits, so two large coordinates cannot overflow int.
    return (static_cast<std::int64_t>(key.rect.left) + key.rect.right) / 2;
  };
  std::int64_t low = centre(keys.front());
  std::int64_t high = low;
  for (const Key& key : keys) {
    low = std::min(low, centre(key));
    high = std::max(high, centre(key));
  }
  // When all centres are equal, every key is at position 0, and this also avoids dividing by zero.
  if (high == low) return positions;
  for (size_t i = 0; i < keys.size(); ++i)
    positions[i] = static_cast<int>((centre(keys[i]) - low) * 255 / (high - low));
  return positions;
}

std::vector<Frame> Frames(std::span<const Key> keys, std::int64_t nowMs, int speed) {
  const int phase = Phase(nowMs, speed);
  const std::vector<int> positions = Positions(keys);
  std::vector<Frame> frames(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const Key& key = keys[i];
    switch (key.effect) {
      case 0:
        frames[i] = Frame{};
        break;
      case 1:
        // Only the 24 colour bits are kept; the top byte is dropped.
        frames[i] = Frame{key.color & 0xFFFFFF, 1, 255};
        break;
      case 7:
        // Hue and level share one phase, so a cycling colour changes in step with the breathing.
        frames[i] = Frame{key.colorType == 1 ? Hue(phase) : key.color & 0xFFFFFF, 7, Triangle(phase)};
        break;
      default:
        // Adding the position gives each key a different hue. For example, position 200 and phase
        // 100 wrap to 44.
        frames[i] = Frame{Hue((positions[i] + phase) % 256), 1, 255};
        break;
    }
  }
  return frames;
}

bool Moves(std::span<const Key> keys) {
  // Effects 0 and 1 give the same frame at every moment; any other effect depends on the phase.
  return std::any_of(keys.begin(), keys.end(),
                     [](const Key& key) { return key.effect != 0 && key.effect != 1; });
}

}  // namespace light_effect
