#pragma once
// The client logs in as a player would, headless: the gateway supervisor checks the version,
// fetches the server list from the web base and has the request client connect to the realm it
// names; then the "login" request goes through the request client as the scripts send it, and
// the gate answers with the profile. It prints each status change, "client: logged in as ID" and
// the profile's JSON.
//
// Same output every run: after a frame that left a server-list download, a realm login or a
// request waiting, the next frame waits (at most 10 s of wall time) for its answer.
#include <memory>
#include <string>

namespace LoginExit {
inline constexpr int kDone = 0;      // logged in
inline constexpr int kFailed = 1;    // a step failed (the line names it)
inline constexpr int kNoAnswer = 4;  // a peer did not answer within 10 s
}  // namespace LoginExit

struct LoginRoadOptions {
  double frameTime = 1.0 / 60.0;
  // Frames before the road gives up (game time for the supervisor's waits).
  int frames = 3600;
  double answerWaitSeconds = 10;
};

class LoginRoad {
 public:
  explicit LoginRoad(LoginRoadOptions options);
  ~LoginRoad();
  LoginRoad(const LoginRoad&) = delete;
  LoginRoad& operator=(const LoginRoad&) = delete;

  // The start-up's supervisor (switched on) and patcher, made only where the start-up has none,
  // and the bridge's component; false with `error` set without a session framework.
  bool Start(std::string& error);
  // One frame and the wait for what it started. False once the road is over.
  bool Frame();
  // The exit code; the last line says how the road ended.
  int Finish();

  bool loggedIn() const { return loggedIn_; }

  struct Impl;

 private:
  LoginRoadOptions options_;
  bool loggedIn_ = false;
  std::unique_ptr<Impl> impl_;
};

// Start, frames until over, Finish: the road as the client runs it.
int RunLoginRoad(const LoginRoadOptions& options);
struct RoadRun;
// --road login: needs --net-settings; --device names the device.
int RunLoginRoadEntry(const RoadRun& run);
