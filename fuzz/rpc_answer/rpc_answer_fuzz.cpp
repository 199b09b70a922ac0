// Packages of the request channel as the receive side hands them on: an answer's body decodes
// into the answer its waiting call gets (or the package ends the connection); a request of the
// server goes on with its id, names and body; a package with neither ends the connection. The
// bodies also go through the request client's own decoder, which refuses what does not parse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "net/rpc/rpc_tcp_socket.h"
#include "rpc.pb.h"

namespace {

using fuzzsetup::Check;

// The request client's decoder: the message, or nothing when it throws.
std::optional<rpc::Protocol> ClientDecode(const std::string& bytes) {
  try {
    return RpcClient::Decode<rpc::Protocol>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  rpc::RpcPackage pkg;
  if (!pkg.ParseFromArray(data, int(size))) return 0;
  const RpcTcpSocket::Incoming in = RpcTcpSocket::Interpret(pkg);
  using Kind = RpcTcpSocket::Incoming::Kind;
  if (pkg.has_response()) {
    rpc::Protocol body;
    const bool parses = body.ParseFromString(pkg.response().content());
    Check(in.kind == (parses ? Kind::Response : Kind::Bad));
    if (!parses) return 0;
    Check(in.id == pkg.response().id());
    Check(in.response && in.response->ok && !in.response->timeout && in.response->protocol);
    const rpc::Protocol& p = *in.response->protocol;
    Check(p.SerializeAsString() == body.SerializeAsString());
    // The body re-encodes to bytes that decode to the same answer.
    rpc::Protocol again;
    Check(again.ParseFromString(p.SerializeAsString()) && again.SerializeAsString() == p.SerializeAsString());
    const auto decoded = ClientDecode(pkg.response().content());
    Check(decoded.has_value() && decoded->SerializeAsString() == p.SerializeAsString());
  } else if (pkg.has_request()) {
    Check(in.kind == Kind::Request);
    const rpc::RpcRequest& r = pkg.request();
    Check(in.id == r.id() && in.service == r.service() && in.method == r.method());
    Check(std::string(in.content.begin(), in.content.end()) == r.content());
    ClientDecode(r.content());
  } else {
    Check(in.kind == Kind::Bad);
  }
  return 0;
}
