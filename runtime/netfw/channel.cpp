/*
 * Carries one TCP connection between the thread that owns the session and the I/O thread that runs
 * the socket. Outgoing packets are appended under the mutex to one buffer, which a flush swaps
 * with a second and writes whole, so one write at most is in progress. Incoming bytes pass through
 * the packet reader and the registry and reach the session as batches posted to the context.
 * Posted work and pending socket operations hold a shared pointer to the channel, which therefore
 * outlives them.
 */
#include "runtime/netfw/channel.h"

#include <asio/bind_allocator.hpp>

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <google/protobuf/message.h>

#include "runtime/engine/log.h"
#include "runtime/netfw/error_code.h"
#include "runtime/netfw/network.h"
#include "runtime/netfw/opcode_registry.h"
#include "runtime/netfw/sync_context.h"

namespace rt::net {

Channel::Channel(std::shared_ptr<asio::io_context> io, SyncContext& context, const OpcodeRegistry& registry,
                 const NetworkOptions& options, std::weak_ptr<int> alive)
    : Channel(io, asio::ip::tcp::socket(*io), context, registry, options, std::move(alive)) {}

Channel::Channel(std::shared_ptr<asio::io_context> io, asio::ip::tcp::socket socket, SyncContext& context,
                 const OpcodeRegistry& registry, const NetworkOptions& options, std::weak_ptr<int> alive)
    : io_(std::move(io)),
      socket_(std::move(socket)),
      resolver_(*io_),
      context_(context),
      registry_(registry),
      maxSendBuffer_(options.maxSendBuffer),
      noDelay_(options.noDelay),
      alive_(std::move(alive)),
      reader_(options.maxPacketLength) {
  // Room for a busy frame's sends, so that steady play does not grow the two buffers it swaps.
  constexpr size_t kSendRoom = 16384;
  outbox_.reserve(kSendRoom);
  writing_.reserve(kSendRoom);
}

// An IPv6 host gets brackets so that its own colons stay apart from the port's: ::1 with port 80
// gives "[::1]:80". The result is empty when the socket has no remote end.
std::string Channel::RemoteAddress() const {
  std::error_code ec;
  auto ep = socket_.remote_endpoint(ec);
  if (ec) return {};
  const std::string host = ep.address().to_string();
  return (ep.address().is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(ep.port());
}

void Channel::Connect(std::string host, uint16_t port) {
  asio::post(socket_.get_executor(), [self = shared_from_this(), host = std::move(host), port] {
    self->resolver_.async_resolve(
        host, std::to_string(port),
        [self, host](const std::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
          // Cancelling cannot recall a completion that is already queued, and async_connect would
          // open the closed socket again.
          if (self->closedSocket_) return;
          if (ec) return self->Fail(ErrorCode::ERR_ConnectFailed, "cannot resolve " + host + ": " + ec.message());
          // Tries the resolved endpoints in turn and reports an error only when none of them
          // accepted.
          asio::async_connect(self->socket_, results,
                              [self](const std::error_code& ec2, const asio::ip::tcp::endpoint&) {
                                if (self->closedSocket_) return;
                                if (ec2)
                                  return self->Fail(ErrorCode::ERR_ConnectFailed, "connect failed: " + ec2.message());
                                self->OnConnected();
                              });
        });
  });
}

void Channel::Start() {
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->OnConnected(); });
}

void Channel::OnConnected() {
  std::error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(noDelay_), ignored);
  {
    // Until this flag is set Queue only fills the outbox and posts nothing; the flush below sends
    // what gathered meanwhile.
    std::lock_guard lock(mutex_);
    connected_ = true;
  }
  DoRead();
  Flush();
}

// After a close the message is dropped and the answer is still true, so the caller does not take
// it for a full buffer. The limit is checked after appending: with a limit of 1000 and 990 bytes
// waiting, a 20-byte packet returns false although it is already in the outbox.
bool Channel::Queue(uint16_t opcode, const google::protobuf::Message& message) {
  std::lock_guard lock(mutex_);
  if (closing_) return true;
  AppendPacket(outbox_, opcode, message, reader_.maxLength());
  if (outbox_.size() > maxSendBuffer_) return false;
  // A posted flush takes everything appended before it runs, and a finished write flushes again by
  // itself, so neither case needs another post.
  if (connected_ && !flushPosted_ && !writeActive_) {
    flushPosted_ = true;
    // The socket's own context, without its type-erased executor (whose wrapper allocates).
    asio::post(io_->get_executor(),
               asio::bind_allocator(FlushAllocator<int>(&flushRoom_), [self = shared_from_this()] { self->Flush(); }));
  }
  return true;
}

// The room holds one block at a time; a request above 256 bytes, or one made while the room is
// taken, goes to the heap. The acquire pairs with the release in Deallocate, since the two may run
// on different threads.
void* Channel::FlushRoom::Allocate(size_t n) {
  bool free = false;
  if (n <= sizeof(room_) && used_.compare_exchange_strong(free, true, std::memory_order_acquire)) return room_;
  return ::operator new(n);
}

void Channel::FlushRoom::Deallocate(void* p) {
  if (p == room_)
    used_.store(false, std::memory_order_release);
  else
    ::operator delete(p);
}

void Channel::Flush() {
  bool closeNow = false;
  {
    std::lock_guard lock(mutex_);
    // Cleared under the same lock that takes the outbox, so a packet appended later either posts a
    // new flush or is found when the running write ends.
    flushPosted_ = false;
    if (writeActive_ || closedSocket_) return;
    if (outbox_.empty()) {
      // Everything queued before a close went out.
      if (!closing_) return;
      closeNow = true;
    } else {
      writing_.clear();
      // The swap keeps the capacity of both strings. The bytes in writing_ must stay untouched
      // until the write completes, which writeActive_ ensures.
      writing_.swap(outbox_);
      writeActive_ = true;
    }
  }
  if (closeNow) return FinishClose();
  asio::async_write(socket_, asio::buffer(writing_), [self = shared_from_this()](const std::error_code& ec, size_t) {
    {
      std::lock_guard lock(self->mutex_);
      self->writeActive_ = false;
    }
    if (self->closedSocket_) return;
    if (ec) return self->Fail(ErrorCode::ERR_SocketError, "write failed: " + ec.message());
    self->Flush();
  });
}

// Later Queue calls append nothing once closing_ is set, so the outbox can only drain. If a write
// is running, the flush posted here returns early and the one after that write carries on towards
// the close.
void Channel::Close() {
  bool connected;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    connected = connected_;
  }
  asio::post(socket_.get_executor(), [self = shared_from_this(), connected] {
    // A session disposed before it connected has nothing to flush.
    if (!connected) return self->FinishClose();
    self->Flush();
  });
}

// May run more than once; only the first call acts. Operations still pending complete with an
// error, and their handlers return on seeing closedSocket_.
void Channel::FinishClose() {
  if (closedSocket_) return;
  closedSocket_ = true;
  failed_ = true;  // nothing is reported after a close
  std::error_code ignored;
  resolver_.cancel();
  if (socket_.is_open()) {
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }
}

void Channel::DoRead() {
  socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](const std::error_code& ec, size_t n) {
    if (self->closedSocket_ || self->failed_) return;
    if (ec) {
      if (ec == asio::error::eof || ec == asio::error::connection_reset)
        return self->Fail(ErrorCode::ERR_PeerDisconnect, "closed by the peer");
      return self->Fail(ErrorCode::ERR_SocketError, "read failed: " + ec.message());
    }
    self->reader_.Append(self->readBuffer_.data(), n);
    std::vector<Session::MessagePtr> batch;
    PacketView packet;
    // One read can bring several packets or part of one; an incomplete rest stays in the reader
    // for the next read.
    for (;;) {
      auto r = self->reader_.Next(packet);
      if (r == PacketReader::Result::NeedMore) break;
      if (r == PacketReader::Result::Error) {
        // Messages decoded before the bad packet are still delivered, ahead of the error. Fail
        // carries no batch, so the report and the close are done here.
        self->Report(std::move(batch), ErrorCode::ERR_PacketInvalid, PacketErrorText(self->reader_.error()));
        return self->FinishClose();
      }
      std::string error;
      auto message = self->registry_.Decode(packet, &error);
      if (!message) {
        self->Report(std::move(batch), ErrorCode::ERR_PacketInvalid, error);
        return self->FinishClose();
      }
      batch.push_back(std::move(message));
    }
    if (!batch.empty()) self->Report(std::move(batch), 0, {});
    // The next read starts only now because it reuses readBuffer_, whose bytes the reader has
    // already taken.
    self->DoRead();
  });
}

void Channel::Fail(int error, std::string text) {
  if (failed_) return;
  Report({}, error, std::move(text));
  FinishClose();
}

void Channel::Report(std::vector<Session::MessagePtr> batch, int error, std::string text) {
  if (error != 0) failed_ = true;
  // The weak session keeps a waiting report from prolonging the session's life, and the alive
  // token turns the report into nothing once the network is gone.
  context_.Post([alive = alive_, weak = session_, batch = std::move(batch), error, text = std::move(text)] {
    if (alive.expired()) return;
    auto session = weak.lock();
    if (!session) return;
    for (const auto& m : batch) {
      // A handler may dispose the session in the middle of a batch; the remaining messages are
      // then dropped.
      if (session->IsDisposed()) return;
      session->Deliver(m);
    }
    if (error == 0 || session->IsDisposed()) return;
    const std::string line =
        "netfw: session " + std::to_string(session->Id()) + " (" + session->Address() + "): " + text;
    if (error == ErrorCode::ERR_PacketInvalid)
      Debug::LogError(line);
    else if (error == ErrorCode::ERR_PeerDisconnect)
      Debug::Log(line);
    else
      Debug::LogWarning(line);
    session->Dispose(error);
  });
}

}  // namespace rt::net
