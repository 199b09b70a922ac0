#pragma once
// Error-level lines that the battle logs on its normal roads (a join, a queued player, a leave, a
// respawn, a late join's level, the datagram port ...). A run counts them apart from real errors:
// any other error line is a failure.
#include <span>
#include <string_view>

struct KnownErrorLine {
  enum class Form {
    Exact,       // the whole line
    PrefixSeat,  // the prefix, then a seat number (decimal digits)
    Number,      // decimal digits only (the udp_info port)
    Prefix,      // the prefix, then anything
  };
  Form form;
  std::string_view text;  // the line, or its prefix; empty for Number
};

// The table, in no particular order.
std::span<const KnownErrorLine> KnownErrorLines();
// The entry `line` matches, or null.
const KnownErrorLine* FindKnownErrorLine(std::string_view line);
inline bool IsKnownErrorLine(std::string_view line) { return FindKnownErrorLine(line) != nullptr; }
