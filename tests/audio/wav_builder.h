// Builds small RIFF/WAVE files in memory for the audio tests, and writes
// them into a private temporary folder.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

struct WavLayout {
  int format = 1;  // integer PCM
  int channels = 1;
  int hertz = 22050;
  int bits = 16;
  uint32_t fmtSize = 16;  // a little larger adds zero bytes to the chunk
  std::string beforeFmt;  // whole chunks between "WAVE" and "fmt "
  std::string afterFmt;   // whole chunks between "fmt " and "data"
  std::string data;       // the samples
  int64_t dataSize = -1;  // the stored size; -1 for data.size()
};

inline std::string Le32(uint32_t v) {
  return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}
inline std::string Le16(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }

// One chunk: tag, stored size, body (no pad byte added).
inline std::string Chunk(const std::string& tag, const std::string& body) {
  return tag + Le32(uint32_t(body.size())) + body;
}

inline std::string BuildWav(const WavLayout& layout) {
  const int blockAlign = layout.channels * (layout.bits / 8);
  std::string fmt = Le16(uint32_t(layout.format)) + Le16(uint32_t(layout.channels)) + Le32(uint32_t(layout.hertz)) +
                    Le32(uint32_t(layout.hertz * blockAlign)) + Le16(uint32_t(blockAlign)) +
                    Le16(uint32_t(layout.bits));
  // Sizes past a small padding are left to disagree with the bytes.
  const uint32_t padding = layout.fmtSize > 16 ? layout.fmtSize - 16 : 0;
  fmt += std::string(padding < 64 ? padding : 0, '\0');
  const uint32_t dataSize = layout.dataSize < 0 ? uint32_t(layout.data.size()) : uint32_t(layout.dataSize);
  std::string body = "WAVE" + layout.beforeFmt + "fmt " + Le32(layout.fmtSize) + fmt + layout.afterFmt + "data" +
                     Le32(dataSize) + layout.data;
  return "RIFF" + Le32(uint32_t(body.size())) + body;
}

// A sine tone as signed 16-bit samples, the same on every channel.
inline std::string Tone16(int frames, int channels, int hertz, double frequency = 440.0, double amplitude = 0.5) {
  std::string bytes;
  for (int i = 0; i < frames; ++i) {
    const double phase = 2.0 * M_PI * frequency * i / hertz;
    const int16_t v = int16_t(std::lround(std::sin(phase) * amplitude * 32767.0));
    for (int c = 0; c < channels; ++c) bytes += Le16(uint16_t(v));
  }
  return bytes;
}

// A folder of its own under the system's temporary folder.
inline std::string MakeTempFolder() {
  char pattern[] = "/tmp/ll-audio-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  return made ? made : "/tmp";
}

inline std::string WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}
