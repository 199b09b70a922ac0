#pragma once
// The older battle transport: the socket base with its ping bookkeeping, and the byte scrambler
// that both of its sockets apply to every message.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class MsgStream;

// Scrambles bytes [offset, size) in place: byte k is rotated left by (k mod 7) + 1 bits, then
// XORed with key[k mod 8]; Decrypt undoes it. The keys are settings agreed with the server.
class XOREncrypt {
 public:
  static constexpr std::array<uint8_t, 8> DEFAULT_KEY_ENCODE = {0x3a, 0xc5, 0x91, 0x6e, 0x27, 0xd8, 0x4b, 0xf0};
  static constexpr std::array<uint8_t, 8> DEFAULT_KEY_DECODE = {0x5d, 0x12, 0xa7, 0xe9, 0x80, 0x36, 0xcb, 0x74};
  // Set before any socket starts; the socket threads only read them.
  static inline std::array<uint8_t, 8> key_encode = DEFAULT_KEY_ENCODE;
  static inline std::array<uint8_t, 8> key_decode = DEFAULT_KEY_DECODE;
  static void Encrypt(uint8_t* data, int size, int offset);
  static void Decrypt(uint8_t* data, int size, int offset);
};

class SocketClient {
 public:
  SocketClient();
  virtual ~SocketClient() = default;
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  bool IsConnected() const { return isConnected.load(); }
  int32_t Ping() const { return mPing.load(); }
  // A ping custom command carrying the last ping; the server echoes it.
  void SendPingMsg();
  // The base has no transport: it refuses (std::logic_error).
  virtual void AddSendMsg(std::shared_ptr<MsgStream> msg);
  virtual void Terminal() {}
  virtual bool Startup(const std::string& ip, int port) { return false; }
  virtual std::shared_ptr<MsgStream> PickOneMsg() { return nullptr; }
  void Disconnected() { isConnected = false; }

 protected:
  // Seconds on the injected clock.
  static double Now();
  // A ping answer: the round trip since the last ping sent or answered.
  void OnPingAnswer();

  // Written by the socket threads, read by the game thread.
  std::atomic<bool> isConnected{false};
  std::atomic<int32_t> mPing{0};
  std::atomic<double> mLastPingTime;
};
