// Test signals for the audio benchmarks: what the capture would hand over while a tone plays.
#pragma once

#include <cmath>

#include "platform/audio/fake/fake_audio_backend.h"

namespace bench_support {

// A 480-frame stereo packet (10 ms at 48 kHz) of a `hz` tone at `amplitude` of full scale, starting
// at frame `start` of the tone.
inline platform::audio::FakeAudioBackend::ScriptedPacket TonePacket(int start, double hz, double amplitude) {
  platform::audio::FakeAudioBackend::ScriptedPacket packet;
  packet.frames = 480;
  packet.channels = 2;
  packet.samples.resize(960);
  for (int i = 0; i < 480; ++i) {
    const float value =
        static_cast<float>(amplitude * std::sin(6.283185307179586 * hz * (start + i) / 48000.0));
    packet.samples[2 * i] = packet.samples[2 * i + 1] = value;
  }
  return packet;
}

}  // namespace bench_support
