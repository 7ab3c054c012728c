// Index of this file:
// - Units, and the decoders of UTF-8 and UTF-16
// - The shared representation (Rep)
// - Construction
// - Comparison and concatenation
// - Slicing and searching
// - Case and numbers
// - Encodings, and a whole file as text

#include "runtime/string.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

#include "runtime/array.h"

// --- Units, and the decoders of UTF-8 and UTF-16 -------------------------------------------------
namespace {

constexpr std::size_t LOAD_BLOCK = 4096;
// ToInt reads at most this many leading units, keeping one byte of its buffer for the terminator.
constexpr int TO_INT_MAX_UNITS = 63;

// A new string of n units filled by `fill(units)`; n = 0 is the empty string.
template <class Fill>
String MakeString(int n, Fill fill) {
  // Zero or fewer units never allocate, so every empty result shares nullRep; `fill` must write
  // all n units.
  if (n <= 0) return String();
  String::Rep* rep = String::Rep::alloc(n);
  fill(rep->data());
  return String(rep);
}

bool UnitsEqual(const String::Char* a, const String::Char* b, int n) {
  return n == 0 || std::memcmp(a, b, sizeof(String::Char) * n) == 0;
}

// Index of `s` in `text` from `start` on (start >= 0), or -1.
int FindFrom(const String& text, const String& s, int start) {
  // When `s` is longer than `text`, last is negative and the loop never runs.
  const int last = text.Length() - s.Length();
  for (int i = start; i <= last; ++i) {
    if (UnitsEqual(text.Data() + i, s.Data(), s.Length())) return i;
  }
  return -1;
}

// Returns `text` itself, sharing its representation, when `map` changes no unit; otherwise units
// before the first changed one are copied as they are and the rest are mapped.
template <class Map>
String MapUnits(const String& text, Map map) {
  const int n = text.Length();
  int first = 0;
  while (first < n && map(text[first]) == text[first]) ++first;
  if (first == n) return text;
  return MakeString(n, [&](String::Char* out) {
    for (int i = 0; i < n; ++i) {
      out[i] = static_cast<String::Char>(i < first ? text[i] : map(text[i]));
    }
  });
}

constexpr int ONE_BYTE_LIMIT = 0x80;
constexpr int TWO_BYTE_LIMIT = 0x800;
constexpr int CONTINUATION_BITS = 0x80;
constexpr int SIX_BITS = 0x3F;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == CONTINUATION_BITS; }

// Strict decode of the three-byte UTF-8 subset; false on any bad sequence.
bool DecodeUtf8(const unsigned char* p, std::size_t n, std::vector<String::Char>& out) {
  out.clear();
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < ONE_BYTE_LIMIT) {
      out.push_back(c);
      i += 1;
    } else if ((c & 0xE0) == 0xC0) {
      // 110xxxxx 10xxxxxx gives five plus six bits; a missing continuation, or one past the end,
      // fails the decode.
      if (i + 1 >= n || !IsContinuation(p[i + 1])) return false;
      out.push_back(static_cast<String::Char>(((c & 0x1F) << 6) | (p[i + 1] & SIX_BITS)));
      i += 2;
    } else if ((c & 0xF0) == 0xE0) {
      // 1110xxxx and two continuations give 4 + 6 + 6 = 16 bits, a unit's full range.
      if (i + 2 >= n || !IsContinuation(p[i + 1]) || !IsContinuation(p[i + 2])) return false;
      out.push_back(
          static_cast<String::Char>(((c & 0x0F) << 12) | ((p[i + 1] & SIX_BITS) << 6) | (p[i + 2] & SIX_BITS)));
      i += 3;
    } else {
      // A stray continuation byte or any lead of four or more bytes fails the whole decode.
      return false;
    }
  }
  return true;
}

// The lead bytes of well-formed UTF-8 and the range each allows for the byte
// after it (later bytes are plain continuations, 0x80..0xBF).
struct Utf8Lead {
  unsigned char first, last;  // lead bytes
  int trailing;               // continuation bytes that follow
  unsigned char low, high;    // the second byte's range
};
// The second-byte ranges keep out overlong forms (E0 needs A0 or more, F0 needs 90 or more),
// surrogates (ED stops at 9F) and codes above 0x10FFFF (F4 stops at 8F); C0, C1 and F5..FF are in
// no row.
constexpr Utf8Lead UTF8_LEADS[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};
constexpr int LARGEST_CHARACTER = 0xFFFF;  // a String's characters are 16 bits

const Utf8Lead* LeadOf(unsigned char b) {
  for (const Utf8Lead& lead : UTF8_LEADS) {
    if (b >= lead.first && b <= lead.last) return &lead;
  }
  return nullptr;
}

String FromUtf16(const unsigned char* p, std::size_t n, bool bigEndian) {
  // An odd last byte is dropped: 5 bytes make 2 units.
  const int units = static_cast<int>(n / 2);
  return MakeString(units, [&](String::Char* out) {
    for (int i = 0; i < units; ++i) {
      const unsigned char first = p[2 * i], second = p[2 * i + 1];
      // Big-endian puts the first byte high: bytes 20 AC read as 0x20AC, or as 0xAC20 in the other
      // order.
      out[i] = static_cast<String::Char>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
  });
}

}  // namespace

// --- The shared representation (Rep) -------------------------------------------------------------
void String::Rep::release() {
  // retain skips nullRep too, so its count stays 1 and it is never freed.
  if (this == &nullRep) return;
  if (--refs == 0) std::free(this);
}

String::Rep* String::Rep::alloc(int length) {
  void* block = std::malloc(sizeof(Rep) + sizeof(Char) * static_cast<std::size_t>(length));
  // A failed allocation ends the process, so callers never receive null.
  if (!block) std::abort();
  Rep* rep = static_cast<Rep*>(block);
  rep->refs = 1;
  rep->length = length;
  return rep;
}

// --- Construction --------------------------------------------------------------------------------
String::String(const Char* units, int n)
    : String(MakeString(n, [&](Char* out) { std::memcpy(out, units, sizeof(Char) * n); })) {}

String::String(const Char* units) : String(units, static_cast<int>(std::char_traits<Char>::length(units))) {}

String::String(const char* text)
    : String(MakeString(static_cast<int>(std::strlen(text)), [&](Char* out) {
        for (std::size_t i = 0; text[i]; ++i) {
          // The signed cast sign-extends bytes 128..255: 0xE9 becomes -23, stored as 0xFFE9.
          out[i] = static_cast<Char>(static_cast<signed char>(text[i]));
        }
      })) {}

String::String(int n)
    : String([n] {
        // Sixteen bytes hold any 32-bit int's text with its terminator, such as "-2147483648".
        char digits[16];
        std::snprintf(digits, sizeof digits, "%i", n);
        return String(digits);
      }()) {}

String String::FromChar(int code) {
  // The code is cut to 16 bits: 0x1F600 becomes 0xF600.
  return MakeString(1, [&](Char* out) { out[0] = static_cast<Char>(code); });
}

// --- Comparison and concatenation ----------------------------------------------------------------
bool String::operator==(const String& other) const {
  // Equal pointers cover copies of one value and every pair of empty strings.
  if (rep == other.rep) return true;
  return rep->length == other.rep->length && UnitsEqual(Data(), other.Data(), rep->length);
}

String String::operator+(const String& other) const {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return other;
  const int n = Length();
  return MakeString(n + other.Length(), [&](Char* out) {
    std::memcpy(out, Data(), sizeof(Char) * n);
    std::memcpy(out + n, other.Data(), sizeof(Char) * other.Length());
  });
}

// --- Slicing and searching -----------------------------------------------------------------------
String String::Slice(int from) const { return Slice(from, Length()); }

// Negative bounds count from the end, and both bounds are clamped to the length: on 10 units
// Slice(-3) takes units 7..9, and Slice(0, -1) drops the last unit.
String String::Slice(int from, int to) const {
  const int n = Length();
  if (from < 0) {
    from += n;
    if (from < 0) from = 0;
  } else if (from > n) {
    from = n;
  }
  if (to < 0) {
    // A `to` still negative after this makes from >= to, so the result is empty.
    to += n;
  } else if (to > n) {
    to = n;
  }
  if (from >= to) return String();
  // The whole range shares the receiver's representation.
  if (from == 0 && to == n) return *this;
  return String(Data() + from, to - from);
}

bool String::StartsWith(const String& s) const {
  return s.Length() <= Length() && UnitsEqual(Data(), s.Data(), s.Length());
}

bool String::EndsWith(const String& s) const {
  return s.Length() <= Length() && UnitsEqual(Data() + Length() - s.Length(), s.Data(), s.Length());
}

// A negative start searches from 0; a start past the last possible position finds nothing.
int String::Find(const String& s, int start) const { return FindFrom(*this, s, start < 0 ? 0 : start); }

int String::FindLast(const String& s) const {
  // An empty `s` is found at Length().
  for (int i = Length() - s.Length(); i >= 0; --i) {
    if (UnitsEqual(Data() + i, s.Data(), s.Length())) return i;
  }
  return -1;
}

String String::Replace(const String& find, const String& with) const {
  // An empty search string would match everywhere, so the receiver is returned unchanged.
  if (find.IsEmpty()) return *this;
  int at = FindFrom(*this, find, 0);
  if (at < 0) return *this;
  std::vector<Char> out;
  out.reserve(Length());
  int done = 0;
  // Matches are replaced left to right without overlap: replacing "aa" with "b" in "aaa" gives
  // "ba".
  while (at >= 0) {
    out.insert(out.end(), Data() + done, Data() + at);
    out.insert(out.end(), with.Data(), with.Data() + with.Length());
    done = at + find.Length();
    at = FindFrom(*this, find, done);
  }
  out.insert(out.end(), Data() + done, Data() + Length());
  return String(out.data(), static_cast<int>(out.size()));
}

Array<String> String::Split(const String& sep) const {
  // An empty separator gives one-character strings; an empty receiver then gives an empty array.
  if (sep.IsEmpty()) {
    Array<String> chars(Length());
    for (int i = 0; i < Length(); ++i) chars[i] = FromChar((*this)[i]);
    return chars;
  }
  // The first pass counts non-overlapping matches to size the array: "a,,b" split on "," has 2
  // matches and 3 parts: "a", "" and "b".
  int count = 1;
  for (int at = FindFrom(*this, sep, 0); at >= 0; at = FindFrom(*this, sep, at + sep.Length())) {
    ++count;
  }
  Array<String> parts(count);
  int done = 0;
  for (int k = 0; k < count - 1; ++k) {
    // The same searches repeat, so each finds a match the first pass counted.
    const int at = FindFrom(*this, sep, done);
    parts[k] = Slice(done, at);
    done = at + sep.Length();
  }
  // The last part runs to the end; a text without the separator gives one part, the whole text.
  parts[count - 1] = Slice(done);
  return parts;
}

String String::Join(const Array<String>& parts) const {
  const int count = parts.Length();
  if (count == 0) return String();
  if (count == 1) return parts[0];
  // The receiver is the separator, count - 1 copies of it, totalled in long long before the cast.
  long long total = static_cast<long long>(Length()) * (count - 1);
  for (const String& part : parts) total += part.Length();
  return MakeString(static_cast<int>(total), [&](Char* out) {
    for (int k = 0; k < count; ++k) {
      if (k > 0) {
        std::memcpy(out, Data(), sizeof(Char) * Length());
        out += Length();
      }
      std::memcpy(out, parts[k].Data(), sizeof(Char) * parts[k].Length());
      out += parts[k].Length();
    }
  });
}

// --- Case and numbers ----------------------------------------------------------------------------
String String::ToLower() const {
  // towlower follows the LC_CTYPE locale; the mask keeps the result within one unit.
  return MapUnits(*this, [](int c) { return static_cast<int>(std::towlower(c)) & 0xFFFF; });
}

String String::ToUpper() const {
  return MapUnits(*this, [](int c) { return static_cast<int>(std::towupper(c)) & 0xFFFF; });
}

int String::ToInt() const {
  char text[TO_INT_MAX_UNITS + 1];
  const int n = Length() < TO_INT_MAX_UNITS ? Length() : TO_INT_MAX_UNITS;
  // Only each unit's low byte is kept, so atoi reads ASCII blanks, sign and digits and stops at
  // the first other character; no digits give 0.
  for (int i = 0; i < n; ++i) text[i] = static_cast<char>((*this)[i] & 0xFF);
  text[n] = 0;
  return std::atoi(text);
}

// --- Encodings, and a whole file as text ---------------------------------------------------------
std::string String::ToCString() const {
  std::string out(static_cast<std::size_t>(Length()), '\0');
  // Low 8 bits only: 0x20AC becomes 0xAC.
  for (int i = 0; i < Length(); ++i) out[i] = static_cast<char>((*this)[i] & 0xFF);
  return out;
}

void String::AppendUtf8(std::string& out) const {
  for (int i = 0; i < Length(); ++i) {
    const int c = (*this)[i];
    // Each unit is encoded alone, so a surrogate pair becomes two three-byte sequences.
    if (c < ONE_BYTE_LIMIT) {
      out.push_back(static_cast<char>(c));
    } else if (c < TWO_BYTE_LIMIT) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(CONTINUATION_BITS | (c & SIX_BITS)));
    } else {
      // 0x20AC gives E2 82 AC: 0xE0 | 2, then 0x80 | 0x02, then 0x80 | 0x2C.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(CONTINUATION_BITS | ((c >> 6) & SIX_BITS)));
      out.push_back(static_cast<char>(CONTINUATION_BITS | (c & SIX_BITS)));
    }
  }
}

std::string String::ToUtf8() const {
  std::string out;
  out.reserve(static_cast<std::size_t>(Length()));
  AppendUtf8(out);
  return out;
}

String String::FromBytes(const unsigned char* bytes, std::size_t count) {
  if (count == 0) return String();
  // UTF-16 marks are checked first and dropped; the rest is decoded in that byte order.
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return FromUtf16(bytes + 2, count - 2, true);
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return FromUtf16(bytes + 2, count - 2, false);
  // The UTF-8 mark is dropped; a text that is only the mark becomes empty.
  if (count > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    bytes += 3;
    count -= 3;
  }
  return FromUtf8(bytes, count);
}

String String::FromUtf8(const unsigned char* bytes, std::size_t count) {
  std::vector<Char> units;
  // Any bad sequence sends the whole input to one character per byte, not just the bad part.
  if (DecodeUtf8(bytes, count, units)) return String(units.data(), static_cast<int>(units.size()));
  return FromLatin1(bytes, count);
}

String String::FromUtf8Replacing(const unsigned char* bytes, std::size_t count) {
  std::u16string text;
  text.reserve(count);
  for (std::size_t i = 0; i < count;) {
    // b0 is always consumed, so a byte with no lead row costs one byte and one replacement.
    const unsigned char b0 = bytes[i++];
    if (b0 < ONE_BYTE_LIMIT) {
      text.push_back(b0);
      continue;
    }
    const Utf8Lead* lead = LeadOf(b0);
    if (!lead) {
      text.push_back(REPLACEMENT_CHARACTER);
      continue;
    }
    // The lead's payload bits, then six bits per continuation byte.
    int code = b0 & (SIX_BITS >> lead->trailing);
    int missing = lead->trailing;
    unsigned char low = lead->low, high = lead->high;
    // The first continuation must fall in the lead's narrow range, later ones in 80..BF; a failing
    // byte is left unread to start the next character.
    while (missing > 0 && i < count && bytes[i] >= low && bytes[i] <= high) {
      code = (code << 6) | (bytes[i++] & SIX_BITS);
      --missing;
      low = CONTINUATION_BITS;
      high = 0xBF;
    }
    // E0 80 stops at once, since 80 is below A0: one replacement, then 80, which has no lead row,
    // gives a second; F0 9F 98 80 is well-formed, but 0x1F600 is above 0xFFFF, so all four bytes
    // give one replacement.
    const bool whole = missing == 0 && code <= LARGEST_CHARACTER;
    text.push_back(whole ? static_cast<Char>(code) : REPLACEMENT_CHARACTER);
  }
  return String(text.data(), static_cast<int>(text.size()));
}

String String::FromLatin1(const unsigned char* bytes, std::size_t count) {
  return MakeString(static_cast<int>(count), [&](Char* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = bytes[i];
  });
}

String String::Load(std::FILE* file) {
  std::vector<unsigned char> data;
  for (;;) {
    const std::size_t old = data.size();
    // Grows by one block, reads into it, then shrinks to the bytes actually read.
    data.resize(old + LOAD_BLOCK);
    const std::size_t got = std::fread(data.data() + old, 1, LOAD_BLOCK, file);
    data.resize(old + got);
    // A short read, at end of file or on a read error, ends the loop; a file of exactly whole
    // blocks ends on a later read of 0.
    if (got < LOAD_BLOCK) break;
  }
  return FromBytes(data.data(), data.size());
}
