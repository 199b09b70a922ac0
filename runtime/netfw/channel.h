#pragma once
// Internal: the I/O-thread half of a session (socket, packet reader, send queue).
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "runtime/netfw/network.h"
#include "runtime/netfw/packet.h"
#include "runtime/netfw/session.h"

namespace rt::net {

class OpcodeRegistry;
class SyncContext;
struct NetworkOptions;

class Channel final : public IoResource, public std::enable_shared_from_this<Channel> {
 public:
  Channel(std::shared_ptr<asio::io_context> io, SyncContext& context, const OpcodeRegistry& registry,
          const NetworkOptions& options, std::weak_ptr<int> alive);
  Channel(std::shared_ptr<asio::io_context> io, asio::ip::tcp::socket socket, SyncContext& context,
          const OpcodeRegistry& registry, const NetworkOptions& options, std::weak_ptr<int> alive);

  // Owning thread, before any I/O starts.
  void Bind(std::weak_ptr<Session> session) { session_ = std::move(session); }
  // Starts connecting (any thread; the work runs on the I/O thread).
  void Connect(std::string host, uint16_t port);
  // Starts reading an accepted connection.
  void Start();
  // Owning thread: appends one packet. Throws std::length_error for a packet too long. False when
  // the queue passed the send buffer limit (the caller closes the session).
  bool Queue(uint16_t opcode, const google::protobuf::Message& message);
  // Any thread: writes what is queued, then closes. Nothing is reported afterwards.
  void Close();
  std::string RemoteAddress() const;
  // I/O thread: closes the socket at once, dropping what is queued.
  void AbortOnIoThread() override { FinishClose(); }

 private:
  void DoRead();
  void OnConnected();
  void Flush();
  void FinishClose();
  // Reports the end of the connection to the session (once).
  void Fail(int error, std::string text);
  void Report(std::vector<Session::MessagePtr> batch, int error, std::string text);

  std::shared_ptr<asio::io_context> io_;
  asio::ip::tcp::socket socket_;
  asio::ip::tcp::resolver resolver_;
  SyncContext& context_;
  const OpcodeRegistry& registry_;
  const size_t maxSendBuffer_;
  const bool noDelay_;
  std::weak_ptr<int> alive_;
  std::weak_ptr<Session> session_;

  // I/O thread only.
  PacketReader reader_;
  std::array<uint8_t, 64 * 1024> readBuffer_{};
  std::string writing_;
  bool failed_ = false;
  bool closedSocket_ = false;

  // Room for the one flush a channel has posted at a time: posting it allocates nothing.
  class FlushRoom {
   public:
    void* Allocate(size_t n);
    void Deallocate(void* p);

   private:
    alignas(std::max_align_t) unsigned char room_[256];
    std::atomic<bool> used_{false};
  };
  template <class T>
  struct FlushAllocator {
    using value_type = T;
    FlushRoom* room;
    explicit FlushAllocator(FlushRoom* r) : room(r) {}
    template <class U>
    FlushAllocator(const FlushAllocator<U>& o) : room(o.room) {}
    T* allocate(size_t n) { return static_cast<T*>(room->Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) { room->Deallocate(p); }
    template <class U>
    bool operator==(const FlushAllocator<U>& o) const {
      return room == o.room;
    }
  };
  FlushRoom flushRoom_;

  // Shared with the owning thread.
  std::mutex mutex_;
  std::string outbox_;
  bool connected_ = false;
  bool writeActive_ = false;
  bool flushPosted_ = false;
  bool closing_ = false;
};

}  // namespace rt::net
