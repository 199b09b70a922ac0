#pragma once
// Session error codes and the failure of a call.
#include <stdexcept>
#include <string>

namespace rt::net {

namespace ErrorCode {
inline constexpr int ERR_Success = 0;
// Why a session ended.
inline constexpr int ERR_PeerDisconnect = 102001;   // the other side closed the connection
inline constexpr int ERR_SocketError = 102002;      // a read or write failed
inline constexpr int ERR_ConnectFailed = 102003;    // the address did not resolve or refused
inline constexpr int ERR_PacketInvalid = 102004;    // bad length, unknown opcode or unparsable body
inline constexpr int ERR_SendBufferFull = 102005;   // the peer does not read what is sent
inline constexpr int ERR_SessionDisposed = 102006;  // closed by its owner
inline constexpr int ERR_NetworkStopped = 102007;   // the network component went away
// Answers whose error is above this count as answers, not failures.
inline constexpr int kRpcFailureLimit = 200000;
inline constexpr bool IsRpcFailure(int error) { return error != 0 && error <= kRpcFailureLimit; }
}  // namespace ErrorCode

// A failed call: an error answer, or the session ended while the call waited.
class RpcException : public std::runtime_error {
 public:
  RpcException(int error, const std::string& requestType)
      : std::runtime_error("Rpc Error: " + requestType + " " + std::to_string(error)), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

}  // namespace rt::net
