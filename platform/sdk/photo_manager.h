#pragma once
// Adds a saved picture to the device gallery through the media scanner.
#include <string>
#include <vector>

class PhotoManager {
 public:
  static void SavePicToPhoto(const std::string& fileFullPath);
  // Every failure is swallowed.
  static void ScanFile(const std::vector<std::string>& paths);
};
