/*
 * Manages byte buffers. ZoDataBuffer owns one block from the C allocator, which is created,
 * adopted from a file read through the host, or discarded. c_DataBuffer adds the script's byte and
 * string operations on top of it. Each script operation first passes its address and count through
 * ClipToBuffer, then narrows the count further by the bounds of the other array or buffer, so a
 * request out of range shrinks or does nothing instead of failing.
 */
#include "net/data_buffer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/platform.h"
#include "net/async.h"
#include "runtime/gc.h"

// --- Native buffers ------------------------------------------------------------------------------
ZoDataBuffer::~ZoDataBuffer() { std::free(data); }

// The bytes lie outside the collector, which sees only the small object:
// they are counted, so that collections come as often as buffers are made
// (bytes handed in were counted by whoever allocated them).
bool ZoDataBuffer::_New(int size, unsigned char* bytes) {
  if (data) return false;
  // A negative size becomes an empty buffer.
  if (size < 0) size = 0;
  if (!bytes) gc_ext_malloced(size);
  // One byte more than asked is requested, so a zero-length buffer still asks malloc for a block
  // and data does not have to stay null.
  data = bytes ? bytes : static_cast<unsigned char*>(std::malloc(size_t(size) + 1));
  length = size;
  return true;
}

bool ZoDataBuffer::_Load(String path) {
  if (data) return false;
  int size = 0;
  unsigned char* bytes = zo_platform_LoadData(path, &size);
  if (!bytes) return false;
  // The loaded bytes are adopted rather than copied, and because the host allocated them they are
  // not counted again.
  return _New(size, bytes);
}

bool ZoDataBuffer::_LoadAsync(const String& path, ZoThread* thread) {
  // The path is copied first so that the worker never touches the reference count of the caller's
  // String.
  String privatePath = ZoThread::Strdup(path);
  if (data) return false;
  int size = 0;
  unsigned char* bytes = zo_platform_LoadData(privatePath, &size);
  if (!bytes) return false;
  _New(size, bytes);
  // The result is stored only on success; a failure leaves the result that Start cleared.
  thread->SetResult(this);
  return true;
}

int ZoDataBuffer::Discard() {
  std::free(data);
  data = nullptr;
  length = 0;
  return 0;
}

// --- Script-level buffers ------------------------------------------------------------------------
const char* const ENCODING_UTF8 = "utf8";
const char* const ENCODING_ASCII = "ascii";

namespace {

enum class Encoding { Utf8, Ascii };

// The encoding named by `name`; any other name is a runtime error.
Encoding EncodingNamed(const String& name) {
  if (name == String(ENCODING_UTF8)) return Encoding::Utf8;
  if (name == String(ENCODING_ASCII)) return Encoding::Ascii;
  zoError(String("Invalid string encoding:") + name);
}

// Clips `count` to the bytes from `address` to the end of the buffer; a
// negative result means nothing to copy.
int ClipToBuffer(const ZoDataBuffer* buf, int address, int count) {
  // For example, with length 10: address 8 and count 5 give 2, address 10 gives 0, and address 11
  // gives -1.
  if (address < 0 || address > buf->length) return -1;
  return count > buf->length - address ? buf->length - address : count;
}

int Minimum(int a, int b) { return a < b ? a : b; }

}  // namespace

c_DataBuffer* c_DataBuffer::m_new(int size, bool direct) {
  if (data) zoError("Allocate DataBuffer failed");
  _New(size);
  return this;
}

int c_DataBuffer::p_PokeBytes(int address, Array<int> bytes, int offset, int count) {
  count = ClipToBuffer(this, address, count);
  if (offset < 0) return 0;
  // For example, with a 4-element array and offset 1, a clipped count of 5 becomes 3; an offset
  // past the array's end gives a negative count and the loop does not run.
  count = Minimum(count, bytes.Length() - offset);
  for (int i = 0; i < count; ++i) data[address + i] = static_cast<unsigned char>(bytes[offset + i]);
  return 0;
}

int c_DataBuffer::p_PeekBytes(int address, Array<int> bytes, int offset, int count) {
  count = ClipToBuffer(this, address, count);
  if (offset < 0) return 0;
  count = Minimum(count, bytes.Length() - offset);
  // The signed char cast makes byte 0xFF read as -1 and byte 0x7F read as 127.
  for (int i = 0; i < count; ++i) bytes[offset + i] = static_cast<signed char>(data[address + i]);
  return 0;
}

Array<int> c_DataBuffer::p_PeekBytes2(int address, int count) {
  count = ClipToBuffer(this, address, count);
  // A clipped count of -1 gives an empty array.
  Array<int> bytes(count > 0 ? count : 0);
  p_PeekBytes(address, bytes, 0, count);
  return bytes;
}

int c_DataBuffer::p_CopyBytes(int address, c_DataBuffer* dst, int dstAddress, int count) {
  count = ClipToBuffer(this, address, count);
  if (!dst || dstAddress < 0 || dstAddress > dst->length) return 0;
  // The count is clipped again at the destination's end, so the copy takes the smaller of the two
  // ranges.
  count = Minimum(count, dst->length - dstAddress);
  if (count <= 0) return 0;
  // memmove copies forward or backward as the overlap needs.
  std::memmove(dst->data + dstAddress, data + address, size_t(count));
  return 0;
}

int c_DataBuffer::p_PokeString(int address, String text, String encoding) {
  std::string encoded;
  if (EncodingNamed(encoding) == Encoding::Utf8) {
    text.AppendUtf8(encoded);
  } else {
    // Each character keeps only its low 8 bits, so a code above 255 is written as a different
    // byte.
    for (int i = 0; i < text.Length(); ++i) encoded.push_back(char(text[i] & 0xFF));
  }
  // Bytes that do not fit are dropped. For example, 5 encoded bytes at address 8 of a 10-byte
  // buffer write 2 bytes and still return 5.
  int count = ClipToBuffer(this, address, int(encoded.size()));
  if (count > 0) std::memcpy(data + address, encoded.data(), size_t(count));
  return int(encoded.size());
}

String c_DataBuffer::p_PeekString(int address, int count, String encoding) {
  // The encoding is checked before the range, so a bad name raises even when nothing would be
  // read.
  Encoding chosen = EncodingNamed(encoding);
  count = ClipToBuffer(this, address, count);
  if (count <= 0) return String();
  const unsigned char* bytes = data + address;
  return chosen == Encoding::Utf8 ? String::FromUtf8(bytes, size_t(count)) : String::FromLatin1(bytes, size_t(count));
}

String c_DataBuffer::p_PeekString2(int address, String encoding) {
  // This reads from address to the buffer's end; an address past the end clips to -1 and returns
  // an empty String.
  return p_PeekString(address, length - address, encoding);
}
