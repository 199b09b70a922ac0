#pragma once
// A picture the client wrote, decoded for the tests: pixels by column and by row from the top.
#include <stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace clienttest {

struct Rgb {
  int r, g, b;
};

class Picture {
 public:
  explicit Picture(const std::string& path) : data_(stbi_load(path.c_str(), &w_, &h_, nullptr, 3), stbi_image_free) {}
  bool ok() const { return data_ != nullptr; }
  int width() const { return w_; }
  int height() const { return h_; }
  Rgb At(int x, int y) const {
    const unsigned char* p = Pixel(x, y);
    return {p[0], p[1], p[2]};
  }
  // Exact but for PNG rounding.
  bool Is(int x, int y, Rgb c) const {
    Rgb p = At(x, y);
    return std::abs(p.r - c.r) <= 2 && std::abs(p.g - c.g) <= 2 && std::abs(p.b - c.b) <= 2;
  }
  // Pixels that differ from `other`'s (a picture of the same size) in the square of half side `r`
  // around (x, y).
  int Differing(const Picture& other, int x, int y, int r) const {
    int n = 0;
    for (int j = std::max(0, y - r); j <= std::min(h_ - 1, y + r); ++j)
      for (int i = std::max(0, x - r); i <= std::min(w_ - 1, x + r); ++i)
        n += std::memcmp(Pixel(i, j), other.Pixel(i, j), 3) != 0;
    return n;
  }

 private:
  const unsigned char* Pixel(int x, int y) const { return data_.get() + (size_t(y) * size_t(w_) + size_t(x)) * 3; }

  int w_ = 0, h_ = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data_;
};

}  // namespace clienttest
