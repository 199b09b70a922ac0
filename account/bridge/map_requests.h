#pragma once
// The map service's text requests over the gate session: one route per method, carrying
// (service, method, argument) in C2G_MapServiceReq and the reply text back in G2C_MapServiceAck.
#include <map>

#include "net/battle/et_gate_bridge.h"

namespace map_requests {

// (method, service) of each route: service "map", "rpc" for the hate request.
void AddRoutes(std::map<ETGateBridge::RequestKey, ETGateBridge::RequestHandler>& table);

}  // namespace map_requests
