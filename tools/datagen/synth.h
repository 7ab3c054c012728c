// Sound building blocks for the generated effects and the tune: sample
// buffers, oscillators, envelopes, filters and the WAV writer. All noise
// comes from fixed seeds, so every run makes the same samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen/shaping.h"

namespace datagen {

constexpr int kSampleRate = 44100;
constexpr float kTwoPi = 6.28318530718f;

using Wave = std::vector<float>;

Wave silence(float seconds);
int samplesFor(float seconds);

// Adds src into dst from sample `offset` on; with `wrap` the part past the
// end continues at the start (for seamless loops), otherwise it is cut.
void mixInto(Wave& dst, const Wave& src, long offset, float gain, bool wrap = false);
void normalise(Wave& w, float peak);
// Takes out any constant offset (plucked strings leave one). With `loop`
// the filter runs round the buffer twice, so a looping sound keeps its seam.
void removeDc(Wave& w, bool loop);
// Short fades at both ends so a one-shot never starts or stops with a click.
void fadeEdges(Wave& w, float seconds);

// Attack-decay envelope: rises linearly over `attack`, then falls
// exponentially with the given time constant.
float envAD(float t, float attack, float decay);

class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
  float white();  // -1..1

 private:
  uint32_t s_;
};

// A state-variable filter whose cutoff and resonance may change per sample.
class Svf {
 public:
  struct Out {
    float low, band, high;
  };
  Out step(float in, float cutoffHz, float q);

 private:
  float low_ = 0, band_ = 0;
};

class OnePole {
 public:
  float lowpass(float in, float cutoffHz);

 private:
  float y_ = 0;
};

// A plucked string (Karplus-Strong) of the given length in seconds.
Wave pluck(float freq, float seconds, uint32_t seed, float brightness, float decay);

bool writeWav(const std::string& path, const Wave& mono);
// Interleaves a stereo pair and encodes it as Ogg Vorbis at `quality`
// (-0.1..1) with a fixed stream serial number.
bool writeOgg(const std::string& path, const Wave& left, const Wave& right, float quality);

}  // namespace datagen
