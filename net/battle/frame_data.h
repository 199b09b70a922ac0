#pragma once
// One frame of player input as a record of int32 fields, and its text forms: key ":" value ","
// for each field, records of the multi-record form each ended by "+". Nothing in the client
// sends or reads it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A value of the text form that is not a decimal int32; what() names the key and the value.
class FrameDataFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class FrameData {
 public:
  int32_t no = 0;
  int32_t fps = 0;
  int32_t dir = -1;
  int32_t left = 0;
  int32_t right = 0;
  int32_t jump = 0;
  int32_t atk = 0;
  int32_t s1 = 0;
  int32_t stand = 0;
  int32_t revive = 0;
  // Left out of the short form when negative.
  int32_t opt = 0;

  // dir -1, all else 0.
  static FrameData Create() { return FrameData{}; }
  static FrameData CreateWithJson(std::string_view text);
  // One record for every part of `text` that ends with "+"; text after the last "+" is ignored.
  static std::vector<FrameData> CreateWithMultiJson(std::string_view text);

  // Reads key:value, pairs into the fields: a value goes to the last key named before it (an
  // unknown key stores nothing), text after the last "," is ignored. FrameDataFormatError for a
  // value that is not a decimal int32 (the fields before it are set). Returns true.
  bool setJson(std::string_view text);
  // Every field, "no:" n "," through "opt:" n ",".
  std::string toJson() const;
  // "dir:" n "," and then: with `skip` false the pairs no, left, right, jump, atk, s1, stand,
  // revive and opt; with `skip` true only those of left to revive that are not 0, and opt when it
  // is 0 or more.
  std::string toUploadJson(bool skip) const;

 private:
  int32_t* Field(std::string_view key);
};
