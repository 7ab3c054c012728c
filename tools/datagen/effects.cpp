/*
 * Synthesises each sound effect as a mono Wave from oscillators, envelopes, noise and filters.
 * Most recipes go through render, which samples a closure at every sample time in order. The
 * closures keep phase, filter and noise state captured by reference, so each call advances that
 * state by one sample. Layered sounds instead mix shorter waves into a silence buffer at sample
 * offsets. makeEffect picks the recipe by effect number and takes the six moans from one parameter
 * table. It passes every known effect through removeDc, normalise and fadeEdges, and gives an
 * empty wave for an unknown number.
 */
#include "datagen/effects.h"

#include <cmath>

#include "game/assets.h"

namespace datagen {

namespace {

template <class F>
Wave render(float seconds, F f) {
  // Calls f once per sample in index order, passing the sample's time in seconds. The stateful
  // closures below depend on that order.
  Wave w(size_t(samplesFor(seconds)));
  for (size_t i = 0; i < w.size(); ++i) w[i] = f(float(i) / kSampleRate);
  return w;
}

// A bell-like tone: a sine with a few inharmonic partials that die faster.
Wave bell(float freq, float seconds, float decay) {
  // The partials at 2.76 and 5.4 times the fundamental carry extra decays of exp(-6t) and
  // exp(-10t), so the tone thins to a plain sine.
  return render(seconds, [=](float t) {
    float e = envAD(t, 0.002f, decay);
    return e * (std::sin(kTwoPi * freq * t) + 0.35f * std::exp(-t * 6) * std::sin(kTwoPi * freq * 2.76f * t) +
                0.2f * std::exp(-t * 10) * std::sin(kTwoPi * freq * 5.4f * t));
  });
}

Wave explosion() {
  Noise n(0xB00B);
  Svf f;
  float phase = 0;
  Noise crackle(0xC4AC);
  return render(1.4f, [&](float t) {
    // Pitch falls from 128 Hz at t = 0 towards 38 Hz. Phase is accumulated per sample because
    // taking the sine of frequency times t would distort a changing frequency.
    float freq = 38.0f + 90.0f * std::exp(-t * 9);
    phase += kTwoPi * freq / kSampleRate;
    float thump = std::sin(phase) * envAD(t, 0.004f, 0.28f);
    float cutoff = 180.0f + 5200.0f * std::exp(-t * 4.5f);
    float rumble = f.step(n.white(), cutoff, 0.8f).low * envAD(t, 0.002f, 0.38f);
    float c = crackle.white();
    // Noise values at or below 0.985 are silenced, leaving isolated clicks that fade with the
    // envelope.
    float crack = (c > 0.985f ? c : 0.0f) * envAD(t, 0.0f, 0.25f) * 2.5f;
    return thump * 0.9f + rumble * 1.3f + crack;
  });
}

Wave markerLit() {
  Noise n(0x3A3);
  Svf f;
  return render(0.5f, [&](float t) {
    float click = f.step(n.white(), 3200, 2).band * envAD(t, 0.0005f, 0.006f);
    float plate = std::sin(kTwoPi * 190 * t) * envAD(t, 0.001f, 0.03f);
    // The chime's envelope starts 10 ms late, so it follows the click and the plate.
    float e = envAD(t - 0.01f, 0.004f, 0.14f);
    // The top partial's phase is modulated at 6 Hz.
    float chime = e * (std::sin(kTwoPi * 1046.5f * t) + 0.6f * std::sin(kTwoPi * 1568.0f * t) +
                       0.25f * std::sin(kTwoPi * 2093.0f * t + 2 * std::sin(kTwoPi * 6 * t)));
    return click * 2 + plate * 0.6f + chime * 0.45f;
  });
}

Wave blockOpened() {
  Noise n(0x510B);
  Noise grit(0x6A17);
  Svf f, g;
  OnePole jitter;
  float phase = 0;
  return render(1.3f, [&](float t) {
    // Stone grinding on stone: band-passed noise, roughened by a
    // fast random amplitude, sliding down as the slab sinks.
    float rough = 0.4f + 0.6f * std::fabs(jitter.lowpass(grit.white(), 40.0f)) * 4;
    float slide = smoothstep(0.0f, 0.05f, t) * (1 - smoothstep(0.75f, 0.95f, t));
    float grind = f.step(n.white(), 520 - 220 * t, 3.0f).band * rough * slide;
    phase += kTwoPi * (52 - 10 * t) / kSampleRate;
    float rumble = std::sin(phase) * 0.5f * slide;
    // This draws a second value from n in the same sample after the grind's draw, so reordering
    // the two steps changes the sound. The thud's envelopes start at 0.9 s.
    float thud = g.step(n.white(), 160, 1).low * envAD(t - 0.9f, 0.003f, 0.12f) * 3 +
                 std::sin(kTwoPi * 70 * t) * envAD(t - 0.9f, 0.003f, 0.1f);
    return grind * 1.6f + rumble + thud;
  });
}

Wave heroCaught() {
  Svf f;
  float phase = 0;
  Noise n(0xCA7);
  return render(0.85f, [&](float t) {
    float freq = 420 * std::exp(-t * 1.9f) * (1 + 0.05f * std::sin(kTwoPi * 11 * t));
    // Phase counts cycles rather than radians and is wrapped to [0, 1), so 2 * phase - 1 is a
    // sawtooth from -1 to 1.
    phase += freq / kSampleRate;
    phase -= std::floor(phase);
    float saw = 2 * phase - 1;
    // The band-pass centre swings between 500 and 2000 Hz three and a half times a second.
    float wah = 500 + 1500 * (0.5f + 0.5f * std::sin(kTwoPi * 3.5f * t));
    float body = f.step(saw, wah, 4).band * envAD(t, 0.01f, 0.45f);
    float hit = n.white() * envAD(t, 0.0f, 0.02f) + std::sin(kTwoPi * 110 * t) * envAD(t, 0.0f, 0.08f);
    return body * 1.2f + hit * 0.7f;
  });
}

Wave keyTaken() {
  Wave w = silence(1.0f);
  const float notes[] = {1174.7f, 1480.0f, 1760.0f, 2349.3f};
  // Four bells start 70 ms apart, each at half level.
  for (int i = 0; i < 4; ++i) mixInto(w, bell(notes[i], 0.8f, 0.22f), samplesFor(0.07f * i), 0.5f);
  Noise n(0x6E7);
  Svf f;
  for (size_t i = 0; i < w.size(); ++i) {
    float t = float(i) / kSampleRate;
    // A faint high-passed noise is added in place over the whole second.
    w[i] += f.step(n.white(), 7000, 1).high * envAD(t, 0.05f, 0.25f) * 0.08f;
  }
  return w;
}

Wave bombDropped() {
  Noise n(0xF05E);
  Noise pops(0x909);
  Svf f;
  return render(0.55f, [&](float t) {
    float clunk = std::sin(kTwoPi * (150 * std::exp(-t * 12) + 60) * t) * envAD(t, 0.001f, 0.05f);
    float hiss = f.step(n.white(), 5200, 0.7f).high * envAD(t - 0.03f, 0.03f, 0.2f);
    float p = pops.white();
    float sputter = (p > 0.97f ? p : 0.0f) * envAD(t - 0.03f, 0.0f, 0.25f);
    return clunk * 1.1f + hiss * 0.5f + sputter * 0.6f;
  });
}

// A mummy's moan: a buzzing voice through two vowel formants, with breath
// and a wavering pitch. Each of the six is its own voice and contour.
struct Moan {
  // seconds is the length. pitch is the starting frequency in Hz, scaled by 1 + glide across the
  // sound, so 92 with glide -0.25 ends at 69 Hz. f1, f2 are the formant centres at the start and
  // f1End, f2End at the end, wobble is the vibrato rate in Hz, and seed seeds the noise.
  float seconds, pitch, glide, f1, f2, f1End, f2End, wobble;
  uint32_t seed;
};

Wave mummyMoan(const Moan& m) {
  Svf a, b;
  Noise n(m.seed);
  OnePole breath;
  float phase = 0;
  return render(m.seconds, [&](float t) {
    // u runs from 0 to 1 across the sound and drives the glide and the formant sweep.
    float u = t / m.seconds;
    float freq = m.pitch * (1 + m.glide * u) * (1 + 0.04f * std::sin(kTwoPi * m.wobble * t));
    phase += freq / kSampleRate;
    phase -= std::floor(phase);
    // A sawtooth voice mixed with low-passed noise as breath.
    float voice = (2 * phase - 1) * 0.7f + breath.lowpass(n.white(), 1800) * 0.9f;
    float f1 = m.f1 + (m.f1End - m.f1) * u, f2 = m.f2 + (m.f2End - m.f2) * u;
    float s = a.step(voice, f1, 6).band + 0.6f * b.step(voice, f2, 8).band;
    // Fades in over 0.12 s and fades out over the last 40 percent of the length.
    float env = smoothstep(0.0f, 0.12f, t) * (1 - smoothstep(m.seconds * 0.6f, m.seconds, t));
    return s * env;
  });
}

Wave levelComplete() {
  Wave w = silence(2.0f);
  // Rising D major arpeggio on a plucked string, then a ringing chord.
  const float arp[] = {293.7f, 370.0f, 440.0f, 587.3f};
  // The notes start 110 ms apart, each with its own seed.
  for (int i = 0; i < 4; ++i) mixInto(w, pluck(arp[i], 1.6f, 0x95 + i, 0.7f, 0.996f), samplesFor(0.11f * i), 0.5f);
  const float chord[] = {587.3f, 740.0f, 880.0f, 1174.7f};
  // The chord and the low pluck all start at 0.46 s, after the last arpeggio note begins at 0.33
  // s.
  for (int i = 0; i < 4; ++i) mixInto(w, bell(chord[i], 1.5f, 0.5f), samplesFor(0.46f), 0.22f);
  mixInto(w, pluck(146.8f, 1.5f, 0x951, 0.4f, 0.997f), samplesFor(0.46f), 0.5f);
  return w;
}

Wave makerJingle() {
  Wave w = silence(1.4f);
  mixInto(w, bell(784.0f, 1.2f, 0.35f), 0, 0.45f);
  mixInto(w, bell(1174.7f, 1.1f, 0.4f), samplesFor(0.12f), 0.45f);
  mixInto(w, bell(1568.0f, 1.0f, 0.45f), samplesFor(0.24f), 0.35f);
  // A two-tone pad across the whole 1.4 s, faded in and out.
  Wave pad = render(1.4f, [](float t) {
    float e = smoothstep(0.0f, 0.15f, t) * (1 - smoothstep(0.8f, 1.4f, t));
    return e * (std::sin(kTwoPi * 392.0f * t) + 0.5f * std::sin(kTwoPi * 587.3f * t)) * 0.5f;
  });
  mixInto(w, pad, 0, 0.4f);
  return w;
}

Wave menuMove() {
  return render(0.07f, [](float t) {
    return std::sin(kTwoPi * 1250 * t) * envAD(t, 0.001f, 0.018f) +
           0.3f * std::sin(kTwoPi * 2500 * t) * envAD(t, 0.0f, 0.008f);
  });
}

Wave menuChoose() {
  return render(0.26f, [](float t) {
    // Two notes: 660 Hz for the first 70 ms, then 990 Hz. Each envelope restarts from its own
    // local time.
    float freq = t < 0.07f ? 660.0f : 990.0f;
    float local = t < 0.07f ? t : t - 0.07f;
    float e = envAD(local, 0.002f, t < 0.07f ? 0.05f : 0.07f);
    float s = std::sin(kTwoPi * freq * t);
    // The sign of the sine adds a small square component.
    return e * (s + 0.3f * (s > 0 ? 1.0f : -1.0f) * 0.5f + 0.2f * std::sin(kTwoPi * freq * 2 * t));
  });
}

}  // namespace

Wave makeEffect(int number) {
  // Each row follows Moan's field order: seconds, pitch, glide, f1, f2, f1End, f2End, wobble,
  // seed.
  static const Moan moans[6] = {
      {0.95f, 92, -0.25f, 420, 820, 560, 900, 5.0f, 0x10},  // a low "ohh", sagging
      {0.8f, 118, 0.3f, 620, 1050, 480, 880, 7.0f, 0x11},   // "ahh-uh", rising
      {1.1f, 80, -0.1f, 340, 760, 700, 1150, 4.0f, 0x12},   // "ooo-ah", slow
      {0.7f, 135, -0.4f, 720, 1200, 380, 760, 9.0f, 0x13},  // a short wail
      {0.9f, 100, 0.15f, 500, 1400, 520, 900, 3.0f, 0x14},  // "ehh-oh"
      {1.0f, 86, 0.0f, 380, 700, 380, 700, 12.0f, 0x15},    // a shivering hum
  };
  Wave w;
  switch (number) {
    case SFX_BOOM: w = explosion(); break;
    case SFX_MARKER: w = markerLit(); break;
    case SFX_BLOCK: w = blockOpened(); break;
    case SFX_CAUGHT: w = heroCaught(); break;
    case SFX_KEY: w = keyTaken(); break;
    case SFX_BOMB_DROP: w = bombDropped(); break;
    case SFX_MUMMY_FIRST:
    case SFX_MUMMY_FIRST + 1:
    case SFX_MUMMY_FIRST + 2:
    case SFX_MUMMY_FIRST + 3:
    case SFX_MUMMY_FIRST + 4:
    // The six mummy numbers index the table in order from SFX_MUMMY_FIRST.
    case SFX_MUMMY_FIRST + 5: w = mummyMoan(moans[number - SFX_MUMMY_FIRST]); break;
    case KESH_SFX_LEVEL_DONE: w = levelComplete(); break;
    case KESH_SFX_JINGLE: w = makerJingle(); break;
    case KESH_SFX_MOVE: w = menuMove(); break;
    case KESH_SFX_CHOOSE: w = menuChoose(); break;
    // An unknown number returns an empty wave before any processing.
    default: return Wave();
  }
  removeDc(w, false);
  // Every effect gets the same processing, except that the menu move is normalised with 0.6
  // instead of 0.85.
  normalise(w, number == KESH_SFX_MOVE ? 0.6f : 0.85f);
  fadeEdges(w, 0.002f);
  return w;
}

}  // namespace datagen
