/*
 * Runs one connection's messaging: sending, calls that wait for an answer, attached components and
 * the final teardown. A call goes through SendCall, which gives it an RPC id and lists it in
 * pending_ before sending. MatchAnswer later takes it off that list and completes it, or Dispose
 * fails whatever is still waiting. Once disposed, sends are dropped and new calls fail at once
 * with the stored error.
 */
#include "runtime/netfw/session.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "runtime/engine/log.h"
#include "runtime/netfw/channel.h"
#include "runtime/netfw/network.h"
#include "runtime/netfw/opcode_registry.h"
#include "runtime/netfw/rpc_fields.h"

namespace rt::net {

Session::Session(Network& network, uint64_t id, std::string address, std::shared_ptr<Channel> channel)
    : network_(&network), id_(id), address_(std::move(address)), channel_(std::move(channel)) {}

Session::~Session() {
  if (channel_) channel_->Close();
}

void Session::Send(const google::protobuf::Message& message) {
  // This test has to come first, because Dispose ends by setting network_ to null.
  if (disposed_) return;
  const uint16_t opcode = network_->registry().OpcodeOf(message.GetDescriptor());
  if (opcode == 0) throw std::invalid_argument("no opcode for " + message.GetTypeName());
  Send(opcode, message);
}

void Session::Send(uint16_t opcode, const google::protobuf::Message& message) {
  if (disposed_ || !channel_) return;
  if (!channel_->Queue(opcode, message)) {
    Debug::LogWarning("netfw: session " + std::to_string(id_) + " (" + address_ + "): the peer does not read; closing");
    Dispose(ErrorCode::ERR_SendBufferFull);
  }
}

// A request type without an RPC id field throws right here, even on a disposed session, whereas a
// closed session is reported through the returned task. The task is taken from the source before
// the source moves into the pending call.
Task<Session::MessagePtr> Session::Call(const google::protobuf::Message& request) {
  if (!RpcFieldsOf(request.GetDescriptor()).rpcId)
    throw std::invalid_argument(request.GetTypeName() + " has no RPC id field");
  TaskSource<MessagePtr> source;
  Task<MessagePtr> task = source.GetTask();
  PendingCall call;
  call.source.emplace(std::move(source));
  call.request = request.GetDescriptor();
  if (disposed_) {
    Fail(call, error_);
    return task;
  }
  SendCall(request, std::move(call));
  return task;
}

void Session::Call(const google::protobuf::Message& request, AnswerCallback done) {
  if (!RpcFieldsOf(request.GetDescriptor()).rpcId)
    throw std::invalid_argument(request.GetTypeName() + " has no RPC id field");
  PendingCall call;
  call.done = std::move(done);
  call.request = request.GetDescriptor();
  if (disposed_) {
    Fail(call, error_);
    return;
  }
  SendCall(request, std::move(call));
}

// Stamps the id on a copy, so the caller's request stays untouched. One copy per message type is
// kept in copies_ and reused by later calls of that type.
void Session::SendCall(const google::protobuf::Message& request, PendingCall call) {
  google::protobuf::Message* copy = nullptr;
  for (auto& c : copies_)
    if (c->GetDescriptor() == request.GetDescriptor()) copy = c.get();
  if (!copy) copy = copies_.emplace_back(request.New()).get();
  // Clear and merge: a copy without the generic copy's checks, which allocate.
  copy->Clear();
  copy->MergeFrom(request);
  call.id = network_->NextRpcId();
  SetRpcId(*copy, call.id);
  const int32_t id = call.id;
  // The call must be listed before Send, which may dispose the session when the send queue is
  // full; Dispose then fails this call along with the others.
  pending_.push_back(std::move(call));
  try {
    Send(*copy);
  } catch (...) {
    // Searched by id and not assumed to be last; the caller gets the exception, so the call must
    // not stay behind waiting.
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
      if (it->id == id) {
        pending_.erase(it);
        break;
      }
    throw;
  }
}

// Ends a call in whichever form it was made: a task receives the exception, while a callback
// receives null and the reason goes only to the log.
void Session::Fail(PendingCall& call, int error) {
  RpcException failure(error, call.request->full_name());
  if (call.source) {
    call.source->SetException(std::make_exception_ptr(failure));
  } else if (call.done) {
    Debug::Log("netfw: session " + std::to_string(id_) + " (" + address_ + "): " + failure.what());
    call.done(nullptr);
  }
}

std::string Session::TypeName(const google::protobuf::Message& m) { return m.GetTypeName(); }

void Session::Reply(const google::protobuf::Message& request, google::protobuf::Message& answer) {
  SetRpcId(answer, GetRpcId(request));
  Send(answer);
}

// Answers may arrive in any order, since they are matched by id. With calls 4, 5 and 6 waiting, an
// answer carrying 5 completes the second, and 4 and 6 stay listed. False means that the message is
// not an answer or that no call waits for its id.
bool Session::MatchAnswer(const MessagePtr& message) {
  const RpcFields& fields = RpcFieldsOf(message->GetDescriptor());
  if (!fields.IsAnswer()) return false;
  const int32_t id = GetRpcId(*message);
  auto it = pending_.begin();
  while (it != pending_.end() && it->id != id) ++it;
  if (it == pending_.end()) return false;
  // Taken off the list before it is completed, because the callback may start another call or
  // dispose the session, and both change pending_.
  PendingCall call = std::move(*it);
  pending_.erase(it);
  const int32_t error = GetRpcError(*message);
  // An error code that IsRpcFailure does not count as a failure still completes the call normally,
  // so the caller has to look at the answer's error field itself.
  if (ErrorCode::IsRpcFailure(error))
    Fail(call, error);
  else if (call.source)
    call.source->SetResult(message);
  else if (call.done)
    call.done(message.get());
  return true;
}

void Session::Deliver(const MessagePtr& message) {
  if (disposed_ || !network_) return;
  network_->Deliver(*this, message);
}

void Session::AttachComponent(std::unique_ptr<SessionComponent> component) {
  // Set before the disposed test, so that OnDestroy finds its session in both cases.
  component->session_ = this;
  if (!disposed_) {
    components_.push_back(std::move(component));
    return;
  }
  // A session that is already gone ends its new component at once.
  component->OnDestroy();
}

// The flag and the error are set first, so a nested Dispose returns at once and calls made from
// hooks or callbacks fail with this error. The first error given is the one that stays.
void Session::Dispose(int error) {
  if (disposed_) return;
  disposed_ = true;
  error_ = error;
  // Holds the session alive to the end of this function, as Forget may release the network's
  // reference to it.
  auto self = shared_from_this();
  if (channel_) {
    channel_->Close();
    channel_.reset();
  }
  if (network_) network_->Forget(id_);
  // Components end in reverse order of attachment, each taken off the list before its hook runs. A
  // hook that throws a std::exception is logged and does not stop the others.
  while (!components_.empty()) {
    std::unique_ptr<SessionComponent> c = std::move(components_.back());
    components_.pop_back();
    try {
      c->OnDestroy();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("netfw: a session component's destroy hook failed: ") + e.what());
    }
  }
  // Moved to a local list so that callbacks run by Fail cannot disturb the loop.
  auto pending = std::move(pending_);
  pending_.clear();
  for (PendingCall& call : pending) Fail(call, error_);
  network_ = nullptr;
}

}  // namespace rt::net
