/*
 * Starts the peers program as a child process and checks it purely from outside: by the lines it
 * prints, over HTTP and through client connections. PeersProcess forks the program, owns the
 * test's ends of both pipes and ends the child if a test did not. Tests that start it normally
 * read lines until "ready", since the "name address" lines before it say where to connect. After
 * that they write JSON commands to stdin and read the answer line before going on, which keeps
 * command and answer in step. Wait then turns the end of the child into an exit status.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "peers_fixture.h"
#include "runtime/web/http_client.h"
#include "tests/support/temp_dir.h"

namespace peerstest {
namespace {

namespace fs = std::filesystem;

rt::HttpGetOptions At(const std::string& url) {
  rt::HttpGetOptions o;
  o.url = url;
  return o;
}

// The peers program with its stdin and stdout on pipes.
class PeersProcess {
 public:
  // The arguments are taken by value because execv wants writable char pointers; the strings stay
  // alive in the child until its image is replaced.
  explicit PeersProcess(std::vector<std::string> args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // A copy of the write end left open in the child would keep its own stdin from ever reaching
      // end of file.
      close(in[1]);
      close(out[0]);
      std::vector<char*> argv;
      std::string program = PEERS_PROGRAM;
      argv.push_back(program.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only when execv failed. _exit skips the exit handlers and the buffered output
      // copied from the test process by fork, and Wait then reports 127.
      _exit(127);
    }
    // The parent must drop the child's ends: with out[1] still open here, a read would not report
    // the end of output after the child has exited.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  // A test that stops at a failed ASSERT gets here with the child still running, so it is killed
  // and reaped, leaving no zombie. After a successful Wait the pid may already belong to another
  // process, hence the exited_ check.
  ~PeersProcess() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
  }
  // The next output line, waiting at most `timeout`; false at the end or on time-out.
  bool ReadLine(std::string& line, std::chrono::milliseconds timeout = kWait) {
    // The deadline is fixed once, so output arriving in pieces without a newline cannot stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // One read may bring several lines. "a\nb\n" gives "a" now and "b" on the next call without
      // touching the pipe. On false, `line` keeps its old value and an unfinished line stays in
      // buffer_.
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) return false;
      char chunk[512];
      const ssize_t n = read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, size_t(n));
    }
  }
  void Signal(int sig) { kill(pid_, sig); }
  void Write(const std::string& line) {
    const std::string l = line + "\n";
    // A failed ASSERT leaves only this function; the calling test goes on and fails at its next
    // read.
    ASSERT_EQ(write(stdin_, l.data(), l.size()), ssize_t(l.size()));
  }
  // Exit status after stdin closed or quit, waiting at most `timeout` (-1 when it did not end).
  int Wait(std::chrono::milliseconds timeout = kWait) {
    // Output is read and thrown away while waiting, so a child with much to print is not stuck on
    // a full pipe. waitpid is tried when no line came within 100 ms, or at once after the end of
    // output. Death by a signal gives -1, just as a time-out does.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      std::string line;
      if (!ReadLine(line, std::chrono::milliseconds(100))) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          exited_ = true;
          return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
      }
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

TEST(PeersProgram, PrintsItsPortsServesAndTakesCommands) {
  const testsupport::TempDir dir("peers_program");
  fs::create_directories(dir / "www");
  std::ofstream(dir / "www" / "notify_login.txt") << "welcome";
  std::ofstream(dir / "config.json") << R"({"account":{"defaultProfile":{"Name":"Runner"}},
                                           "http":{"files":{"/notice":"from config"}}})";
  PeersProcess p({"--config", (dir / "config.json").string(), "--http-root", (dir / "www").string(), "--control",
                  "--write-settings", (dir / "settings.json").string()});
  std::map<std::string, std::string> ports;
  std::string line;
  // A line such as "realm X" is split at its first space. If the loop ends by time-out, `line`
  // still holds the last port line, so the check after it tells the two endings apart.
  while (p.ReadLine(line) && line != "ready") {
    const size_t sp = line.find(' ');
    ports[line.substr(0, sp)] = line.substr(sp + 1);
  }
  ASSERT_EQ(line, "ready");
  ASSERT_TRUE(ports.count("realm") && ports.count("gate") && ports.count("relay") && ports.count("http"));
  // The settings are read after "ready", so the program must have finished writing them by then.
  const auto settings = nlohmann::json::parse(std::ifstream(dir / "settings.json"));
  EXPECT_EQ(settings["GateWayWWW_IP"], ports["http"]);
  EXPECT_EQ(settings["relay"], ports["relay"]);

  // The web side: a mounted file, a configured one, and the server list naming the realm.
  EXPECT_EQ(rt::HttpResponse::Get(At(ports["http"] + "/notify_login.txt"))->ReadAll(), "welcome");
  EXPECT_EQ(rt::HttpResponse::Get(At(ports["http"] + "/notice"))->ReadAll(), "from config");
  const auto list =
      nlohmann::json::parse(rt::HttpResponse::Get(At(ports["http"] + "/1.2.3/serverlist_4.json"))->ReadAll());
  EXPECT_EQ(list["status"], 1);
  EXPECT_EQ(list["list"][0], ports["realm"]);

  // The account side: realm and gate logins, then a push asked for on stdin.
  TestClient client;
  auto realm = client.Connect(ports["realm"]);
  account::C2R_Login login;
  login.set_account("device");
  auto r = std::dynamic_pointer_cast<account::R2C_Login>(client.CallAndWait(*realm, login));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->address(), ports["gate"]);
  auto gate = client.Connect(r->address());
  account::C2G_LoginGate enter;
  // The key handed out by the realm is what the gate accepts, so the realm login has to come
  // first.
  enter.set_key(r->key());
  auto g = std::dynamic_pointer_cast<account::G2C_LoginGate>(client.CallAndWait(*gate, enter));
  ASSERT_TRUE(g);
  // The account "device" has no profile of its own in the config, so it shows the default one.
  EXPECT_EQ(g->info().name(), "Runner");
  // The uuid goes in without quotes, so it has to be a valid JSON number for the command to parse.
  p.Write(R"({"cmd":"push","account":)" + g->info().uuid() + R"(,"type":"MP2C_KickGamer","fields":{"type":2}})");
  ASSERT_TRUE(p.ReadLine(line));
  EXPECT_EQ(line, "ok push 1");
  ASSERT_TRUE(client.WaitGot<battle::MP2C_KickGamer>(*gate));
  EXPECT_EQ(client.Got<battle::MP2C_KickGamer>(*gate)[0]->type(), 2);
  // The same path was answered from the config above; the fault now takes precedence over it.
  p.Write(R"({"cmd":"fault","path":"/notice","fault":{"status":404}})");
  ASSERT_TRUE(p.ReadLine(line));
  EXPECT_EQ(line, "ok fault");
  try {
    rt::HttpResponse::Get(At(ports["http"] + "/notice"));
    ADD_FAILURE() << "the fault did not apply";
  } catch (const rt::HttpError& e) {
    EXPECT_EQ(e.status(), 404);
  }
  // A malformed line costs an error answer but does not end the command loop, as the quit after it
  // still works.
  p.Write("not json");
  ASSERT_TRUE(p.ReadLine(line));
  EXPECT_EQ(line.rfind("error ", 0), 0u);
  p.Write(R"({"cmd":"quit"})");
  EXPECT_EQ(p.Wait(), 0);
}

// A room made on stdin: the answer names the relay, the seats and tickets of the players and the
// bots; the ticket takes its seat, and the room holds the bots.
TEST(PeersProgram, MakesARoomOnCommand) {
  const testsupport::TempDir dir("peers_room");
  std::ofstream(dir / "config.json") << R"({"relay":{"seats":4,"openRooms":false}})";
  PeersProcess p({"--config", (dir / "config.json").string(), "--control"});
  std::string line, relay;
  while (p.ReadLine(line) && line != "ready")
    if (line.rfind("relay ", 0) == 0) relay = line.substr(6);
  ASSERT_EQ(line, "ready");
  p.Write(R"({"cmd":"room","players":[{"account":10001,"name":"Ann","color":2}],"bots":3,"seed":5})");
  ASSERT_TRUE(p.ReadLine(line));
  ASSERT_EQ(line.rfind("ok room ", 0), 0u) << line;
  // ordered_json keeps the keys as they were printed; plain json would sort them to bots, players,
  // relay, room and hide a changed order. The 8 skips "ok room ".
  const auto answer = nlohmann::ordered_json::parse(line.substr(8));
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"relay", "room", "players", "bots"}));
  EXPECT_EQ(answer["relay"], relay);
  const int64_t room = answer["room"];
  ASSERT_EQ(answer["players"].size(), 1u);
  EXPECT_EQ(answer["players"][0]["account"], 10001);
  EXPECT_EQ(answer["players"][0]["seat"], 1);
  ASSERT_EQ(answer["bots"].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& bot = answer["bots"][size_t(i)];
    // Seats count from 1 and the player has the first, so bots 0, 1 and 2 sit on 2, 3 and 4,
    // filling the four seats.
    EXPECT_EQ(bot["seat"], i + 2);
    EXPECT_TRUE(bot["name"].is_string() && !bot["name"].get<std::string>().empty());
    EXPECT_TRUE(bot["account"].is_number_integer());
    EXPECT_TRUE(bot["color"].is_number_integer());
  }

  TestClient client;
  auto s = client.Connect(relay);
  battle::C2MP_EnterMapReq enter;
  // The ticket travels in the realmid field of the enter request.
  enter.set_realmid(answer["players"][0]["ticket"].get<int64_t>());
  ASSERT_TRUE(client.CallAndWait(*s, enter));
  ASSERT_TRUE(client.WaitGot<battle::MP2C_FirstEnterMap>(*s));
  const auto first = client.Got<battle::MP2C_FirstEnterMap>(*s)[0];
  EXPECT_EQ(first->roomid(), room);
  ASSERT_EQ(first->gamers_size(), 4);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(first->gamers(i).isbot(), 1);
    EXPECT_EQ(first->gamers(i).accountid(), answer["bots"][size_t(i - 1)]["account"]);
  }
  // Without open rooms a room id is no ticket.
  auto other = client.Connect(relay);
  enter.set_realmid(room);
  std::string error;
  EXPECT_FALSE(client.CallAndWait(*other, enter, &error));

  // Two players and three bots make five, one more than the four configured seats.
  p.Write(R"({"cmd":"room","players":[{"account":1},{"account":2}],"bots":3})");
  ASSERT_TRUE(p.ReadLine(line));
  EXPECT_EQ(line, "error more players and bots than seats");
  p.Write(R"({"cmd":"quit"})");
  EXPECT_EQ(p.Wait(), 0);
}

// Taking commands on stdin, the peers still stop cleanly on SIGTERM or SIGINT, stdin open.
TEST(PeersProgram, ControlledPeersStopOnTerminationSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    PeersProcess p({"--control"});
    std::string line;
    while (p.ReadLine(line) && line != "ready") {
    }
    ASSERT_EQ(line, "ready");
    // A full command round trip first proves that the program is already reading stdin when the
    // signal comes.
    p.Write(R"({"cmd":"clear_faults"})");
    ASSERT_TRUE(p.ReadLine(line));
    EXPECT_EQ(line, "ok clear_faults");
    p.Signal(sig);
    // Zero requires a normal exit; dying from the signal's default action would give -1.
    EXPECT_EQ(p.Wait(), 0);
  }
}

TEST(PeersProgram, RefusesBadArguments) {
  // 70000 is above 65535, the highest TCP port. Status 2 also differs from 127, which would mean
  // the program could not be started.
  PeersProcess p({"--http-port", "70000"});
  EXPECT_EQ(p.Wait(), 2);
  PeersProcess q({"--bogus"});
  EXPECT_EQ(q.Wait(), 2);
}

}  // namespace
}  // namespace peerstest
