#pragma once
// The flat text form of a string table: key ":" value "," per pair, no escaping, no quotes.
// Keys and values must not contain ":" or ","; the encoder refuses such pairs.
#include <memory>
#include <string>
#include <vector>

class HashTable;

class Json {
 public:
  // Pairs in the table's order; a pair whose key or value holds ":" or "," is left out with an error line.
  static std::string Encode(const HashTable& t);
  // Never null; an empty table for empty text. Text after the last "," is not stored.
  static std::shared_ptr<HashTable> Decode(const std::string& json);
  // "{" + Encode(table) + "}" per table; a pair that also holds "}" is left out with an error line.
  static std::string MultiEncode(const std::vector<std::shared_ptr<HashTable>>& list);
  // The tables, or null when none was found or the text is malformed (with an error line).
  static std::shared_ptr<std::vector<std::shared_ptr<HashTable>>> MultiDecode(const std::string& json);
};
