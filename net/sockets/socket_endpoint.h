#pragma once
// Blocking sockets of the older transports, connected to one server address.
#include <string>

namespace socket_endpoint {
// A connected TCP socket (no-delay on, both buffers `buffer` bytes), or -1 with the error logged.
int ConnectStream(const std::string& ip, int port, int buffer);
// A UDP socket connected to the server endpoint, or -1 with the error logged.
int ConnectDatagram(const std::string& ip, int port, int sendBuffer, int receiveBuffer);
// prefix + message + "   " + code + "  " + native code + "  " + error name.
std::string ErrorText(const char* prefix, int error);
}  // namespace socket_endpoint
