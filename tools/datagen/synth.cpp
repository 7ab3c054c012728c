/*
 * Provides the sound helpers: converting seconds to sample counts, mixing, normalising, DC
 * removal, edge fades, an attack-decay envelope, xorshift noise, two filters, a Karplus-Strong
 * pluck, a 16-bit mono WAV writer and a stereo Ogg Vorbis writer. Waves are float vectors at
 * kSampleRate, and the processing functions change them in place. writeOgg must send the three
 * Vorbis header packets and flush them before any audio, then feed audio blocks until a
 * zero-length write marks the end.
 */
#include "datagen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <vorbis/vorbisenc.h>

namespace datagen {

namespace {
// The Ogg stream's serial number: fixed so two runs write identical files.
constexpr int kOggSerial = 0x4B455348;
// Samples per channel handed to the encoder on each pass; the last block may be shorter.
constexpr int kEncodeBlock = 1024;
constexpr float kPluckAttack = 40.0f;  // samples: softens the pluck's first edge
}  // namespace

// Rounds to the nearest sample, e.g. 0.15 s gives 6615.
int samplesFor(float seconds) { return int(std::lround(seconds * kSampleRate)); }

Wave silence(float seconds) { return Wave(size_t(samplesFor(seconds)), 0.0f); }

void mixInto(Wave& dst, const Wave& src, long offset, float gain, bool wrap) {
  long n = long(dst.size());
  // An empty destination would make the wrap a modulo by zero.
  if (n == 0) return;
  for (size_t i = 0; i < src.size(); ++i) {
    long j = offset + long(i);
    if (wrap) {
      // The C++ % keeps the sign of j, so with n = 10 an offset of -3 stays -3 and is then moved
      // to 7.
      j %= n;
      if (j < 0) j += n;
    } else if (j < 0 || j >= n) {
      continue;
    }
    dst[size_t(j)] += src[i] * gain;
  }
}

void normalise(Wave& w, float peak) {
  float m = 0;
  for (float v : w) m = std::max(m, std::fabs(v));
  // A silent buffer is left unchanged, which avoids dividing by zero.
  if (m <= 0) return;
  for (float& v : w) v *= peak / m;
}

void removeDc(Wave& w, bool loop) {
  constexpr float kPole = 0.9995f;  // a corner of about 3.5 Hz
  float prevIn = 0, prevOut = 0;
  Wave out(w.size());
  // The filter is a one-pole high-pass. With loop, the first pass only warms its state, and the
  // second overwrites every output, so the start is filtered with the end's history.
  for (int pass = loop ? 0 : 1; pass < 2; ++pass)
    for (size_t i = 0; i < w.size(); ++i) {
      float y = w[i] - prevIn + kPole * prevOut;
      prevIn = w[i];
      prevOut = y;
      out[i] = y;
    }
  w.swap(out);
}

void fadeEdges(Wave& w, float seconds) {
  // The fade is capped at half the length so the two ramps never overlap; the gain runs from 0 up
  // to (n-1)/n.
  size_t n = std::min(w.size() / 2, size_t(samplesFor(seconds)));
  for (size_t i = 0; i < n; ++i) {
    float g = float(i) / float(n);
    w[i] *= g;
    w[w.size() - 1 - i] *= g;
  }
}

float envAD(float t, float attack, float decay) {
  if (t < 0) return 0;
  // A zero attack skips this branch, because t >= 0 here, so there is no division by zero.
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

float Noise::white() {
  // Xorshift with the 13/17/5 shifts. The constructor turns a zero seed into 1, so the state never
  // sticks at zero.
  s_ ^= s_ << 13;
  s_ ^= s_ >> 17;
  s_ ^= s_ << 5;
  // The top 24 bits divided by 2^23, minus 1, give a value from -1 to just under 1.
  return float(s_ >> 8) / 8388608.0f - 1.0f;
}

Svf::Out Svf::step(float in, float cutoffHz, float q) {
  // The cutoff is capped at 0.16 of the rate (7056 Hz), and q is floored at 0.5, so the damping
  // never exceeds 2.
  float f = 2.0f * std::sin(3.14159265f * std::min(cutoffHz, kSampleRate * 0.16f) / kSampleRate);
  float damp = 1.0f / std::max(q, 0.5f);
  low_ += f * band_;
  float high = in - low_ - damp * band_;
  band_ += f * high;
  return Out{low_, band_, high};
}

float OnePole::lowpass(float in, float cutoffHz) {
  float a = 1.0f - std::exp(-kTwoPi * cutoffHz / kSampleRate);
  y_ += a * (in - y_);
  return y_;
}

Wave pluck(float freq, float seconds, uint32_t seed, float brightness, float decay) {
  Wave out(size_t(samplesFor(seconds)), 0.0f);
  // For example, 440 Hz gives 44100/440 = 100.2, rounded to a period of 100 samples; the period is
  // never less than 2.
  size_t period = std::max<size_t>(2, size_t(std::lround(kSampleRate / freq)));
  std::vector<float> line(period);
  Noise n(seed);
  OnePole tone;
  // The delay line is seeded with low-passed noise whose cutoff rises from 800 to 9800 Hz with
  // brightness.
  for (float& v : line) v = tone.lowpass(n.white(), 800.0f + 9000.0f * brightness);
  size_t idx = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    size_t next = (idx + 1) % period;
    float v = line[idx];
    // The current and next samples are blended, then scaled by decay on each trip round the line;
    // brightness 1 keeps only the current sample.
    line[idx] = decay * (v * (0.5f + 0.5f * brightness) + line[next] * (0.5f - 0.5f * brightness));
    out[i] = v * std::min(1.0f, float(i) / kPluckAttack);
    idx = next;
  }
  return out;
}

bool writeWav(const std::string& path, const Wave& mono) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [f](uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [f](uint16_t v) {
    unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  // Each sample takes 2 bytes. The 36 covers "WAVE", the 24-byte fmt chunk and the data chunk's
  // 8-byte header.
  uint32_t dataBytes = uint32_t(mono.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // integer PCM
  u16(1);  // mono
  u32(kSampleRate);
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  for (float v : mono) {
    // Values are clamped, so -1 maps to -32767.
    long s = std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f);
    u16(uint16_t(int16_t(s)));
  }
  // Write errors from the lambdas are caught here through the stream's error flag.
  bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

namespace {

bool writePages(FILE* f, ogg_stream_state* os, bool flush) {
  ogg_page page;
  // A flush forces out a partial page, while pageout returns only full pages.
  while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
    if (std::fwrite(page.header, 1, size_t(page.header_len), f) != size_t(page.header_len)) return false;
    if (std::fwrite(page.body, 1, size_t(page.body_len), f) != size_t(page.body_len)) return false;
  }
  return true;
}

}  // namespace

bool writeOgg(const std::string& path, const Wave& left, const Wave& right, float quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kSampleRate, quality) != 0) {
    vorbis_info_clear(&vi);
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Temple");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, kOggSerial);

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // The headers are flushed so that the audio starts on a fresh page.
  bool ok = writePages(f, &os, true);

  // The shorter channel sets the length, and the longer one's extra samples are dropped.
  size_t n = std::min(left.size(), right.size()), pos = 0;
  bool ended = false;
  while (ok && !ended) {
    size_t count = std::min(size_t(kEncodeBlock), n - pos);
    if (count == 0) {
      // The blockout loop below then drains the remaining blocks before the outer loop ends.
      vorbis_analysis_wrote(&vd, 0);  // end of stream
      ended = true;
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(count));
      for (size_t i = 0; i < count; ++i) {
        buf[0][i] = left[pos + i];
        buf[1][i] = right[pos + i];
      }
      vorbis_analysis_wrote(&vd, int(count));
      pos += count;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        ok = ok && writePages(f, &os, false);
      }
    }
  }
  // This writes the final partial page.
  ok = ok && writePages(f, &os, true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  bool closed = std::fclose(f) == 0;
  return ok && closed;
}

}  // namespace datagen
