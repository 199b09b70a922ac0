#pragma once
// Package installation and the device id through small Java helpers; the platform answers.
#include <string>

class NativeApi {
 public:
  // The installer's answer; off Android true at once. A failing call reaches the caller.
  static bool InstallApk(const std::string& path);
  // The device id; "" (and an error line) when it cannot be read.
  static std::string getIMEI();
};

class PlatfromTools {
 public:
  enum class EPlatfrom { Editor = 0, Android = 1, Ios = 2 };
  // The answers of the Android build.
  static bool IsEditor() { return false; }
  static EPlatfrom GetPlatform() { return EPlatfrom::Android; }
  static bool IsAndroid() { return true; }
  static bool IsIos() { return false; }
};
