// The local peers as one program: realm and gate account server, battle relay and HTTP file
// server on 127.0.0.1, each on a port the system picks unless told. It prints one line per peer
// ("realm 127.0.0.1:P", "gate …", "relay …", "http http://127.0.0.1:P") and "ready", and runs
// until SIGINT/SIGTERM, or with --control until stdin ends or says {"cmd":"quit"}.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/engine/file_io.h"
#include "runtime/engine/record_json.h"
#include "tools/peers/account_server.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/http_file_server.h"
#include "tools/peers/peer_host.h"
#include "tools/peers/test_ca.h"

namespace {

constexpr const char* kUsage =
    "usage: peers [--config FILE] [--http-root DIR] [--http-mount PREFIX=DIR]... [--tls-dir DIR]\n"
    "             [--realm HOST:PORT] [--gate HOST:PORT] [--relay HOST:PORT] [--http-port N]\n"
    "             [--write-settings FILE] [--control]";

struct Options {
  std::string config;
  std::vector<std::pair<std::string, std::string>> mounts;
  std::string tlsDir;
  std::string realm = "127.0.0.1:0", gate = "127.0.0.1:0", relay = "127.0.0.1:0";
  uint16_t httpPort = 0;
  std::string settings;
  bool control = false;
};

bool Parse(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--config") {
      if (!value(o.config)) return false;
    } else if (a == "--http-root") {
      if (!value(v)) return false;
      o.mounts.emplace_back("/", v);
    } else if (a == "--http-mount") {
      if (!value(v)) return false;
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--http-mount needs PREFIX=DIR";
        return false;
      }
      o.mounts.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--tls-dir") {
      if (!value(o.tlsDir)) return false;
    } else if (a == "--realm") {
      if (!value(o.realm)) return false;
    } else if (a == "--gate") {
      if (!value(o.gate)) return false;
    } else if (a == "--relay") {
      if (!value(o.relay)) return false;
    } else if (a == "--http-port") {
      if (!value(v)) return false;
      char* end = nullptr;
      const long p = std::strtol(v.c_str(), &end, 10);
      if (!end || *end || p < 0 || p > 65535) {
        error = "--http-port: '" + v + "' is not a port";
        return false;
      }
      o.httpPort = uint16_t(p);
    } else if (a == "--write-settings") {
      if (!value(o.settings)) return false;
    } else if (a == "--control") {
      o.control = true;
    } else {
      error = "unknown argument '" + a + "'";
      return false;
    }
  }
  return true;
}

// One control line; returns false for quit.
bool Command(const std::string& line, peers::PeerHost& host, peers::AccountServer* account, peers::BattleRelay* relay,
             peers::HttpFileServer& http) {
  nlohmann::ordered_json j;
  std::string why;
  if (!rt::ParseJson(line, j, why)) {
    std::printf("error %s\n", why.c_str());
    std::fflush(stdout);
    return true;
  }
  try {
    const std::string cmd = j.at("cmd").get<std::string>();
    if (cmd == "quit") return false;
    if (cmd == "push") {
      const int64_t to = j.value("account", int64_t(0));
      const std::string type = j.at("type").get<std::string>();
      const auto fields = j.value("fields", nlohmann::ordered_json::object());
      const int n = host.Run([&](rt::net::Framework&) { return account->Push(to, type, fields); });
      std::printf("ok push %d\n", n);
    } else if (cmd == "kick") {
      const int64_t who = j.at("account").get<int64_t>();
      host.Run([&](rt::net::Framework&) { relay->Kick(who); });
      std::printf("ok kick\n");
    } else if (cmd == "set_host") {
      const int64_t room = j.at("room").get<int64_t>(), who = j.at("account").get<int64_t>();
      host.Run([&](rt::net::Framework&) { relay->SetHost(room, who); });
      std::printf("ok set_host\n");
    } else if (cmd == "fault") {
      http.SetFault(j.at("path").get<std::string>(), peers::HttpFaultFromJson(j.at("fault").dump()));
      std::printf("ok fault\n");
    } else if (cmd == "clear_faults") {
      http.ClearFaults();
      std::printf("ok clear_faults\n");
    } else if (cmd == "put") {
      http.Put(j.at("path").get<std::string>(), j.at("body").get<std::string>());
      std::printf("ok put\n");
    } else {
      std::printf("error unknown command %s\n", cmd.c_str());
    }
  } catch (const std::exception& e) {
    std::printf("error %s\n", e.what());
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!Parse(argc, argv, o, error)) {
    std::fprintf(stderr, "peers: %s\n%s\n", error.c_str(), kUsage);
    return 2;
  }
  // Signals are taken by sigwait below, not by whichever thread they land on.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  nlohmann::ordered_json config = nlohmann::ordered_json::object();
  if (!o.config.empty()) {
    std::ifstream in(o.config, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    if (!in || !rt::ParseJson(text.str(), config, why) || !config.is_object()) {
      std::fprintf(stderr, "peers: %s: %s\n", o.config.c_str(), in ? (why.empty() ? "not a JSON object" : why.c_str()) : "cannot read");
      return 2;
    }
  }
  try {
    peers::PeerHost host;
    auto relayConfig = peers::RelayConfig::FromJson(config.value("relay", nlohmann::ordered_json::object()));
    auto accountConfig = peers::AccountConfig::FromJson(config.value("account", nlohmann::ordered_json::object()));
    auto* relay = host.Make<peers::BattleRelay>(relayConfig, o.relay);
    auto* account = host.Make<peers::AccountServer>(accountConfig, relay, o.realm, o.gate);
    const std::string realm = host.Run([&](rt::net::Framework&) { return account->realmAddress(); });
    const std::string gate = host.Run([&](rt::net::Framework&) { return account->gateAddress(); });
    const std::string relayAddress = host.Run([&](rt::net::Framework&) { return relay->address(); });

    peers::HttpFileServer http({"127.0.0.1", o.httpPort, "", ""});
    std::unique_ptr<peers::HttpFileServer> https;
    peers::TestCertificates certs;
    if (!o.tlsDir.empty()) {
      certs = peers::MakeTestCertificates(o.tlsDir);
      https = std::make_unique<peers::HttpFileServer>(
          peers::HttpFileServer::Options{"127.0.0.1", 0, certs.serverCert.string(), certs.serverKey.string()});
    }
    const auto httpConfig = config.value("http", nlohmann::ordered_json::object());
    const auto files = httpConfig.value("files", nlohmann::ordered_json::object());
    const auto faults = httpConfig.value("faults", nlohmann::ordered_json::object());
    for (auto* server : {&http, https.get()}) {
      if (!server) continue;
      for (const auto& [prefix, dir] : o.mounts) server->Mount(prefix, dir);
      for (const auto& [path, body] : files.items())
        server->Put(path, body.is_string() ? body.get<std::string>() : body.dump());
      for (const auto& [path, fault] : faults.items()) server->SetFault(path, peers::HttpFaultFromJson(fault.dump()));
      // The gateway server list of any version and channel names the realm.
      nlohmann::ordered_json list = httpConfig.value("serverlist", nlohmann::ordered_json::object());
      if (!list.contains("status")) list["status"] = 1;
      if (!list.contains("list")) list["list"] = {realm};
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

    std::printf("realm %s\ngate %s\nrelay %s\nhttp %s\n", realm.c_str(), gate.c_str(), relayAddress.c_str(),
                http.BaseUrl().c_str());
    if (https) std::printf("https %s ca=%s\n", https->BaseUrl().c_str(), certs.caCert.c_str());
    if (!o.settings.empty()) {
      nlohmann::ordered_json s;
      s["GateWayWWW_IP"] = http.BaseUrl();
      s["realm"] = realm;
      s["gate"] = gate;
      s["relay"] = relayAddress;
      s["http"] = http.BaseUrl();
      if (https) {
        s["https"] = https->BaseUrl();
        s["caFile"] = certs.caCert.string();
      }
      if (!rt::WriteFileAtomically(o.settings, s.dump(2) + "\n")) {
        std::fprintf(stderr, "peers: cannot write %s\n", o.settings.c_str());
        return 1;
      }
    }
    std::printf("ready\n");
    std::fflush(stdout);

    if (o.control) {
      std::string line;
      while (std::getline(std::cin, line))
        if (!line.empty() && !Command(line, host, account, relay, http)) break;
    } else {
      int sig = 0;
      sigwait(&signals, &sig);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peers: %s\n", e.what());
    return 1;
  }
  return 0;
}
