#pragma once
// The RPC client of the older battle sockets. The event system brings it into being at start;
// its sockets and calls belong to the networking code.
#include "foundation/core/singleton.h"

class RpcClient : public Singleton<RpcClient> {};
