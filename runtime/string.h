// String: the immutable, reference-counted text value of the script layer.
//
// A String holds one pointer to a representation (String::Rep): a heap block
// of 8 + 2 x length bytes holding a count, a length and the 16-bit units.
// Copying a String copies the pointer. Every empty string points at the one
// shared empty representation, String::nullRep, which is never counted and
// never freed (so empty strings may be copied on any thread).
//
// Counts are plain integers: a representation must be touched by one thread at
// a time. Worker threads that need a text make a private copy first (Strdup).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

template <class T>
class Array;

class String {
 public:
  typedef char16_t Char;

  // The representation: header followed by `length` units, not terminated.
  struct Rep {
    int refs;
    int length;

    Char* data() { return reinterpret_cast<Char*>(this + 1); }
    const Char* data() const { return reinterpret_cast<const Char*>(this + 1); }

    void retain() {
      if (this != &nullRep) ++refs;
    }
    // Subtracts one; frees the block when the count reaches 0 (never the
    // shared empty representation).
    void release();

    // A new representation with count 1 and room for `length` units; the
    // caller fills them. `length` must be above 0.
    static Rep* alloc(int length);
  };
  static_assert(sizeof(Rep) == 8, "a representation header is 8 bytes");

  static inline Rep nullRep{1, 0};

  // --- Construction ------------------------------------------------------------------------------
  constexpr String() noexcept : rep(&nullRep) {}
  String(const String& other) noexcept : rep(other.rep) { rep->retain(); }
  String(String&& other) noexcept : rep(other.rep) { other.rep = &nullRep; }
  // Copies n units; n = 0 gives the shared empty string.
  String(const Char* units, int n);
  // A zero-terminated 16-bit text (for literals such as u"Ab\u20ac").
  String(const Char* units);
  // A zero-terminated 8-bit text, one character per byte; bytes are taken as
  // signed (128..255 give 0xFF80..0xFFFF). Meant for ASCII text.
  String(const char* text);
  // The decimal text of n, as "%i" prints it.
  explicit String(int n);
  // A one-character string.
  static String FromChar(int code);
  // Adopts a representation that already holds one count for this value.
  explicit String(Rep* adopted) noexcept : rep(adopted) {}

  ~String() { rep->release(); }

  String& operator=(const String& other) noexcept {
    other.rep->retain();
    rep->release();
    rep = other.rep;
    return *this;
  }
  String& operator=(String&& other) noexcept {
    if (this != &other) {
      rep->release();
      rep = other.rep;
      other.rep = &nullRep;
    }
    return *this;
  }

  // --- Reading -----------------------------------------------------------------------------------
  int Length() const { return rep->length; }
  bool IsEmpty() const { return rep->length == 0; }
  // The code of character i (0 <= i < Length()); no bounds check.
  int operator[](int i) const { return rep->data()[i]; }
  const Char* Data() const { return rep->data(); }

  bool operator==(const String& other) const;
  bool operator!=(const String& other) const { return !(*this == other); }

  // --- Operations (all return new values; the receiver never changes) ----------------------------
  // Either side empty: the other side is returned shared.
  String operator+(const String& other) const;
  String& operator+=(const String& other) { return *this = *this + other; }

  String Slice(int from) const;
  String Slice(int from, int to) const;
  bool StartsWith(const String& s) const;
  bool EndsWith(const String& s) const;
  int Find(const String& s, int start = 0) const;
  int FindLast(const String& s) const;
  // `find` must not be empty (an empty search string returns the receiver).
  String Replace(const String& find, const String& with) const;
  Array<String> Split(const String& sep) const;
  String Join(const Array<String>& parts) const;
  String ToLower() const;
  String ToUpper() const;
  int ToInt() const;

  // --- Conversions -------------------------------------------------------------------------------
  // One byte per unit (the low 8 bits), for messages and paths to the C library.
  std::string ToCString() const;
  // Each unit on its own as one, two or three UTF-8 bytes (surrogates too).
  std::string ToUtf8() const;
  void AppendUtf8(std::string& out) const;

  // Decodes a whole text: UTF-16 with a byte-order mark (either order), else
  // UTF-8 with or without its mark, else (bad UTF-8) one character per byte.
  static String FromBytes(const unsigned char* bytes, std::size_t count);
  // UTF-8 of one, two or three bytes a character; a bad sequence anywhere
  // makes the whole result one character per byte (FromLatin1).
  static String FromUtf8(const unsigned char* bytes, std::size_t count);
  // UTF-8 read character by character, for text from outside: what is not
  // a well-formed sequence (a stray byte, a cut, overlong or surrogate form)
  // becomes one REPLACEMENT_CHARACTER for its longest valid beginning, and so
  // does a well-formed character beyond the 16 bits a String holds.
  static String FromUtf8Replacing(const unsigned char* bytes, std::size_t count);
  static constexpr Char REPLACEMENT_CHARACTER = 0xFFFD;
  // One character per byte, each byte 0..255 as the code.
  static String FromLatin1(const unsigned char* bytes, std::size_t count);
  // Reads the rest of an open file and decodes it as FromBytes does.
  static String Load(std::FILE* file);

  Rep* rep;
};
