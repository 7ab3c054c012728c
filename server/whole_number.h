// The one reader of whole numbers from outside (the command line, a query, a
// score report): digits only, no sign or blanks, at most `digitsMax` of
// them, in low..high. Thread safety: any thread.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline std::optional<int64_t> ReadWholeNumber(std::string_view text, int64_t low, int64_t high, std::size_t digitsMax) {
  if (text.empty() || text.size() > digitsMax || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}
