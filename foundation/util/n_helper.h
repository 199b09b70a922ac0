#pragma once
// Parsing of numbers, flags, lists and vectors from text. Parse failures throw std::invalid_argument,
// except inside ToIntArray, which keeps 0 for a bad part.
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class NHelper {
 public:
  // The value's text form; "" for null.
  static std::string ParseObjectToString(const rt::Variant& table);
  static int ParseInt(const std::string& lineData);
  static float ParseFloat(const std::string& lineData);
  static bool ParseBool(const std::string& lineData);
  static std::vector<std::string> ToStringArray(const std::string& dataStr, const std::string& delim);
  static std::vector<bool> ToBoolArray(const std::string& dataStr, const std::string& delim);
  static std::vector<int> ToIntArray(const std::string& dataStr, const std::string& delim);
  static std::vector<float> ToFloatArray(const std::string& dataStr, const std::string& delim, float rate);
  static rt::Vector3 ToVector3(const std::string& dataStr, const rt::Vector3& defaultVector);
  static std::vector<std::vector<int>> ToIntTable(const std::string& dataStr);
  static std::vector<rt::Vector2> ToVector2Array(const std::string& dataStr);
  // Splits on the first character of the delimiter; empty parts are kept.
  static std::vector<std::string> Split(const std::string& s, char delim);
};

// A decoder of colon-separated command texts ("cmd:12:abc:3.5").
class TranslateDataPack {
 public:
  bool isCustomData = true;
  std::string data;
  std::vector<std::string> customs;

  // Null for a null, empty or too short text; a plain pack unless it starts with "cmd".
  static std::shared_ptr<TranslateDataPack> Decode(const std::string& msg);
  int GetInt(int index) const;
  float GetFloat(int index) const;
  std::string GetString(int index) const;
};
