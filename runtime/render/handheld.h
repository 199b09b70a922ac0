#pragma once
// The full-screen movie player of handheld devices. Headless: a play request is recorded (no
// frames are shown) and the call returns at once, as the player returns once the movie ends.
#include <string>
#include <vector>

#include "runtime/math/color.h"

namespace rt {

enum class FullScreenMovieControlMode { Full = 0, Minimal = 1, CancelOnInput = 2, Hidden = 3 };
enum class FullScreenMovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };

class Handheld {
 public:
  struct MovieRequest {
    std::string path;  // relative to the package folder
    Color background;
    FullScreenMovieControlMode control = FullScreenMovieControlMode::Full;
    FullScreenMovieScalingMode scaling = FullScreenMovieScalingMode::AspectFit;
    bool found = false;  // the file exists in the package
  };
  // Plays `path` (below the package folder); false when there is no such file.
  static bool PlayFullScreenMovie(const std::string& path, Color background = Color::black,
                                  FullScreenMovieControlMode control = FullScreenMovieControlMode::Full,
                                  FullScreenMovieScalingMode scaling = FullScreenMovieScalingMode::AspectFit);
  // Every request since start (for tests and diagnostics).
  static const std::vector<MovieRequest>& playedMovies();
};

}  // namespace rt
