/*
 * Scrambles message bytes and measures the ping for the older sockets. SendPingMsg stamps the time
 * and passes a message to AddSendMsg, which subclasses must override to send anything;
 * OnPingAnswer turns the time passed since into milliseconds.
 */
#include "net/sockets/socket_client.h"

#include <stdexcept>

#include "net/battle/msg_stream.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

RT_STATIC_RESET(XOREncrypt, {
  XOREncrypt::key_encode = XOREncrypt::DEFAULT_KEY_ENCODE;
  XOREncrypt::key_decode = XOREncrypt::DEFAULT_KEY_DECODE;
});

namespace {
uint8_t RotL(uint8_t b, int n) { return uint8_t((b << n) | (b >> (8 - n))); }
uint8_t RotR(uint8_t b, int n) { return uint8_t((b >> n) | (b << (8 - n))); }
}  // namespace

void XOREncrypt::Encrypt(uint8_t* data, int size, int offset) {
  for (int i = offset; i < size; ++i) {
    // Counting from offset restarts the pattern there, so both ends must use the same start. At k
    // = 0, byte 0x81 is rotated to 0x03 and then XORed with key byte 0.
    const int k = i - offset;
    data[i] = uint8_t(RotL(data[i], k % 7 + 1) ^ key_encode[size_t(k % 8)]);
  }
}

void XOREncrypt::Decrypt(uint8_t* data, int size, int offset) {
  for (int i = offset; i < size; ++i) {
    const int k = i - offset;
    // The XOR comes first here because Encrypt applies it last.
    data[i] = RotR(uint8_t(data[i] ^ key_decode[size_t(k % 8)]), k % 7 + 1);
  }
}

SocketClient::SocketClient() : mLastPingTime(Now()) {}

double SocketClient::Now() { return rt::Time::clock().NowSeconds(); }

void SocketClient::AddSendMsg(std::shared_ptr<MsgStream>) { throw std::logic_error("no transport"); }

void SocketClient::SendPingMsg() {
  auto msg = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::ping);
  msg->Write(int32_t(mPing.load()));
  // Stamped before the message is handed over, so time spent waiting to be sent counts towards the
  // ping.
  mLastPingTime = Now();
  AddSendMsg(std::move(msg));
}

void SocketClient::OnPingAnswer() {
  const double now = Now();
  mPing = int32_t((now - mLastPingTime.load()) * 1000.0);
  mLastPingTime = now;
}
