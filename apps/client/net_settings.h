#pragma once
// Where the client finds its peers: a settings file as the local peers write it
// ({"GateWayWWW_IP": web base, "relay": "host:port", ...}). Applying it also starts the session
// framework so the battle session can open.
#include <optional>
#include <string>
#include <string_view>

// What a settings text names; a key the text lacks stays unset.
struct NetSettings {
  std::optional<std::string> web;    // "GateWayWWW_IP"
  std::optional<std::string> relay;  // "relay"
  std::optional<std::string> maps;   // "MapDownloadUrl": where map documents are downloaded from
  std::optional<std::string> rpc;    // "rpc": the account servers' record port, opened beside the gate
};

// False with `error` set when the text is not a JSON object, or holds a value of another kind
// than text under a known key. Unknown keys are ignored.
bool ParseNetSettings(std::string_view text, NetSettings& out, std::string& error);

// Reads and applies the file. False with `error` set (naming the file) when it cannot be read
// (missing, a folder, too large) or does not parse; nothing is changed then.
bool ApplyNetSettings(const std::string& path, std::string& error);

// Starts the session framework (once) with the battle road's records and lets the bridge open
// battle sessions on it.
void InstallBattleSessions();
