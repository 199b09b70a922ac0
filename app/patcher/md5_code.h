#pragma once
// File digests for the patcher's checks: MD5 as 32 lower-case hex digits.
#include <string>

namespace Patches {

class MD5Code {
 public:
  // The digest of the whole file; "" when it cannot be opened or read.
  static std::string GetMD5HashFromFile(const std::string& fileName);
};

class FileChecker {
 public:
  // True when `md5` is not empty and equals the file's digest.
  static bool IsValid(const std::string& file, const std::string& md5);
};

}  // namespace Patches
