/*
 * Pads numbers to four digits and escapes report text through one table. The table maps each
 * character a query cannot carry to a five-character token made of "*!", a letter and "!*".
 * EscapeScoreText and UnescapeScoreText read the same table, so its letters must stay unique for
 * the two to stay inverse.
 */
#include "scores/wire.h"

namespace {

// In this order: each character's token. Tokens hold only "*", "!" and a
// capital letter, none of which is escaped, so no token is escaped again.
constexpr struct {
  char16_t character;
  char16_t letter;
} ESCAPES[] = {
    {u'&', u'A'}, {u'\\', u'B'}, {u'\'', u'C'}, {u'`', u'D'}, {u'"', u'E'}, {u'/', u'F'}, {u'>', u'G'},
    {u'#', u'H'}, {u'^', u'I'},  {u'{', u'J'},  {u'}', u'K'}, {u'<', u'L'}, {u'|', u'M'}, {u'%', u'P'},
    {u'?', u'Q'}, {u'+', u'R'},  {u'$', u'S'},  {u',', u'T'}, {u' ', u'U'},
};
constexpr std::size_t TOKEN_LENGTH = 5;  // "*!" letter "!*"

bool IsToken(std::u16string_view text, std::size_t at, char16_t letter) {
  // The length test comes first, so the reads past `at` stay inside the text.
  return text.size() - at >= TOKEN_LENGTH && text[at] == u'*' && text[at + 1] == u'!' && text[at + 2] == letter &&
         text[at + 3] == u'!' && text[at + 4] == u'*';
}

}  // namespace

std::string FourDigits(int n) {
  // For 5 this gives "00005", whose last four characters are "0005".
  const std::string text = "0000" + std::to_string(n);
  return text.substr(text.size() - NUMBER_FIELD_DIGITS);
}

std::u16string EscapeScoreText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    char16_t letter = 0;
    for (const auto& e : ESCAPES) {
      if (e.character == c) letter = e.letter;
    }
    if (letter == 0) {
      out.push_back(c);
    } else {
      out += u"*!";
      out.push_back(letter);
      out += u"!*";
    }
  }
  return out;
}

std::u16string UnescapeScoreText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char16_t character = 0;
    for (const auto& e : ESCAPES) {
      // A matched token consumes five characters; anything else, including a lone "*" or "!", is
      // copied one at a time, so "a*!U!*b" gives "a b".
      if (IsToken(text, i, e.letter)) character = e.character;
    }
    if (character == 0) {
      out.push_back(text[i++]);
    } else {
      out.push_back(character);
      i += TOKEN_LENGTH;
    }
  }
  return out;
}
