// The Ogg Vorbis reader. This unit holds the whole stb_vorbis decoder, which
// leaves single-letter macros defined: nothing else belongs in this file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <stb_vorbis.h>

#include "audio/decoder.h"

namespace {

// The decoder never returns more sample frames at once than this, so the
// buffer always keeps room for this many more.
constexpr int FRAMES_OF_ROOM = 4096;
constexpr int BYTES_PER_SAMPLE = 2;

// The decoder takes all its memory from one block of ours: then a file it
// refuses half-way leaves nothing allocated behind, and no table it builds
// lands on the stack. A block found too small is doubled.
constexpr int FIRST_ARENA_BYTES = 256 * 1024;
constexpr int LAST_ARENA_BYTES = 32 * 1024 * 1024;

struct Arena {
  explicit Arena(int bytes) {
    alloc.alloc_buffer = static_cast<char*>(std::malloc(size_t(bytes)));
    alloc.alloc_buffer_length_in_bytes = bytes;
  }
  ~Arena() { std::free(alloc.alloc_buffer); }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  stb_vorbis_alloc alloc;
};

// --- The comment header, checked before the decoder sees it --------------------------------------
// This stb_vorbis trusts the counts and lengths of the comment header: a
// count it cannot allocate crashes its clean-up, a length near 2^31 makes it
// write past its memory. A file whose comment header claims more bytes than
// the header holds is refused here instead.
constexpr size_t PAGE_HEADER_BYTES = 27;
constexpr size_t PAGE_SEGMENT_COUNT_AT = 26;
constexpr int LAST_LACING_VALUE = 255;  // a segment of 255 bytes continues its packet
constexpr int COMMENT_PACKET = 1;       // the second packet of the stream
constexpr int COMMENT_PACKET_TYPE = 3;
constexpr size_t PACKET_SIGNATURE_BYTES = 7;  // the type byte and "vorbis"
constexpr size_t MIN_COMMENT_BYTES = 4;       // each comment's length field

std::vector<unsigned char> ReadRest(FILE* file) {
  std::vector<unsigned char> bytes;
  unsigned char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return bytes;
}

// Reads little-endian 32-bit fields from a packet; false past its end.
struct PacketReader {
  const std::vector<unsigned char>& packet;
  size_t at;
  bool Read32(uint32_t* value) {
    if (packet.size() - at < 4) return false;
    const unsigned char* b = packet.data() + at;
    *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    at += 4;
    return true;
  }
  bool Skip(uint32_t count) {
    if (packet.size() - at < count) return false;
    at += count;
    return true;
  }
};

bool CommentPacketIsSound(const std::vector<unsigned char>& packet) {
  if (packet.size() < PACKET_SIGNATURE_BYTES || packet[0] != COMMENT_PACKET_TYPE ||
      std::memcmp(packet.data() + 1, "vorbis", PACKET_SIGNATURE_BYTES - 1) != 0) {
    return false;
  }
  PacketReader reader{packet, PACKET_SIGNATURE_BYTES};
  uint32_t vendorLength = 0, comments = 0;
  if (!reader.Read32(&vendorLength) || !reader.Skip(vendorLength)) return false;
  if (!reader.Read32(&comments)) return false;
  if (comments > (packet.size() - reader.at) / MIN_COMMENT_BYTES) return false;
  for (uint32_t i = 0; i < comments; ++i) {
    uint32_t length = 0;
    if (!reader.Read32(&length) || !reader.Skip(length)) return false;
  }
  return true;
}

// Joins the comment header from the stream's first pages and checks it.
bool CommentHeaderIsSound(const std::vector<unsigned char>& bytes) {
  std::vector<unsigned char> packet;
  int packetIndex = 0;
  size_t page = 0;
  while (bytes.size() - page >= PAGE_HEADER_BYTES) {
    if (std::memcmp(bytes.data() + page, "OggS", 4) != 0) return false;
    const size_t segments = bytes[page + PAGE_SEGMENT_COUNT_AT];
    const size_t table = page + PAGE_HEADER_BYTES;
    if (bytes.size() - table < segments) return false;
    size_t data = table + segments;
    for (size_t s = 0; s < segments; ++s) {
      const size_t lacing = bytes[table + s];
      if (bytes.size() - data < lacing) return false;
      if (packetIndex == COMMENT_PACKET) {
        packet.insert(packet.end(), bytes.begin() + long(data), bytes.begin() + long(data + lacing));
      }
      data += lacing;
      if (lacing == LAST_LACING_VALUE) continue;
      if (packetIndex == COMMENT_PACKET) return CommentPacketIsSound(packet);
      ++packetIndex;
    }
    page = data;
  }
  return false;
}

// --- The whole stream, checked page by page ------------------------------------------------------
// A file cut after its headers still opens and decodes, only shorter: its
// pages are walked to the end instead. Every page must be there whole, pass
// its checksum, and the last one must close the stream.
constexpr size_t PAGE_VERSION_AT = 4;
constexpr size_t PAGE_FLAGS_AT = 5;
constexpr size_t PAGE_CHECKSUM_AT = 22;
constexpr size_t PAGE_CHECKSUM_BYTES = 4;
constexpr unsigned char LAST_PAGE_FLAG = 0x04;
constexpr uint32_t PAGE_CHECKSUM_POLYNOMIAL = 0x04C11DB7u;

// The page checksum: CRC-32 with the polynomial above, most significant bit
// first, starting at 0, taken over the page with its checksum field as zeros.
class PageChecksum {
 public:
  PageChecksum() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ PAGE_CHECKSUM_POLYNOMIAL : r << 1;
      table_[i] = r;
    }
  }
  uint32_t Of(const unsigned char* page, size_t length) const {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
      const bool inField = i >= PAGE_CHECKSUM_AT && i < PAGE_CHECKSUM_AT + PAGE_CHECKSUM_BYTES;
      crc = (crc << 8) ^ table_[((crc >> 24) ^ (inField ? 0 : page[i])) & 0xFF];
    }
    return crc;
  }

 private:
  uint32_t table_[256];
};

bool PagesAreWhole(const std::vector<unsigned char>& bytes) {
  static const PageChecksum checksum;
  size_t page = 0;
  while (bytes.size() - page >= PAGE_HEADER_BYTES) {
    const unsigned char* header = bytes.data() + page;
    if (std::memcmp(header, "OggS", 4) != 0 || header[PAGE_VERSION_AT] != 0) return false;
    const size_t segments = header[PAGE_SEGMENT_COUNT_AT];
    if (bytes.size() - page - PAGE_HEADER_BYTES < segments) return false;
    size_t length = PAGE_HEADER_BYTES + segments;
    for (size_t s = 0; s < segments; ++s) length += header[PAGE_HEADER_BYTES + s];
    if (bytes.size() - page < length) return false;
    const unsigned char* stored = header + PAGE_CHECKSUM_AT;
    const uint32_t crc =
        uint32_t(stored[0]) | uint32_t(stored[1]) << 8 | uint32_t(stored[2]) << 16 | uint32_t(stored[3]) << 24;
    if (checksum.Of(header, length) != crc) return false;
    page += length;
    if (header[PAGE_FLAGS_AT] & LAST_PAGE_FLAG) return page == bytes.size();
  }
  return false;
}

// A decoder opened on the file at `start`, in an arena grown until the
// stream's headers fit; closed with the object.
class Stream {
 public:
  Stream(FILE* file, long start) {
    for (int arenaBytes = FIRST_ARENA_BYTES; arenaBytes <= LAST_ARENA_BYTES; arenaBytes *= 2) {
      if (std::fseek(file, start, SEEK_SET) != 0) return;
      arena_ = std::make_unique<Arena>(arenaBytes);
      int error = 0;
      decoder_ = stb_vorbis_open_file(file, 0, &error, &arena_->alloc);
      if (decoder_ || error != VORBIS_outofmem) return;
    }
  }
  ~Stream() {
    if (decoder_) stb_vorbis_close(decoder_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  stb_vorbis* decoder() const { return decoder_; }

 private:
  std::unique_ptr<Arena> arena_;
  stb_vorbis* decoder_ = nullptr;
};

// Decodes every frame into one growing buffer; null when the samples pass
// SOUND_MAX_SAMPLE_BYTES or memory runs out.
short* DecodeAll(stb_vorbis* decoder, int channels, int* frames) {
  const size_t room = size_t(channels) * FRAMES_OF_ROOM;
  const size_t limit = SOUND_MAX_SAMPLE_BYTES / sizeof(short);
  size_t capacity = room;
  size_t used = 0;
  short* samples = static_cast<short*>(std::malloc(capacity * sizeof(short)));
  while (samples) {
    int got = stb_vorbis_get_frame_short_interleaved(decoder, channels, samples + used, int(capacity - used));
    if (got == 0) {
      *frames = int(used / channels);
      return samples;
    }
    used += size_t(got) * channels;
    if (used > limit) break;
    if (capacity - used >= room) continue;
    capacity = std::min(capacity * 2, limit + room);
    short* grown = static_cast<short*>(std::realloc(samples, capacity * sizeof(short)));
    if (!grown) break;
    samples = grown;
  }
  std::free(samples);
  return nullptr;
}

// Where the stream starts, once its comment header proved sound; the bytes
// from there on in *rest.
bool HeadersAreSound(FILE* file, long* start, std::vector<unsigned char>* rest) {
  *start = std::ftell(file);
  if (*start < 0) return false;
  *rest = ReadRest(file);
  return CommentHeaderIsSound(*rest);
}

}  // namespace

unsigned char* LoadOGG(FILE* file, int* length, int* channels, int* bytesPerSample, int* hertz) {
  long start = 0;
  std::vector<unsigned char> rest;
  if (!HeadersAreSound(file, &start, &rest)) return nullptr;
  Stream stream(file, start);
  if (!stream.decoder()) return nullptr;
  const stb_vorbis_info info = stb_vorbis_get_info(stream.decoder());
  short* samples = info.channels > 0 ? DecodeAll(stream.decoder(), info.channels, length) : nullptr;
  if (!samples) return nullptr;
  *channels = info.channels;
  *bytesPerSample = BYTES_PER_SAMPLE;
  *hertz = int(info.sample_rate);
  return reinterpret_cast<unsigned char*>(samples);
}

// The length comes from the granule position of the stream's last page; the
// whole stream is then decoded, which must give exactly that many frames.
bool CheckOGG(FILE* file, int64_t* sampleBytes) {
  long start = 0;
  std::vector<unsigned char> rest;
  if (!HeadersAreSound(file, &start, &rest) || !PagesAreWhole(rest)) return false;
  Stream stream(file, start);
  if (!stream.decoder()) return false;
  const stb_vorbis_info info = stb_vorbis_get_info(stream.decoder());
  const unsigned frames = stb_vorbis_stream_length_in_samples(stream.decoder());
  if (info.channels <= 0 || frames == 0) return false;
  *sampleBytes = int64_t(frames) * info.channels * BYTES_PER_SAMPLE;
  if (*sampleBytes > SOUND_MAX_SAMPLE_BYTES) return true;
  int decoded = 0;
  short* samples = DecodeAll(stream.decoder(), info.channels, &decoded);
  std::free(samples);
  return samples && unsigned(decoded) == frames;
}
