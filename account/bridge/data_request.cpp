/*
 * Reads request texts strictly and writes the answer records for the bridge's handlers. The
 * readers report a bad value by throwing std::invalid_argument with a message that names it, and
 * CallData turns that into a failure answer. SetFailure and SetAnswer each fill a record
 * completely, after which Answer hands it to the callback.
 */
#include "account/bridge/data_request.h"

#include <charconv>
#include <climits>

#include <utf8.h>

#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"

namespace data_request {

namespace {

const Json& Member(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) throw std::invalid_argument(std::string("\"") + key + "\" is missing");
  return *it;
}

[[noreturn]] void Wrong(const char* key, const char* kind) {
  throw std::invalid_argument(std::string("\"") + key + "\" is not " + kind);
}

}  // namespace

Json Parse(const std::string& text) {
  Json j;
  std::string why;
  if (!rt::ParseJson(text, j, why)) throw std::invalid_argument("the request is not JSON: " + why);
  return j;
}

Json Object(const std::string& text) {
  Json j = Parse(text);
  if (!j.is_object()) throw std::invalid_argument("the request is not a JSON object");
  return j;
}

int32_t IntValue(const Json& v, const char* what) {
  auto wrong = [what](const char* kind) { throw std::invalid_argument(std::string(what) + " is not " + kind); };
  // Unsigned values are tested first because is_number_integer is true for them as well, and
  // reading a large one as int64 would wrap: 18446744073709551615 would become -1 and pass as an
  // int32.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > uint64_t(INT32_MAX)) wrong("an int32");
    return int32_t(v.get<uint64_t>());
  }
  if (!v.is_number_integer()) wrong("an integer");
  const int64_t n = v.get<int64_t>();
  if (n < INT32_MIN || n > INT32_MAX) wrong("an int32");
  return int32_t(n);
}

int32_t Int(const Json& j, const char* key) {
  return IntValue(Member(j, key), (std::string("\"") + key + "\"").c_str());
}

std::string Text(const Json& j, const char* key) {
  const Json& v = Member(j, key);
  if (!v.is_string()) Wrong(key, "a text");
  return v.get<std::string>();
}

bool Bool(const Json& j, const char* key) {
  const Json& v = Member(j, key);
  if (!v.is_boolean()) Wrong(key, "a boolean");
  return v.get<bool>();
}

int64_t DecimalInt64(const std::string& text, const char* what) {
  int64_t n = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a minus but no plus and no spaces: exactly the form wanted.
  auto [p, ec] = std::from_chars(text.data(), end, n);
  // from_chars stops at the first character that does not fit, so the end pointer must be checked
  // too: "12a" parses 12 but leaves p before the end and is refused.
  if (text.empty() || ec != std::errc() || p != end)
    throw std::invalid_argument(std::string("\"") + what + "\" is not a decimal int64");
  return n;
}

// With its default handler dump throws on invalid UTF-8, so one bad byte in a server text would
// cost the whole answer.
std::string Write(const Json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

size_t Units(const std::string& text) { return utf8::utf8to16(text).size(); }

std::string FirstUnits(const std::string& text, size_t units) {
  std::u16string wide = utf8::utf8to16(text);
  if (wide.size() <= units) return text;
  // A cut behind a lead surrogate would leave half a pair, which utf16to8 refuses. For "a😀", three
  // units long, a limit of 2 ends on the lead surrogate and drops to 1, giving "a".
  if (units > 0 && utf8::internal::is_lead_surrogate(wide[units - 1])) --units;
  wide.resize(units);
  return utf8::utf16to8(wide);
}

void SetFailure(RpcRespone& resp, const Failure& failure, const std::exception& why) {
  resp.ok = failure.ok;
  resp.timeout = false;
  resp.protocol->set_json(failure.json);
  if (failure.logReason) rt::Debug::LogError(why.what());
}

void SetAnswer(RpcRespone& resp, const Json& answer, bool logAnswer) {
  // A null value would be written as the word null, so it is turned into the empty text first.
  std::string text = answer.is_null() ? std::string() : Write(answer);
  if (logAnswer) rt::Debug::LogError(text);
  resp.ok = true;
  resp.timeout = false;
  resp.protocol->set_json(std::move(text));
}

// Without a gate CallToGate runs its done function at once, inside CallData's try block. An
// exception let out of here would then be taken for a failed request, and the record already
// handed over would be set a second time.
void Answer(const ETGateBridge::RequestCallback& cb, const std::shared_ptr<RpcRespone>& resp) {
  if (!cb) return;
  try {
    cb(resp);
  } catch (const std::exception& e) {
    // As a failed task: written to the error log, nothing else.
    rt::Debug::LogException(e);
  }
}

}  // namespace data_request
