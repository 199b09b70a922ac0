// The local peers as one program: realm and gate account server, battle relay and HTTP file
// server on 127.0.0.1, each on a port the system picks unless told. It prints one line per peer
// ("realm 127.0.0.1:P", "gate …", "relay …", "http http://127.0.0.1:P") and "ready", and runs
// until SIGINT or SIGTERM, or with --control also until stdin ends or says {"cmd":"quit"}.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <regex>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/engine/file_io.h"
#include "runtime/engine/record_json.h"
#include "tools/peers/account_server.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/control_line.h"
#include "tools/peers/http_file_server.h"
#include "tools/peers/map_service.h"
#include "tools/peers/sdk_login.h"
#include "tools/peers/peer_host.h"
#include "tools/peers/test_ca.h"
#include "tools/command_line/command_line.h"

namespace {

// What the command line sets. The addresses default to port 0, so peers started side by side don't
// compete for fixed ports.
struct Options {
  std::string config;
  std::vector<std::pair<std::string, std::string>> mounts;
  std::string tlsDir;
  std::string realm = "127.0.0.1:0", gate = "127.0.0.1:0", relay = "127.0.0.1:0", rpc = "127.0.0.1:0";
  std::string dataDir;
  uint16_t httpPort = 0;
  std::string settings;
  bool control = false;
  // Optional, so that a seed of 0 given on the command line still differs from none given.
  std::optional<uint32_t> matchSeed;
  std::string release;
};

// The parser keeps references into `o` and writes through them while parsing, so `o` must outlive
// the parse.
void AddOptions(CLI::App& app, Options& o) {
  app.add_option("--config", o.config, "A JSON file of the relay's, the account server's and the web server's settings")
      ->type_name("FILE")
      ->default_str("none");
  // Mounts keep the command line's order, --http-root and --http-mount mixed.
  const auto mount = [&o](std::string prefix, const std::string& dir) {
    o.mounts.emplace_back(std::move(prefix), dir);
  };
  // trigger_on_parse runs the callback as each occurrence is read. Without it the callbacks would
  // run after the whole line was parsed, option by option, and the order between the two mount
  // options would be lost; that order decides which mount wins on overlap.
  app.add_option_function<std::string>(
         "--http-root", [mount](const std::string& dir) { mount("/", dir); },
         "Serve the files of DIR at the web server's root")
      ->type_name("DIR")
      ->trigger_on_parse()
      ->default_str("none");
  // Splits at the first '=', so "/a=/tmp/x=y" mounts "/tmp/x=y" under "/a". Without any '=' both
  // halves would be the whole text, because npos + 1 wraps to 0; the check below refuses that
  // input.
  app.add_option_function<std::string>(
         "--http-mount", [mount](const std::string& v) { mount(v.substr(0, v.find('=')), v.substr(v.find('=') + 1)); },
         "Serve the files of DIR under PREFIX (repeatable)")
      ->type_name("PREFIX=DIR")
      ->trigger_on_parse()
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            // An empty result accepts the value. "=dir" is refused for its missing prefix, while
            // nothing here checks that the folder exists.
            const size_t eq = v.find('=');
            return eq == std::string::npos || eq == 0 ? "needs PREFIX=DIR" : "";
          },
          ""))
      ->default_str("none");
  app.add_option("--release", o.release,
                 "Serve the release bundle_pack publish wrote in DIR: its files, and its MAX_VERSION_<N>.json "
                 "at /<any version>/MAX_VERSION_<N>.json")
      ->type_name("DIR")
      ->default_str("none");
  app.add_option("--tls-dir", o.tlsDir, "Also serve HTTPS, with a test authority and certificate made in DIR")
      ->type_name("DIR")
      ->default_str("none");
  app.add_option("--realm", o.realm, "The realm account server's address (port 0: the system picks)")
      ->type_name("HOST:PORT");
  app.add_option("--gate", o.gate, "The gate account server's address")->type_name("HOST:PORT");
  app.add_option("--relay", o.relay, "The battle relay's address")->type_name("HOST:PORT");
  app.add_option("--rpc", o.rpc, "The map service's record port (the request channel's frames)")->type_name("HOST:PORT");
  app.add_option("--data-dir", o.dataDir, "Write the published map documents into DIR (map_<id>.json)")
      ->type_name("DIR")
      ->default_str("none: kept in memory");
  // The range matches what the uint16_t field can hold.
  app.add_option("--http-port", o.httpPort, "The web server's port (0: the system picks)")
      ->type_name("N")
      ->check(cmdline::WholeNumber(0, 65535));
  app.add_option("--write-settings", o.settings, "Write the peers' addresses to FILE for the client's --net-settings")
      ->type_name("FILE")
      ->default_str("none");
  app.add_option("--match-seed", o.matchSeed, "The seed of the rooms matchmaking makes (their random levels)")
      ->type_name("N")
      ->default_str("the account settings' matchSeed, else the relay's seed");
  app.add_flag(
      "--control", o.control,
      "Take JSON commands on stdin, one a line; stop at its end or {\"cmd\":\"quit\"} (and on SIGINT or SIGTERM)");
}

// Makes the room of a "room" command; the answer names the relay, the room, each player's seat
// and entry ticket, and the bots.
std::string RoomAnswer(peers::BattleRelay& relay, const peers::ControlCommand& c) {
  int64_t room = 0;
  // Fills in `room`, which the answer and the Bots call below need. The tickets are matched to
  // c.players by index.
  const std::vector<int64_t> tickets = relay.CreateRoom(c.players, c.bots, &room, c.seed);
  nlohmann::ordered_json answer;
  answer["relay"] = relay.address();
  answer["room"] = room;
  answer["players"] = nlohmann::ordered_json::array();
  answer["bots"] = nlohmann::ordered_json::array();
  // Seats count from 1: the player at index 0 gets seat 1, the one at index 1 seat 2. The bots'
  // seats are read from the relay instead.
  for (size_t i = 0; i < tickets.size(); ++i)
    answer["players"].push_back({{"account", c.players[i].account}, {"seat", int(i) + 1}, {"ticket", tickets[i]}});
  for (const battle::GamerInfo& bot : relay.Bots(room))
    answer["bots"].push_back({{"account", bot.accountid()},
                              {"seat", bot.idinroom()},
                              {"name", bot.bundle().name()},
                              {"color", bot.color()}});
  return answer.dump();
}

// One control line; returns false for quit.
bool Command(const std::string& line, peers::PeerHost& host, peers::AccountServer* account, peers::BattleRelay* relay,
             peers::HttpFileServer& http) {
  peers::ControlCommand c;
  std::string why;
  // A line that can't be parsed gets an error answer and the loop goes on; only quit returns
  // false.
  if (!peers::ParseControlLine(line, c, why)) {
    std::printf("error %s\n", why.c_str());
    // Output to a pipe is buffered in blocks, so without the flush a controlling program could
    // wait for an answer that is still held here.
    std::fflush(stdout);
    return true;
  }
  try {
    const std::string& cmd = c.cmd;
    if (cmd == "quit") return false;
    if (cmd == "push") {
      // The account server and the relay are reached inside host.Run in this function, and its
      // return value brings the result back for printing. The web server is called directly.
      const int n = host.Run([&](rt::net::Framework&) { return account->Push(c.account, c.type, c.fields); });
      std::printf("ok push %d\n", n);
    } else if (cmd == "kick") {
      host.Run([&](rt::net::Framework&) { relay->Kick(c.account); });
      std::printf("ok kick\n");
    } else if (cmd == "drop_gate") {
      // Whether the account was connected is read before the disconnect, in the same Run call, so
      // the printed 1 or 0 tells if there was a connection to drop.
      const bool was = host.Run([&](rt::net::Framework&) {
        const bool connected = account->GateConnected(c.account);
        account->Disconnect(c.account);
        return connected;
      });
      std::printf("ok drop_gate %d\n", was ? 1 : 0);
    } else if (cmd == "freeze") {
      host.Run([&](rt::net::Framework&) { relay->Freeze(); });
      std::printf("ok freeze\n");
    } else if (cmd == "set_host") {
      host.Run([&](rt::net::Framework&) { relay->SetHost(c.room, c.account); });
      std::printf("ok set_host\n");
    } else if (cmd == "room") {
      // The temporary string lives until printf returns, so its c_str() stays valid. dump()
      // without indentation keeps the JSON on one line, as a reader of line-by-line answers needs.
      std::printf("ok room %s\n", host.Run([&](rt::net::Framework&) { return RoomAnswer(*relay, c); }).c_str());
    } else if (cmd == "fault") {
      // Control commands change the plain HTTP server only; faults and files from the
      // configuration go to the HTTPS server too.
      http.SetFault(c.path, c.fault);
      std::printf("ok fault\n");
    } else if (cmd == "clear_faults") {
      http.ClearFaults();
      std::printf("ok clear_faults\n");
    } else if (cmd == "put") {
      http.Put(c.path, c.body);
      std::printf("ok put\n");
    }
  } catch (const std::exception& e) {
    // A failing command is answered with its message and doesn't end the program.
    std::printf("error %s\n", e.what());
  }
  std::fflush(stdout);
  return true;
}

// Reads control lines from stdin until its end, a command that says stop, or one of `signals`
// (blocked in every thread): the signals arrive on a descriptor polled beside stdin.
void ControlLoop(const sigset_t& signals, const std::function<bool(const std::string&)>& command) {
  // A signalfd only delivers signals that are blocked. If they weren't, their default action would
  // end the process before the loop saw them.
  const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (sigfd < 0) throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
  // Holds the start of a line whose newline hasn't arrived yet.
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sigfd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checked before stdin, so a signal stops the loop even while more commands are waiting.
    if (fds[1].revents & POLLIN) break;
    // A pipe whose writer has gone may report POLLHUP without POLLIN. Reading in that case too
    // gives the end of input; skipping it would make the loop spin.
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char chunk[4096];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The last line may lack its newline.
      if (!pending.empty()) command(pending);
      break;
    }
    // A read can end inside a line or hold several. From "a\nb\nc" the loop below runs a and b,
    // and c stays in `pending` for the next read.
    pending.append(chunk, size_t(n));
    bool stop = false;
    for (size_t nl; !stop && (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      // Lets lines ending in "\r\n" parse like those ending in "\n".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Empty lines are skipped without an answer. Once a command says stop, the lines after it in
      // the same chunk aren't run.
      stop = !line.empty() && !command(line);
    }
    if (stop) break;
  }
  close(sigfd);
}

}  // namespace

// Sets up in a fixed order: options, signal mask, configuration, peers, web servers, settings
// file, then "ready" and the wait. Returns 2 for a configuration that can't be used, 1 when setup
// or the run fails, and 0 after a normal stop; the parser may hand back a code of its own.
int main(int argc, char** argv) {
  Options o;
  CLI::App app{"The local peers: realm and gate account server, battle relay and HTTP file server on 127.0.0.1.",
               "peers"};
  cmdline::Prepare(app);
  AddOptions(app, o);
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;
  // Signals are taken by sigwait below, not by whichever thread they land on.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Must come before any thread is started, since new threads inherit this mask. A thread with the
  // signals unblocked could receive one, and the default action would end the process without
  // running destructors.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Starts as an empty object, so without --config each section lookup below falls back to its
  // default.
  nlohmann::ordered_json config = nlohmann::ordered_json::object();
  if (!o.config.empty()) {
    std::ifstream in(o.config, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    // A failed open shows in `in`, a syntax error in `why`. If both are fine, the text was valid
    // JSON of another kind, such as an array; the message below is chosen in that order.
    if (!in || !rt::ParseJson(text.str(), config, why) || !config.is_object()) {
      std::fprintf(stderr, "peers: %s: %s\n", o.config.c_str(),
                   in ? (why.empty() ? "not a JSON object" : why.c_str()) : "cannot read");
      return 2;
    }
  }
  try {
    // Made before the host and the web server, so it outlives the handlers they call it from.
    auto mapConfig = peers::MapServiceConfig::FromJson(config.value("map", nlohmann::ordered_json::object()));
    // The command line's address replaces whatever the configuration said, whereas the data folder
    // does so only when the option was given.
    mapConfig.rpcAddress = o.rpc;
    if (!o.dataDir.empty()) mapConfig.dataDir = o.dataDir;
    peers::MapService mapService(mapConfig);
    // Locals are destroyed in reverse order, so the web servers declared further down stop before
    // the host does.
    peers::PeerHost host;
    auto relayConfig = peers::RelayConfig::FromJson(config.value("relay", nlohmann::ordered_json::object()));
    auto accountConfig = peers::AccountConfig::FromJson(config.value("account", nlohmann::ordered_json::object()));
    if (o.matchSeed) accountConfig.matchSeed = o.matchSeed;
    // The relay comes first because the account server takes a pointer to it.
    auto* relay = host.Make<peers::BattleRelay>(relayConfig, o.relay);
    auto* account = host.Make<peers::AccountServer>(accountConfig, relay, o.realm, o.gate);
    // The addresses are asked for after the peers exist: with port 0 the real port isn't known
    // earlier.
    const std::string realm = host.Run([&](rt::net::Framework&) { return account->realmAddress(); });
    const std::string gate = host.Run([&](rt::net::Framework&) { return account->gateAddress(); });
    const std::string relayAddress = host.Run([&](rt::net::Framework&) { return relay->address(); });
    mapService.AttachTo(host, *account);

    peers::HttpFileServer http({"127.0.0.1", o.httpPort, "", ""});
    // Stays null without --tls-dir, which the setup loop and the printing below check for.
    std::unique_ptr<peers::HttpFileServer> https;
    peers::TestCertificates certs;
    if (!o.tlsDir.empty()) {
      certs = peers::MakeTestCertificates(o.tlsDir);
      // Port 0 here, as --http-port applies to the plain server alone.
      https = std::make_unique<peers::HttpFileServer>(
          peers::HttpFileServer::Options{"127.0.0.1", 0, certs.serverCert.string(), certs.serverKey.string()});
    }
    const auto httpConfig = config.value("http", nlohmann::ordered_json::object());
    const auto files = httpConfig.value("files", nlohmann::ordered_json::object());
    const auto faults = httpConfig.value("faults", nlohmann::ordered_json::object());
    // Map documents the clients download by id: "maps": {"900001": "file"} serves the file (a
    // path from the config file's folder) as /maps/map_900001.json.
    std::vector<std::pair<std::string, std::string>> maps;
    const auto mapFiles = httpConfig.value("maps", nlohmann::ordered_json::object());
    for (const auto& [id, file] : mapFiles.items()) {
      // The whole id must be 1 to 19 digits, so it can't bring a slash or dots into the served
      // path. "900001" passes, "../x" stops the start.
      if (!std::regex_match(id, std::regex("[0-9]{1,19}")) || !file.is_string())
        throw std::runtime_error("http maps: \"" + id + "\" is no map id with a file name");
      // With the configuration at conf/peers.json, "m/a.json" is read from conf/m/a.json. An
      // absolute file name replaces the folder altogether.
      const std::filesystem::path path = std::filesystem::path(o.config).parent_path() / file.get<std::string>();
      // Read once at the start, so later edits to the file aren't served.
      std::ifstream in(path, std::ios::binary);
      std::stringstream body;
      body << in.rdbuf();
      if (!in) throw std::runtime_error("http maps: cannot read " + path.string());
      maps.emplace_back("/maps/map_" + id + ".json", body.str());
    }
    // Both servers get the same content, each with its own handlers.
    for (auto* server : {&http, https.get()}) {
      if (!server) continue;
      for (const auto& [prefix, dir] : o.mounts) server->Mount(prefix, dir);
      if (!o.release.empty()) {
        // Mounted after the --http-root and --http-mount folders, so on overlap the release wins.
        server->Mount("/", o.release);
        // Read at each request, so a new release is served at once; its installer path becomes an
        // address of this server.
        server->HandleMatching(
            [](const std::string& path) {
              // Exactly one folder is expected before the name: "/1.2/MAX_VERSION_3.json" matches,
              // "/MAX_VERSION_3.json" and "/a/1.2/MAX_VERSION_3.json" don't.
              return std::regex_match(path, std::regex("/[^/]+/MAX_VERSION_[0-9]+\\.json"));
            },
            [dir = o.release, base = server->BaseUrl()](const peers::HttpRequestRecord& req) {
              peers::HttpReply r;
              // Drops the version folder, so "/1.2/MAX_VERSION_3.json" reads MAX_VERSION_3.json
              // directly in the release folder. The matcher has already limited what this name can
              // be.
              const std::string name = req.path.substr(req.path.rfind('/') + 1);
              std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
              std::stringstream text;
              text << in.rdbuf();
              nlohmann::ordered_json manifest;
              std::string why;
              // A manifest that is absent, not valid JSON or not an object is answered with 404.
              if (!in || !rt::ParseJson(text.str(), manifest, why) || !manifest.is_object()) {
                r.status = 404;
                r.body = "404 Not Found";
                return r;
              }
              if (manifest.contains("Url") && manifest["Url"].is_string()) {
                const std::string url = manifest["Url"].get<std::string>();
                // Only a path gets the base in front; a full URL stays as it is. `base` was
                // captured for each server, so the HTTPS one hands out https addresses. The file
                // on disk isn't changed.
                if (!url.empty() && url.front() == '/') manifest["Url"] = base + url;
              }
              r.body = manifest.dump();
              r.contentType = "application/json";
              return r;
            });
      }
      // A JSON string is served as its plain text; any other value is served as JSON, so an object
      // can be written directly in the configuration.
      for (const auto& [path, body] : files.items())
        server->Put(path, body.is_string() ? body.get<std::string>() : body.dump());
      // Turned back into text because HttpFaultFromJson takes text. A bad fault throws and ends
      // the start with code 1.
      for (const auto& [path, fault] : faults.items()) server->SetFault(path, peers::HttpFaultFromJson(fault.dump()));
      for (const auto& [path, body] : maps) server->Put(path, body);
      // The gateway server list of any version and channel names the realm.
      nlohmann::ordered_json list = httpConfig.value("serverlist", nlohmann::ordered_json::object());
      // The configuration can override either member; only the ones it lacks are filled in.
      if (!list.contains("status")) list["status"] = 1;
      if (!list.contains("list")) list["list"] = {realm};
      // Made once and copied into the handler, so requests don't depend on `list`, which ends with
      // this round of the loop.
      const std::string body = list.dump();
      server->HandleMatching(
          [](const std::string& path) { return std::regex_match(path, std::regex("/[^/]+/serverlist_[0-9]+\\.json")); },
          [body](const peers::HttpRequestRecord&) {
            peers::HttpReply r;
            r.body = body;
            r.contentType = "application/json";
            return r;
          });
    }

    // The login and the map service are added to the plain server only, in line with the settings
    // below, which build their URLs from its base.
    peers::ServeSdkLogin(http, host, account);
    mapService.ServeOn(http);

    std::printf("realm %s\ngate %s\nrelay %s\nhttp %s\nrpc %s\n", realm.c_str(), gate.c_str(), relayAddress.c_str(),
                http.BaseUrl().c_str(), mapService.rpcAddress().c_str());
    if (https) std::printf("https %s ca=%s\n", https->BaseUrl().c_str(), certs.caCert.c_str());
    if (!o.settings.empty()) {
      // Two keys, GateWayWWW_IP and http, carry the same address. The HTTPS entries appear only
      // when that server runs.
      nlohmann::ordered_json s;
      s["GateWayWWW_IP"] = http.BaseUrl();
      s["realm"] = realm;
      s["gate"] = gate;
      s["relay"] = relayAddress;
      s["http"] = http.BaseUrl();
      s["MapDownloadUrl"] = http.BaseUrl() + "/maps/";
      s["rpc"] = mapService.rpcAddress();
      s["SdkLoginUrl"] = http.BaseUrl() + peers::kSdkLoginPath;
      if (https) {
        s["https"] = https->BaseUrl();
        s["caFile"] = certs.caCert.string();
      }
      if (!rt::WriteFileAtomically(o.settings, s.dump(2) + "\n")) {
        std::fprintf(stderr, "peers: cannot write %s\n", o.settings.c_str());
        return 1;
      }
    }
    // Printed after the handlers are in place and the settings file is written, so a program that
    // waits for this line can read the file and connect. The flush also pushes out the address
    // lines above.
    std::printf("ready\n");
    std::fflush(stdout);

    if (o.control) {
      // The lambda refers to locals of this block, which is fine because ControlLoop returns
      // before they are destroyed.
      ControlLoop(signals, [&](const std::string& line) { return Command(line, host, account, relay, http); });
    } else {
      int sig = 0;
      // Takes one of the signals blocked at the start, after which the block ends normally and the
      // peers are destroyed.
      sigwait(&signals, &sig);
    }
  } catch (const std::exception& e) {
    // The peers made so far have already been destroyed by the time this prints.
    std::fprintf(stderr, "peers: %s\n", e.what());
    return 1;
  }
  return 0;
}
