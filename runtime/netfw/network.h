#pragma once
// The framework's network component: one I/O thread (asio) for every session it creates or
// accepts; everything a session reports reaches the owning synchronisation context.
//
// What a received message goes through, on the context's thread: the receive hook (every message
// of every session), then call matching (an answer completes the call waiting for its RPC id),
// then the push handlers registered under its class name. A handler's exception is logged and
// skips the rest of that message; the session stays open.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/netfw/packet.h"
#include "runtime/netfw/session.h"

namespace asio {
class io_context;
}

namespace rt::net {

class OpcodeRegistry;
class SyncContext;

struct NetworkOptions {
  // Largest packet accepted (length field value: opcode and body). A longer one closes the session.
  size_t maxPacketLength = kMaxPacketLength;
  // Bytes a session may have queued for sending before it is closed as stuck.
  size_t maxSendBuffer = size_t(16) << 20;
  bool noDelay = true;
};

// Something owning a socket on the I/O thread; closed on that thread when the network stops.
class IoResource {
 public:
  virtual ~IoResource() = default;
  virtual void AbortOnIoThread() = 0;
};

// Push handlers by message class name (the short name, without package).
class MessageDispatcher {
 public:
  using Handler = std::function<void(Session&, const Session::MessagePtr&)>;
  // Handlers of one name run in the order they were added. Returns a token for Remove.
  int Add(std::string className, Handler handler);
  template <class T>
  int Add(std::function<void(Session&, const T&)> handler) {
    return Add(T::descriptor()->name(),
               [h = std::move(handler)](Session& s, const Session::MessagePtr& m) { h(s, static_cast<const T&>(*m)); });
  }
  void Remove(int token);
  // Runs the handlers of the message's class; returns how many ran.
  int Dispatch(Session& session, const Session::MessagePtr& message);
  bool Has(const std::string& className) const;

 private:
  struct Entry {
    int token;
    Handler handler;
  };
  std::unordered_map<std::string, std::vector<Entry>> handlers_;
  int next_ = 0;
};

// A listening socket; accepted connections become sessions of the network.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual uint16_t port() const = 0;
  // "127.0.0.1:port".
  virtual std::string address() const = 0;
  virtual void Close() = 0;
};

class Network {
 public:
  // `context` and `registry` must outlive the network. Construct and use it on the context's thread.
  Network(SyncContext& context, const OpcodeRegistry& registry, NetworkOptions options = {});
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;
  // Disposes every session (ERR_NetworkStopped) and stops the I/O thread.
  ~Network();

  // A session to "host:port" (a name, an IPv4 address, or an IPv6 address in brackets). It
  // connects in the background; sends wait for the connection; a failed connect disposes it with
  // ERR_ConnectFailed. Throws std::invalid_argument for an address of another form.
  std::shared_ptr<Session> Create(const std::string& address);
  // Listens on "host:port" (port 0: the system picks one). Throws std::system_error when it cannot.
  std::shared_ptr<Listener> Listen(const std::string& address, std::function<void(std::shared_ptr<Session>)> onAccept);

  // Sees every received message of every session first.
  void SetReceiveHook(MessageDispatcher::Handler hook) { receiveHook_ = std::move(hook); }
  MessageDispatcher& dispatcher() { return dispatcher_; }
  const OpcodeRegistry& registry() const { return registry_; }
  SyncContext& context() const { return context_; }
  const NetworkOptions& options() const { return options_; }

  std::shared_ptr<Session> Get(uint64_t id) const;
  // Open sessions in creation order.
  std::vector<std::shared_ptr<Session>> Sessions() const;
  // The I/O thread's asio context, for sockets of other protocols (see AsyncSocket).
  asio::io_context& io();
  // The same, shared: sockets of other protocols hold it so they may outlive the network.
  std::shared_ptr<asio::io_context> ioShared();
  // Registers a socket owner to close when the network stops (any thread).
  void Track(const std::shared_ptr<IoResource>& resource);
  int32_t NextRpcId();

 private:
  friend class Session;
  friend class Channel;
  std::shared_ptr<Session> Adopt(std::shared_ptr<Channel> channel, std::string address);
  void Forget(uint64_t id);
  void Deliver(Session& session, const Session::MessagePtr& message);

  struct Io;
  SyncContext& context_;
  const OpcodeRegistry& registry_;
  NetworkOptions options_;
  std::unique_ptr<Io> io_;
  MessageDispatcher dispatcher_;
  MessageDispatcher::Handler receiveHook_;
  std::unordered_map<uint64_t, std::shared_ptr<Session>> sessions_;
  uint64_t nextSessionId_ = 0;
  int32_t nextRpcId_ = 0;
  // Work posted from the I/O thread checks this before touching the network.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// "host:port" split; false when it is not of that form (port 1..65535, or 0 when `allowZeroPort`).
bool SplitHostPort(const std::string& address, std::string& host, uint16_t& port, bool allowZeroPort = false);

}  // namespace rt::net
