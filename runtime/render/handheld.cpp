/*
 * Checks whether a movie file exists below the package folder and logs the request either way, so
 * failed requests also show up in playedMovies().
 */
#include "runtime/render/handheld.h"

#include <filesystem>

#include "runtime/engine/application.h"
#include "runtime/engine/statics.h"

namespace rt {
namespace {
std::vector<Handheld::MovieRequest>& Played() {
  static std::vector<Handheld::MovieRequest> p;
  return p;
}
}  // namespace
RT_STATIC_RESET(Handheld, { Played().clear(); });

bool Handheld::PlayFullScreenMovie(const std::string& path, Color background, FullScreenMovieControlMode control,
                                   FullScreenMovieScalingMode scaling) {
  // With an error code, a failed file lookup returns false instead of throwing.
  std::error_code ec;
  const bool found = std::filesystem::is_regular_file(std::filesystem::path(Application::packagePath()) / path, ec);
  Played().push_back({path, background, control, scaling, found});
  return found;
}

const std::vector<Handheld::MovieRequest>& Handheld::playedMovies() { return Played(); }

}  // namespace rt
