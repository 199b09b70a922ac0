/*
 * Owns the sessions of one network and the single thread that runs their sockets. A session is
 * made on the owning thread, for an address to connect to or for a socket the acceptor took, and a
 * channel does its I/O. A received message passes the receive hook, is then tried as an answer to
 * a call, and otherwise goes to the handlers registered under its class name. The alive_ token
 * expires when the network is destroyed, which turns callbacks still queued into no-ops.
 */
#include "runtime/netfw/network.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "runtime/engine/log.h"
#include "runtime/netfw/channel.h"
#include "runtime/netfw/error_code.h"
#include "runtime/netfw/rpc_fields.h"
#include "runtime/netfw/sync_context.h"

namespace rt::net {

// ---- dispatcher ----

int MessageDispatcher::Add(std::string className, Handler handler) {
  // The counter is shared by all class names, so a token alone identifies one handler.
  const int token = ++next_;
  handlers_[std::move(className)].push_back({token, std::move(handler)});
  return token;
}

// The token does not tell the class name, so the lists are searched in turn; an unknown token
// changes nothing. An emptied list is erased with its key, because Has and Dispatch take a present
// key to mean that a handler exists.
void MessageDispatcher::Remove(int token) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
    auto& list = it->second;
    auto e = std::find_if(list.begin(), list.end(), [&](const Entry& x) { return x.token == token; });
    if (e == list.end()) continue;
    list.erase(e);
    if (list.empty()) handlers_.erase(it);
    return;
  }
}

// Looks up the short message name, without its package: a message game.Ping is found under "Ping".
// Returns how many handlers ran, 0 when none is registered.
int MessageDispatcher::Dispatch(Session& session, const Session::MessagePtr& message) {
  auto it = handlers_.find(message->GetDescriptor()->name());
  if (it == handlers_.end()) return 0;
  // A handler may add or remove handlers: run a copy.
  std::vector<Entry> list = it->second;
  // A handler removed by an earlier one in this loop still runs this time, and one added waits for
  // the next message. An exception skips the rest of the list and reaches the caller.
  for (auto& e : list) e.handler(session, message);
  return int(list.size());
}

bool MessageDispatcher::Has(const std::string& className) const { return handlers_.count(className) != 0; }

// ---- addresses ----

bool SplitHostPort(const std::string& address, std::string& host, uint16_t& port, bool allowZeroPort) {
  // A host that contains colons must stand in brackets: "[::1]:80" gives host "::1" and port 80.
  // On failure the host may already have been written, while the port is left as it was.
  size_t colon;
  if (!address.empty() && address.front() == '[') {
    const size_t close = address.find(']');
    if (close == std::string::npos || close + 1 >= address.size() || address[close + 1] != ':') return false;
    host = address.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = address.rfind(':');
    // The first and last colon must be the same one, so "::1:80" without brackets is refused as
    // ambiguous.
    if (colon == std::string::npos || address.find(':') != colon) return false;
    host = address.substr(0, colon);
  }
  if (host.empty()) return false;
  const char* first = address.data() + colon + 1;
  const char* last = address.data() + address.size();
  unsigned value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The number must fill the whole rest of the text: "80x" stops before the end and is refused, as
  // are an empty port and 70000. Port 0 passes only where the caller allows it.
  if (first == last || ec != std::errc() || ptr != last || value > 65535 || (value == 0 && !allowZeroPort))
    return false;
  port = uint16_t(value);
  return true;
}

// ---- I/O thread ----

namespace {

// The accepting half, on the I/O thread; alive while an accept is pending.
class Acceptor final : public IoResource, public std::enable_shared_from_this<Acceptor> {
 public:
  // These calls throw on failure, so an address that cannot be bound surfaces in Listen on the
  // caller's thread. The reuse option must come before bind to have an effect.
  Acceptor(std::shared_ptr<asio::io_context> io, const asio::ip::tcp::endpoint& endpoint)
      : io_(std::move(io)), acceptor_(*io_) {
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
  }
  asio::ip::tcp::endpoint local() const { return acceptor_.local_endpoint(); }
  void Start(std::function<void(asio::ip::tcp::socket)> onSocket) {
    asio::post(acceptor_.get_executor(), [self = shared_from_this(), onSocket = std::move(onSocket)]() mutable {
      // Stored on the I/O thread, so that the callback is only touched there once accepting has
      // begun.
      self->onSocket_ = std::move(onSocket);
      self->Loop();
    });
  }
  void Close() {
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->AbortOnIoThread(); });
  }
  void AbortOnIoThread() override {
    std::error_code ignored;
    acceptor_.close(ignored);
    // Releases what the callback captured, and a later accept finds nothing to call.
    onSocket_ = nullptr;
  }

 private:
  void Loop() {
    if (!acceptor_.is_open()) return;
    acceptor_.async_accept([self = shared_from_this()](const std::error_code& ec, asio::ip::tcp::socket s) {
      // Closing ends the loop and with it the last handler's hold on the acceptor. Another error
      // costs only that one attempt, and accepting goes on.
      if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
      if (!ec && self->onSocket_) self->onSocket_(std::move(s));
      self->Loop();
    });
  }

  std::shared_ptr<asio::io_context> io_;
  asio::ip::tcp::acceptor acceptor_;
  std::function<void(asio::ip::tcp::socket)> onSocket_;
};

class TcpListener final : public Listener {
 public:
  TcpListener(std::shared_ptr<Acceptor> acceptor, std::weak_ptr<int> alive)
      : acceptor_(std::move(acceptor)), alive_(std::move(alive)) {
    const auto local = acceptor_->local();
    // Read back from the bound socket, so a request for port 0 shows the port the system chose.
    // Keeping a copy lets the getters answer without touching a socket that the I/O thread uses.
    port_ = local.port();
    const std::string host = local.address().to_string();
    address_ = (local.address().is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(port_);
  }
  ~TcpListener() override { Close(); }
  uint16_t port() const override { return port_; }
  std::string address() const override { return address_; }
  // After the network stopped its I/O thread closed the acceptor already.
  void Close() override {
    if (!alive_.expired()) acceptor_->Close();
  }

 private:
  std::shared_ptr<Acceptor> acceptor_;
  std::weak_ptr<int> alive_;
  uint16_t port_ = 0;
  std::string address_;
};

}  // namespace

struct Network::Io {
  // Sockets keep the context alive, so one outliving the network is still destroyed safely.
  std::shared_ptr<asio::io_context> keep = std::make_shared<asio::io_context>(1);
  asio::io_context& io = *keep;
  // Keeps run() from returning while no socket has work pending; the destructor releases it.
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
  std::thread thread;
  std::mutex mutex;
  std::condition_variable stopped;
  bool running = true;
  // Everything with a socket, so that stopping can close it all.
  std::vector<std::weak_ptr<IoResource>> resources;

  Io() {
    thread = std::thread([this] {
      for (;;) {
        // An exception from a handler leaves run(), which may simply be called again afterwards.
        // One failing handler is logged and does not end the I/O of the other sockets.
        try {
          io.run();
          break;
        } catch (const std::exception& e) {
          Debug::LogError(std::string("netfw: I/O thread: ") + e.what());
        }
      }
      std::lock_guard lock(mutex);
      running = false;
      stopped.notify_all();
    });
  }

  // Called from the owning thread and the I/O thread, hence the lock. Expired entries are swept
  // only when the size is a multiple of 64: at 64 entries with 60 expired, 4 stay and the new one
  // makes 5.
  void Track(const std::shared_ptr<IoResource>& r) {
    std::lock_guard lock(mutex);
    // Keep the list near the number of live sockets.
    if (resources.size() >= 64 && resources.size() % 64 == 0)
      resources.erase(std::remove_if(resources.begin(), resources.end(), [](const auto& w) { return w.expired(); }),
                      resources.end());
    resources.push_back(r);
  }

  ~Io() {
    // Close every socket on the I/O thread; the aborted operations then release their handlers
    // and the thread runs out of work. A thread that does not finish in time is stopped.
    asio::post(io, [this] {
      // Strong pointers are gathered first, so the mutex is not held while the resources close.
      std::vector<std::shared_ptr<IoResource>> open;
      {
        std::lock_guard lock(mutex);
        for (auto& w : resources)
          if (auto r = w.lock()) open.push_back(std::move(r));
      }
      for (auto& r : open) r->AbortOnIoThread();
    });
    guard.reset();
    {
      std::unique_lock lock(mutex);
      // The predicate also covers a thread that finished before the wait began. After five seconds
      // stop() makes run() return even with operations pending, so the join below does not wait
      // for them.
      if (!stopped.wait_for(lock, std::chrono::seconds(5), [&] { return !running; })) io.stop();
    }
    if (thread.joinable()) thread.join();
  }
};

// ---- network ----

Network::Network(SyncContext& context, const OpcodeRegistry& registry, NetworkOptions options)
    : context_(context), registry_(registry), options_(options), io_(std::make_unique<Io>()) {}

// The token goes first, so that callbacks already posted do nothing from here on. The sessions are
// moved out of the map because Forget may erase from it while they are being disposed, and they
// end in order of their ids, oldest first. The I/O thread is stopped last, so that work posted to
// it while the sessions end can still run.
Network::~Network() {
  alive_.reset();
  auto sessions = std::move(sessions_);
  sessions_.clear();
  std::vector<std::shared_ptr<Session>> ordered;
  for (auto& [id, s] : sessions) ordered.push_back(s);
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a->Id() < b->Id(); });
  for (auto& s : ordered) s->Dispose(ErrorCode::ERR_NetworkStopped);
  io_.reset();
}

asio::io_context& Network::io() { return io_->io; }
std::shared_ptr<asio::io_context> Network::ioShared() { return io_->keep; }
void Network::Track(const std::shared_ptr<IoResource>& resource) { io_->Track(resource); }

// Ids run from 1 to 2147483647 and then start again at 1; 0 is never handed out.
int32_t Network::NextRpcId() {
  if (nextRpcId_ >= std::numeric_limits<int32_t>::max() || nextRpcId_ < 0) nextRpcId_ = 0;
  return ++nextRpcId_;
}

// Returns before the connection stands; messages sent meanwhile wait in the channel. A failure to
// resolve or connect is not thrown but ends the session later through the context.
std::shared_ptr<Session> Network::Create(const std::string& address) {
  std::string host;
  uint16_t port = 0;
  if (!SplitHostPort(address, host, port)) throw std::invalid_argument("not a host:port address: \"" + address + "\"");
  auto channel = std::make_shared<Channel>(io_->keep, context_, registry_, options_, alive_);
  io_->Track(channel);
  // The session must be bound before Connect, because the I/O thread reads that pointer as soon as
  // it has something to report.
  auto session = Adopt(channel, address);
  channel->Connect(host, port);
  return session;
}

std::shared_ptr<Listener> Network::Listen(const std::string& address,
                                          std::function<void(std::shared_ptr<Session>)> onAccept) {
  std::string host;
  uint16_t port = 0;
  // Port 0 is allowed here and lets the system pick a free one, which the listener then tells.
  if (!SplitHostPort(address, host, port, true))
    throw std::invalid_argument("not a host:port address: \"" + address + "\"");
  asio::ip::tcp::endpoint endpoint;
  std::error_code ec;
  auto ip = asio::ip::make_address(host, ec);
  if (ec) {
    // A name that is not a numeric address is resolved while the caller waits, and only the first
    // result is listened on. A name that does not resolve throws.
    asio::ip::tcp::resolver resolver(io_->io);
    auto results = resolver.resolve(host, std::to_string(port));
    endpoint = results.begin()->endpoint();
  } else {
    endpoint = asio::ip::tcp::endpoint(ip, port);
  }
  auto acceptor = std::make_shared<Acceptor>(io_->keep, endpoint);
  io_->Track(acceptor);
  auto listener = std::make_shared<TcpListener>(acceptor, alive_);
  std::weak_ptr<int> alive = alive_;
  // The I/O thread may accept while the network is being destroyed, after `io_` was cleared: it
  // reaches the I/O half (alive until that thread is joined) through its own pointer.
  Io* io = io_.get();
  auto accepted = [this, io, alive, onAccept = std::move(onAccept)](asio::ip::tcp::socket socket) {
    // I/O thread: the channel is made here, the session on the owning thread.
    if (alive.expired()) return;
    auto channel = std::make_shared<Channel>(io->keep, std::move(socket), context_, registry_, options_, alive);
    io->Track(channel);
    context_.Post([this, alive, channel, onAccept] {
      // The network stopped: its I/O thread already closed the socket and runs no more work, so
      // a close posted to it would only keep the channel alive. Dropping it is enough.
      if (alive.expired()) return;
      // Adopting comes before Start for the same reason as in Create. What the channel reads
      // returns through the context, so onAccept can prepare the session before its first message
      // is handled.
      auto session = Adopt(channel, channel->RemoteAddress());
      channel->Start();
      if (onAccept) onAccept(session);
    });
  };
  acceptor->Start(std::move(accepted));
  return listener;
}

// The map holds the session strongly while the channel gets only a weak pointer, so the two do not
// keep each other alive.
std::shared_ptr<Session> Network::Adopt(std::shared_ptr<Channel> channel, std::string address) {
  std::shared_ptr<Session> session(new Session(*this, ++nextSessionId_, std::move(address), channel));
  channel->Bind(session);
  sessions_.emplace(session->Id(), session);
  return session;
}

// Drops the network's own reference; a session that others still hold lives on but is no longer
// found by id. An unknown id does nothing.
void Network::Forget(uint64_t id) { sessions_.erase(id); }

std::shared_ptr<Session> Network::Get(uint64_t id) const {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second;
}

// A snapshot in order of creation, since ids count up. The caller can dispose sessions while
// walking it without disturbing the map.
std::vector<std::shared_ptr<Session>> Network::Sessions() const {
  std::vector<std::shared_ptr<Session>> out;
  out.reserve(sessions_.size());
  for (auto& [id, s] : sessions_) out.push_back(s);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->Id() < b->Id(); });
  return out;
}

// Exceptions from the hook, the answer matching and the handlers end here as a log line, so one
// bad message does not keep the rest of its batch from being delivered. A hook that throws also
// stops its message from being dispatched.
void Network::Deliver(Session& session, const Session::MessagePtr& message) {
  const auto failed = [&](const char* stage, const char* what) {
    Debug::LogError(std::string("netfw: ") + stage + " of " + message->GetTypeName() + " failed: " + what);
  };
  try {
    if (receiveHook_) receiveHook_(session, message);
    // The hook may have disposed the session, and then nothing further may see the message.
    if (session.IsDisposed()) return;
    // A message taken as the answer to a call does not reach the dispatcher.
    if (session.MatchAnswer(message)) return;
    dispatcher_.Dispatch(session, message);
  } catch (const std::exception& e) {
    failed("handling", e.what());
  } catch (...) {
    failed("handling", "a non-standard exception");
  }
}

}  // namespace rt::net
