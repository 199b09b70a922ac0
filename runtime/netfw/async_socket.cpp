/*
 * Wraps an asio TCP socket so that the socket object is touched only on the I/O thread. Public
 * calls post their work to the io_context, and each posted step and completion handler holds a
 * shared pointer to the socket, keeping it alive until done has run. connected_ is atomic because
 * callers read it from other threads.
 */
#include "runtime/netfw/async_socket.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include "runtime/netfw/network.h"

namespace rt::net {

struct AsyncSocket::Impl {
  // Declared before the socket so that it is built first and destroyed last; the socket refers to
  // it throughout its life.
  std::shared_ptr<asio::io_context> io;
  asio::ip::tcp::socket socket;
  explicit Impl(std::shared_ptr<asio::io_context> c) : io(std::move(c)), socket(*io) {}
};

std::shared_ptr<AsyncSocket> AsyncSocket::Create(Network& network) {
  // The constructor is private, so make_shared cannot reach it. Shared ownership is required,
  // since every operation calls shared_from_this.
  std::shared_ptr<AsyncSocket> s(new AsyncSocket(network.ioShared()));
  network.Track(s);
  return s;
}

void AsyncSocket::AbortOnIoThread() {
  connected_ = false;
  std::error_code ignored;
  // Closes directly instead of posting, so it must run on the I/O thread.
  if (impl_->socket.is_open()) impl_->socket.close(ignored);
}

AsyncSocket::AsyncSocket(std::shared_ptr<asio::io_context> io) : impl_(std::make_unique<Impl>(std::move(io))) {}

AsyncSocket::~AsyncSocket() = default;

void AsyncSocket::Connect(const std::string& ip, uint16_t port, std::function<void(const std::error_code&)> done) {
  asio::post(*impl_->io, [self = shared_from_this(), ip, port, done = std::move(done)] {
    std::error_code ec;
    auto address = asio::ip::make_address(ip, ec);
    // An unusable address ends here, before any existing connection is closed.
    if (ec) return done(std::make_error_code(std::errc::invalid_argument));
    auto& s = self->impl_->socket;
    // Reconnecting starts with a fresh socket, so options set on the old one do not carry over.
    if (s.is_open()) s.close(ec);
    self->connected_ = false;
    s.async_connect(asio::ip::tcp::endpoint(address, port), [self, done](const std::error_code& e) {
      self->connected_ = !e;
      done(e);
    });
  });
}

void AsyncSocket::Send(std::shared_ptr<const std::vector<uint8_t>> bytes, Completion done) {
  asio::post(*impl_->io, [self = shared_from_this(), bytes = std::move(bytes), done = std::move(done)] {
    auto& s = self->impl_->socket;
    // async_write may take several partial writes, so start the next Send only after this one
    // completes, or their bytes can interleave. The handler holds bytes because asio does not copy
    // the buffer.
    asio::async_write(s, asio::buffer(*bytes), [self, bytes, done](const std::error_code& e, size_t n) {
      if (e) self->connected_ = false;
      done(e, n);
    });
  });
}

void AsyncSocket::Receive(uint8_t* buffer, size_t max, Completion done) {
  asio::post(*impl_->io, [self = shared_from_this(), buffer, max, done = std::move(done)] {
    // Completes as soon as some bytes arrive, possibly fewer than max.
    self->impl_->socket.async_read_some(asio::buffer(buffer, max), [self, done](const std::error_code& e, size_t n) {
      if (e) self->connected_ = false;
      done(e, n);
    });
  });
}

void AsyncSocket::SetNoDelay(bool on) {
  asio::post(*impl_->io, [self = shared_from_this(), on] {
    std::error_code ignored;
    // Fails silently on a socket that is not open, so call it after Connect.
    self->impl_->socket.set_option(asio::ip::tcp::no_delay(on), ignored);
  });
}

void AsyncSocket::SetBufferSizes(int sendBytes, int receiveBytes) {
  asio::post(*impl_->io, [self = shared_from_this(), sendBytes, receiveBytes] {
    std::error_code ignored;
    self->impl_->socket.set_option(asio::socket_base::send_buffer_size(sendBytes), ignored);
    self->impl_->socket.set_option(asio::socket_base::receive_buffer_size(receiveBytes), ignored);
  });
}

void AsyncSocket::Close() {
  // Cleared on the calling thread, before the posted close runs.
  connected_ = false;
  asio::post(*impl_->io, [self = shared_from_this()] {
    std::error_code ignored;
    auto& s = self->impl_->socket;
    if (!s.is_open()) return;
    s.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    s.close(ignored);
  });
}

}  // namespace rt::net
