// "Temple": a slow, torch-lit loop in D Phrygian dominant: a drone, a
// frame drum in a maqsum pattern, finger cymbals, a plucked ostinato and a
// reed-flute melody. Everything is placed on a circular buffer, so sounds
// ringing past the end continue at the start and the loop has no seam.
#include <algorithm>
#include <cmath>

#include "datagen/effects.h"

namespace datagen {

namespace {

constexpr float kBeat = 0.625f;  // 96 beats a minute
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 28;
constexpr float kLoopSeconds = kBeat * kBeatsPerBar * kBars;  // 70 s
constexpr int kRest = -100;
constexpr float kSeamLead = 0.15f;  // seconds

float noteFreq(int semisFromD4) { return 293.665f * std::pow(2.0f, float(semisFromD4) / 12.0f); }

long at(float beats) { return long(std::lround(beats * kBeat * kSampleRate)); }

struct Note {
  int semis;
  float beats;
};

// --- Instruments ---------------------------------------------------------------------------------

Wave frameDrumLow(uint32_t seed) {
  Noise n(seed);
  Svf f;
  Wave w(size_t(samplesFor(0.6f)));
  float phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    float t = float(i) / kSampleRate;
    phase += kTwoPi * (72 + 40 * std::exp(-t * 30)) / kSampleRate;
    w[i] = std::sin(phase) * envAD(t, 0.002f, 0.16f) + f.step(n.white(), 300, 1).low * envAD(t, 0.001f, 0.05f);
  }
  return w;
}

Wave frameDrumHigh(uint32_t seed) {
  Noise n(seed);
  Svf f;
  Wave w(size_t(samplesFor(0.25f)));
  for (size_t i = 0; i < w.size(); ++i) {
    float t = float(i) / kSampleRate;
    w[i] = f.step(n.white(), 2600, 1.5f).band * envAD(t, 0.0005f, 0.035f) * 1.5f +
           std::sin(kTwoPi * 420 * t) * envAD(t, 0.0005f, 0.03f) * 0.5f;
  }
  return w;
}

Wave fingerCymbal() {
  Wave w(size_t(samplesFor(2.0f)));
  const float partials[] = {2380, 3610, 5120, 6830};
  for (size_t i = 0; i < w.size(); ++i) {
    float t = float(i) / kSampleRate, s = 0;
    for (int k = 0; k < 4; ++k) s += std::sin(kTwoPi * partials[k] * t) * std::exp(-t * (1.6f + k * 0.9f));
    w[i] = s * 0.25f * std::min(1.0f, t / 0.001f);
  }
  return w;
}

// A breathy reed flute: near-sine tone with a touch of its octave, a soft
// chiff at the start and vibrato that grows as the note is held.
Wave flute(float freq, float seconds, uint32_t seed) {
  Noise n(seed);
  Svf breath;
  Wave w(size_t(samplesFor(seconds + 0.25f)));
  float phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    float t = float(i) / kSampleRate;
    float vib = 1 + 0.006f * smoothstep(0.15f, 0.6f, t) * std::sin(kTwoPi * 5.2f * t);
    phase += kTwoPi * freq * vib / kSampleRate;
    float env = smoothstep(0.0f, 0.06f, t) * (1 - smoothstep(seconds, seconds + 0.25f, t));
    float tone = std::sin(phase) + 0.25f * std::sin(2 * phase) + 0.08f * std::sin(3 * phase);
    float air = breath.step(n.white(), freq * 2, 2).band * (0.25f + 0.6f * std::exp(-t * 12));
    w[i] = env * (tone + air);
  }
  return w;
}

// --- Parts ---------------------------------------------------------------------------------------

void addDrone(Wave& L, Wave& R) {
  // Every partial completes a whole number of cycles in the loop, so the
  // drone's end meets its start. It is rendered for two loops and the
  // second kept, by which time its filter has settled into the cycle.
  size_t n = L.size();
  const float loopHz = 1.0f / kLoopSeconds;
  auto snap = [loopHz](float f) { return std::round(f / loopHz) * loopHz; };
  const float root = snap(73.416f), fifth = snap(110.0f), detune = snap(73.416f * 1.004f);
  const float lfo = snap(0.1f);
  Svf fl, fr;
  for (size_t pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / kSampleRate;
      auto saw = [t](float f) {
        double p = t * f;
        return float(2 * (p - std::floor(p)) - 1);
      };
      float src = saw(root) + saw(detune) * 0.8f + saw(fifth) * 0.5f;
      float cut = 260 + 160 * std::sin(float(kTwoPi * lfo * t));
      float l = fl.step(src, cut, 1.2f).low, r = fr.step(src, cut * 1.1f, 1.2f).low;
      if (pass == 1) {
        L[i] += l * 0.10f;
        R[i] += r * 0.10f;
      }
    }
}

void place(Wave& L, Wave& R, const Wave& s, long offset, float gain, float pan) {
  mixInto(L, s, offset, gain * (1 - pan) * 0.5f * 1.4f, true);
  mixInto(R, s, offset, gain * (1 + pan) * 0.5f * 1.4f, true);
}

void addDrums(Wave& L, Wave& R) {
  Wave dum = frameDrumLow(0xD0), dum2 = frameDrumLow(0xD1), tek = frameDrumHigh(0x7E), tek2 = frameDrumHigh(0x7F);
  Wave zill = fingerCymbal();
  // Maqsum in eighths: dum . tek . . tek dum . tek .
  const int pattern[8] = {1, 2, 0, 2, 1, 0, 2, 0};
  for (int bar = 0; bar < kBars; ++bar) {
    bool intro = bar < 4, quiet = bar >= 20 && bar < 24;
    for (int e = 0; e < 8; ++e) {
      float beat = float(bar * kBeatsPerBar) + e * 0.5f;
      if (pattern[e] == 1) place(L, R, (e == 0) ? dum : dum2, at(beat), quiet ? 0.35f : 0.6f, -0.1f);
      if (pattern[e] == 2 && !intro) place(L, R, (e % 4 == 1) ? tek : tek2, at(beat), quiet ? 0.12f : 0.22f, 0.3f);
    }
    if (!intro && !quiet && bar % 2 == 1) place(L, R, tek2, at(float(bar * kBeatsPerBar) + 3.75f), 0.12f, 0.4f);
    if (bar % 2 == 0) {
      place(L, R, zill, at(float(bar * kBeatsPerBar)), 0.10f, -0.6f);
      place(L, R, zill, at(float(bar * kBeatsPerBar) + 2.0f), 0.07f, 0.6f);
    }
  }
}

void addOstinato(Wave& L, Wave& R) {
  // Eighth-note pattern around the root (0 = D3), moved by each bar's root.
  const int pattern[8] = {0, kRest, 7, 12, kRest, 13, 12, 7};
  const int roots[4] = {0, 0, 1, -2};
  for (int bar = 0; bar < kBars; ++bar) {
    int root = roots[bar % 4];
    for (int e = 0; e < 8; ++e) {
      if (pattern[e] == kRest) continue;
      int semis = pattern[e] + root - 12;
      float beat = float(bar * kBeatsPerBar) + e * 0.5f;
      uint32_t seed = uint32_t(bar * 8 + e + 1);
      Wave p = pluck(noteFreq(semis), 1.2f, seed, e == 0 ? 0.75f : 0.55f, 0.9965f);
      place(L, R, p, at(beat), e == 0 ? 0.32f : 0.22f, -0.35f);
    }
  }
}

void addMelody(Wave& L, Wave& R, const std::vector<Note>& tune, float startBeat, int transpose, float gain,
               uint32_t seed) {
  float beat = startBeat;
  for (const Note& n : tune) {
    if (n.semis != kRest) {
      Wave w = flute(noteFreq(n.semis + transpose), n.beats * kBeat * 0.92f, seed++);
      place(L, R, w, at(beat), gain, 0.25f);
    }
    beat += n.beats;
  }
}

// Schroeder reverb over the loop, run twice round the circle so the tail
// of the end feeds the start.
void addReverb(Wave& L, Wave& R, float wet) {
  struct Comb {
    std::vector<float> buf;
    size_t i = 0;
    float fb, damp, store = 0;
    float step(float in) {
      float out = buf[i];
      store = out * (1 - damp) + store * damp;
      buf[i] = in + store * fb;
      i = (i + 1) % buf.size();
      return out;
    }
  };
  struct AllPass {
    std::vector<float> buf;
    size_t i = 0;
    float step(float in) {
      float b = buf[i];
      float out = -in + b;
      buf[i] = in + b * 0.5f;
      i = (i + 1) % buf.size();
      return out;
    }
  };
  auto makeCombs = [](int spread) {
    std::vector<Comb> cs;
    for (int len : {1557, 1617, 1491, 1422})
      cs.push_back(Comb{std::vector<float>(size_t(len + spread), 0.0f), 0, 0.8f, 0.3f});
    return cs;
  };
  std::vector<Comb> cl = makeCombs(0), cr = makeCombs(23);
  std::vector<AllPass> al = {{std::vector<float>(556, 0.0f)}, {std::vector<float>(441, 0.0f)}};
  std::vector<AllPass> ar = {{std::vector<float>(579, 0.0f)}, {std::vector<float>(464, 0.0f)}};
  size_t n = L.size();
  Wave outL(n), outR(n);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      float in = (L[i] + R[i]) * 0.5f;
      float l = 0, r = 0;
      for (Comb& c : cl) l += c.step(in);
      for (Comb& c : cr) r += c.step(in);
      for (AllPass& a : al) l = a.step(l);
      for (AllPass& a : ar) r = a.step(r);
      outL[i] = l;
      outR[i] = r;
    }
  for (size_t i = 0; i < n; ++i) {
    L[i] += outL[i] * wet * 0.25f;
    R[i] += outR[i] * wet * 0.25f;
  }
}

const std::vector<Note>& melodyA() {
  static const std::vector<Note> m = {
      {7, 1.5f}, {8, 0.5f}, {7, 1}, {5, 1},     {4, 1},    {5, 0.5f}, {4, 0.5f}, {1, 2},     {0, 1}, {1, 1},
      {4, 1},    {5, 1},    {7, 4}, {10, 1.5f}, {8, 0.5f}, {7, 1},    {8, 1},    {7, 1},     {5, 1}, {4, 1},
      {5, 1},    {4, 1},    {1, 1}, {4, 0.5f},  {1, 0.5f}, {0, 1},    {0, 3},    {kRest, 1},
  };
  return m;
}

const std::vector<Note>& melodyB() {
  static const std::vector<Note> m = {
      {12, 2}, {13, 1}, {12, 1}, {10, 1},    {8, 1},     {7, 2}, {8, 1}, {10, 1}, {12, 1},
      {13, 1}, {16, 3}, {13, 1}, {12, 1.5f}, {10, 0.5f}, {8, 1}, {7, 1}, {5, 1},  {7, 1},
      {8, 1},  {5, 1},  {4, 1},  {5, 1},     {7, 1},     {1, 1}, {0, 4},
  };
  return m;
}

}  // namespace

void makeTemple(Wave& L, Wave& R) {
  size_t n = size_t(samplesFor(kLoopSeconds));
  L.assign(n, 0.0f);
  R.assign(n, 0.0f);
  addDrone(L, R);
  addDrums(L, R);
  addOstinato(L, R);
  const float barBeats = float(kBeatsPerBar);
  addMelody(L, R, melodyA(), 4 * barBeats, 0, 0.20f, 100);
  addMelody(L, R, melodyB(), 12 * barBeats, 0, 0.20f, 200);
  // The quiet break answers the first phrase an octave down, then the
  // second half of the first melody closes the loop on the root.
  std::vector<Note> low(melodyA().begin(), melodyA().begin() + 13);
  addMelody(L, R, low, 20 * barBeats, -12, 0.22f, 300);
  std::vector<Note> close(melodyA().begin() + 13, melodyA().end());
  addMelody(L, R, close, 24 * barBeats, 0, 0.20f, 400);
  addReverb(L, R, 0.8f);
  removeDc(L, true);
  removeDc(R, true);
  // The file starts a moment before the first downbeat, so its seam lies
  // among sustained sounds rather than on a drum stroke.
  long lead = samplesFor(kSeamLead);
  std::rotate(L.begin(), L.end() - lead, L.end());
  std::rotate(R.begin(), R.end() - lead, R.end());
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::max(std::fabs(L[i]), std::fabs(R[i])));
  if (peak > 0)
    for (size_t i = 0; i < n; ++i) {
      L[i] *= 0.85f / peak;
      R[i] *= 0.85f / peak;
    }
}

}  // namespace datagen
