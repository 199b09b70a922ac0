#pragma once
// One framed TCP connection of the framework, as the owning context's thread sees it. Every
// member runs on that thread (the game thread in the client).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/netfw/error_code.h"
#include "runtime/netfw/task.h"

namespace google::protobuf {
class Descriptor;
class Message;
}  // namespace google::protobuf

namespace rt::net {

class Channel;
class Network;
class Session;

// Something attached to a session that lives and dies with it.
class SessionComponent {
 public:
  virtual ~SessionComponent() = default;
  // Runs once when the session is disposed, before the component is destroyed.
  virtual void OnDestroy() {}
  Session* session() const { return session_; }

 private:
  friend class Session;
  Session* session_ = nullptr;
};

// Runs an action when its session is disposed.
class SessionDisposeHook final : public SessionComponent {
 public:
  explicit SessionDisposeHook(std::function<void()> action) : action_(std::move(action)) {}
  void OnDestroy() override {
    if (auto a = std::move(action_)) a();
  }

 private:
  std::function<void()> action_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  using MessagePtr = std::shared_ptr<google::protobuf::Message>;

  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  uint64_t Id() const { return id_; }
  // "host:port" it was created for, or the remote end of an accepted connection.
  const std::string& Address() const { return address_; }
  bool IsDisposed() const { return disposed_; }
  // Why it was disposed (ErrorCode), 0 while open.
  int Error() const { return error_; }

  // One-way send; the opcode comes from the registry. Dropped without a trace once disposed.
  // Throws std::invalid_argument for an unregistered type and std::length_error for a message the
  // packet cannot hold.
  void Send(const google::protobuf::Message& message);
  void Send(uint16_t opcode, const google::protobuf::Message& message);

  // Sends a copy of `request` with a fresh RPC id in its own RPC id field, and completes with the
  // answer that carries that id. Fails with RpcException when the answer's error is not 0 and at
  // most 200000, and when the session is disposed before the answer comes (or already was).
  // Throws std::invalid_argument for a type without an RPC id field.
  Task<MessagePtr> Call(const google::protobuf::Message& request);
  // The same, completing with the answer as T; an answer of another type fails the call.
  template <class T>
  Task<std::shared_ptr<T>> CallAs(const google::protobuf::Message& request);
  // The same for calls made often (heartbeats): `done` runs on this thread with the answer, or with
  // null when the call failed (the failure is logged). No task, and once warm no allocation here.
  using AnswerCallback = std::function<void(const google::protobuf::Message* answer)>;
  void Call(const google::protobuf::Message& request, AnswerCallback done);

  // Sends `answer` with the RPC id of `request` (the serving side of a call).
  void Reply(const google::protobuf::Message& request, google::protobuf::Message& answer);

  // Closes the session: components' destroy hooks run (last added first), pending calls fail,
  // queued packets are still written, then the connection closes. Safe to call again.
  void Dispose() { Dispose(ErrorCode::ERR_SessionDisposed); }
  void Dispose(int error);

  template <class T, class... A>
  T& AddComponent(A&&... args);
  template <class T>
  T* GetComponent() const;
  size_t pendingCalls() const { return pending_.size(); }
  Network* network() const { return network_; }

 private:
  friend class Network;
  friend class Channel;
  Session(Network& network, uint64_t id, std::string address, std::shared_ptr<Channel> channel);
  // A received message, on the owning thread.
  void Deliver(const MessagePtr& message);
  static std::string TypeName(const google::protobuf::Message& m);
  // Completes the call an answer belongs to; false for anything else.
  bool MatchAnswer(const MessagePtr& message);
  void AttachComponent(std::unique_ptr<SessionComponent> component);

  struct PendingCall {
    int32_t id = 0;
    // One of the two: the task's source, or the callback.
    std::optional<TaskSource<MessagePtr>> source;
    AnswerCallback done;
    const google::protobuf::Descriptor* request = nullptr;
  };
  // Sends a copy of `request` with a fresh RPC id (the copy is kept per type and reused) and keeps
  // `call` under that id.
  void SendCall(const google::protobuf::Message& request, PendingCall call);
  // Fails a call: its task gets the RpcException, its callback null.
  void Fail(PendingCall& call, int error);

  Network* network_;
  uint64_t id_;
  std::string address_;
  std::shared_ptr<Channel> channel_;
  bool disposed_ = false;
  int error_ = 0;
  // Few at a time: a list, which keeps its room between calls.
  std::vector<PendingCall> pending_;
  std::vector<std::unique_ptr<google::protobuf::Message>> copies_;
  std::vector<std::unique_ptr<SessionComponent>> components_;
};

template <class T>
Task<std::shared_ptr<T>> Session::CallAs(const google::protobuf::Message& request) {
  // `request` is gone once this waits: take what the error text needs first.
  std::string requestType = TypeName(request);
  Task<MessagePtr> call = Call(request);
  MessagePtr answer = co_await std::move(call);
  auto typed = std::dynamic_pointer_cast<T>(answer);
  if (!typed) throw std::runtime_error("answer to " + requestType + " is not " + T::default_instance().GetTypeName());
  co_return typed;
}

template <class T, class... A>
T& Session::AddComponent(A&&... args) {
  static_assert(std::is_base_of_v<SessionComponent, T>);
  auto c = std::make_unique<T>(std::forward<A>(args)...);
  T& ref = *c;
  AttachComponent(std::move(c));
  return ref;
}

template <class T>
T* Session::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

}  // namespace rt::net
