#pragma once
// How the bridge's handlers of data-service requests work, written once: the request text is
// read strictly, the request message is marked for the data service and called on the gate, and
// the answer message becomes the scripts' JSON; anything that fails on the way (a bad request, no
// gate, a failed call, an answer of another kind) gives the handler's failure answer. The
// callback runs once either way; an exception it throws is logged and goes no further.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <google/protobuf/message.h>

#include "account/bridge/client_actor_target.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_respone.h"
#include "rpc.pb.h"
#include <nlohmann/json.hpp>

namespace data_request {

using Json = nlohmann::ordered_json;

// The request text as JSON, and as a JSON object; throw std::invalid_argument.
Json Parse(const std::string& text);
Json Object(const std::string& text);
// Strict readers of a key; each throws std::invalid_argument naming the key when it is missing or
// of another kind. Int: a JSON integer within int32 (1.5, "5" and 2147483648 are not).
int32_t Int(const Json& j, const char* key);
// A value that must be such an integer; `what` names it in the error.
int32_t IntValue(const Json& v, const char* what);
std::string Text(const Json& j, const char* key);
bool Bool(const Json& j, const char* key);
// A decimal int64 text: an optional minus and digits, within int64.
int64_t DecimalInt64(const std::string& text, const char* what);

// A JSON array of the integers of a repeated field, in order.
inline Json IntArray(const google::protobuf::RepeatedField<int32_t>& values) {
  Json a = Json::array();
  for (int32_t v : values) a.push_back(v);
  return a;
}

// Compact JSON with invalid UTF-8 of server texts replaced by U+FFFD.
std::string Write(const Json& j);

// UTF-16 code units of a valid UTF-8 text, and its first `units` of them (one fewer where the cut
// would split a surrogate pair).
size_t Units(const std::string& text);
std::string FirstUnits(const std::string& text, size_t units);

// A handler's failure answer: `ok`, and the text ("" keeps the new record's empty text); the
// exception's message goes to the error log when `logReason`.
struct Failure {
  bool ok = true;
  const char* json = "3";
  bool logReason = false;
};

// The record set to `failure` (time-out false).
void SetFailure(RpcRespone& resp, const Failure& failure, const std::exception& why);
// The record set to the answer text (ok true, time-out false; a null answer is the empty text);
// logged as an error line when `logAnswer`.
void SetAnswer(RpcRespone& resp, const Json& answer, bool logAnswer);
// Calls `cb` with `resp`; an exception of the callback is logged there and ends nothing else.
void Answer(const ETGateBridge::RequestCallback& cb, const std::shared_ptr<RpcRespone>& resp);

struct Handling {
  Failure failure;
  bool logAnswer = false;
  // False: the request text is not read (the builder gets an empty object).
  bool readsRequest = true;
};

// The pattern: `build(request object)` gives the request message (it may throw); the message is
// marked for the data service and called on the gate; `answer(ack)` gives the answer object (it
// may throw, e.g. for a record the answer lacks).
template <class Ack, class Build, class Write>
void CallData(const std::string& text, ETGateBridge::RequestCallback cb, Handling how, Build build, Write answer) {
  auto resp = ETGateBridge::NewAnswer();
  try {
    auto request = build(how.readsRequest ? Object(text) : Json::object());
    ClientActorTargetHelper::SetActorTarget(request, ClientActorTarget::Data);
    ETGateBridge::CallToGate(
        request, [resp, cb = std::move(cb), how, answer = std::move(answer)](const google::protobuf::Message* got) {
          try {
            const auto* ack = dynamic_cast<const Ack*>(got);
            if (!ack)
              throw std::runtime_error(got ? "an answer of another kind" : "the call failed or there is no gate");
            SetAnswer(*resp, answer(*ack), how.logAnswer);
          } catch (const std::exception& e) {
            SetFailure(*resp, how.failure, e);
          }
          Answer(cb, resp);
        });
  } catch (const std::exception& e) {
    SetFailure(*resp, how.failure, e);
    Answer(cb, resp);
  }
}

}  // namespace data_request
