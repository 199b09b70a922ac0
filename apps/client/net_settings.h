#pragma once
// Where the client finds its peers: a settings file as the local peers write it
// ({"GateWayWWW_IP": web base, "relay": "host:port", ...}). Applying it also starts the session
// framework so the battle session can open.
#include <string>

// False with `error` set when the file cannot be read, is not a JSON object, or holds a value
// of another kind than text under a known key. Unknown keys are ignored.
bool ApplyNetSettings(const std::string& path, std::string& error);
