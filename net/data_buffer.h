// Data buffers: raw bytes from the C allocator, and the script-level buffer
// with its copy and string-encoding operations (the codecs are String's).
//
// Byte operations clip their counts to the buffers involved; an address or
// offset outside its buffer or array copies nothing, so no caller can make a
// buffer read or write outside itself.
#pragma once

#include "runtime/runtime.h"

class ZoThread;

// --- Native buffers ------------------------------------------------------------------------------
class ZoDataBuffer : public Object {
 public:
  unsigned char* data = nullptr;  // from the C allocator
  int length = 0;

  ~ZoDataBuffer() override;

  // False if the buffer holds data; otherwise takes `bytes` (from the C
  // allocator) or allocates `length` bytes.
  virtual bool _New(int length, unsigned char* bytes = nullptr);
  // The bytes of a file read through the host; false if the buffer holds
  // data or the file cannot be read.
  virtual bool _Load(String path);
  // The same on a worker thread: copies the path first, and on success
  // stores this buffer as the thread's result.
  virtual bool _LoadAsync(const String& path, ZoThread* thread);
  virtual int Discard();
};

// --- Script-level buffers ------------------------------------------------------------------------
// Text encodings of the byte operations.
extern const char* const ENCODING_UTF8;
extern const char* const ENCODING_ASCII;

class c_DataBuffer : public ZoDataBuffer {
 public:
  // Raises "Allocate DataBuffer failed" if the buffer holds data. `direct`
  // is ignored.
  c_DataBuffer* m_new(int length, bool direct = false);
  c_DataBuffer* m_new2() { return this; }

  int p_PokeBytes(int address, Array<int> bytes, int offset, int count);
  // Bytes are sign-extended (-128..127).
  int p_PeekBytes(int address, Array<int> bytes, int offset, int count);
  Array<int> p_PeekBytes2(int address, int count);
  // Overlapping ranges in one buffer are copied without smearing.
  int p_CopyBytes(int address, c_DataBuffer* dst, int dstAddress, int count);
  // Writes as much of the encoded text as fits; returns the full encoded
  // length. Encodings "utf8" and "ascii"; any other raises
  // "Invalid string encoding:" and the name.
  int p_PokeString(int address, String text, String encoding);
  // "utf8" decodes as String::FromUtf8, "ascii" as String::FromLatin1.
  String p_PeekString(int address, int count, String encoding);
  String p_PeekString2(int address, String encoding);
};
