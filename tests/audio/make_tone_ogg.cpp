// Writes the Ogg Vorbis fixtures of the decoder and device tests: half a
// second of a 440 Hz tone at half of full scale, stereo, 22050 Hz; or, with
// --past-limit, silence one second longer than the decoders' length limit
// allows (silence keeps the file small and its decoding quick). Made at build time so that no sound file is kept in
// the repository; the stream's serial number is fixed, so every build writes
// the same bytes.
#include <vorbis/vorbisenc.h>

#include "audio/decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kHertz = 22050;
constexpr int kChannels = 2;
constexpr int kFrames = kHertz / 2;
constexpr int kFramesPerWrite = 4096;
constexpr float kAmplitude = 0.5f;
constexpr float kToneHertz = 440.0f;
constexpr int kSerial = 0x544f4e45;

bool WritePages(ogg_stream_state& stream, FILE* out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    if (fwrite(page.header, 1, page.header_len, out) != size_t(page.header_len)) return false;
    if (fwrite(page.body, 1, page.body_len, out) != size_t(page.body_len)) return false;
  }
  return true;
}

// Feeds the analysed blocks to the stream and writes the full pages.
bool Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, FILE* out) {
  ogg_packet packet;
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      if (!WritePages(stream, out, false)) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pastLimit = argc == 3 && std::string(argv[1]) == "--past-limit";
  if (argc != 2 && !pastLimit) {
    std::fprintf(stderr, "usage: make_tone_ogg [--past-limit] OUTPUT\n");
    return 2;
  }
  constexpr long kBytesPerFrame = kChannels * 2;
  const long frames = pastLimit ? SOUND_MAX_SAMPLE_BYTES / kBytesPerFrame + kHertz : kFrames;
  const float amplitude = pastLimit ? 0.0f : kAmplitude;
  FILE* out = std::fopen(argv[argc - 1], "wb");
  if (!out) return 1;

  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, kChannels, kHertz, 0.1f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kSerial);

  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  bool ok = WritePages(stream, out, true);

  for (long done = 0; ok && done < frames; done += kFramesPerWrite) {
    const int count = int(std::min<long>(kFramesPerWrite, frames - done));
    float** buffer = vorbis_analysis_buffer(&dsp, count);
    for (int i = 0; i < count; ++i) {
      const float phase = 2.0f * float(M_PI) * kToneHertz * float((done + i) % kHertz) / kHertz;
      const float value = amplitude * std::sin(phase);
      for (int c = 0; c < kChannels; ++c) buffer[c][i] = value;
    }
    vorbis_analysis_wrote(&dsp, count);
    ok = Drain(dsp, block, stream, out);
  }
  vorbis_analysis_wrote(&dsp, 0);  // the end of the stream
  ok = ok && Drain(dsp, block, stream, out) && WritePages(stream, out, true);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  ok = std::fclose(out) == 0 && ok;
  return ok ? 0 : 1;
}
