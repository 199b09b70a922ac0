/*
 * Receives JSON messages and hands their payload to callbacks registered under a name.
 * ThirdListener parses the message, turns its "what" value into plain text and calls the list
 * stored under "callbackName". That registry is static, so other classes can register before a
 * component exists, while Awake adds two permission handlers that pass their text on to Lua global
 * functions. OnDestroy takes these two out again, since they hold a pointer to the component.
 */
#include "platform/sdk/pt_third_noticer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_mgr.h"

RT_TYPE(PT_ThirdNoticer, rt::ScriptBehaviour) {
  t.Method("ThirdListener", &PT_ThirdNoticer::ThirdListener);
  t.Method("AndroidRequestPermissionResult", &PT_ThirdNoticer::AndroidRequestPermissionResult);
  t.Method("AndroidRequestPermissionCallback", &PT_ThirdNoticer::AndroidRequestPermissionCallback);
}

struct PT_ThirdNoticerStatics {
  static void Reset() {
    PT_ThirdNoticer::_instance = nullptr;
    PT_ThirdNoticer::s_ThirdDataCache.clear();
  }
};
RT_STATIC_RESET(PT_ThirdNoticer, { PT_ThirdNoticerStatics::Reset(); });

namespace {

using Json = nlohmann::ordered_json;

// Declared ahead because ObjectText and Plain call each other for nested values.
std::string Plain(const Json& v);

std::string ObjectText(const Json& o) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : o.items()) {
    if (!first) out += ',';
    first = false;
    // Keys are quoted but text values are not, and null leaves nothing: {"a":"b","n":null} becomes
    // {"a":b,"n":}.
    out += '"' + key + "\":" + Plain(value);
  }
  return out + "}";
}

// The plain text form of a value: texts without quotes, numbers in their shortest form, True and
// False, nothing for null; nested objects and arrays in the same form.
std::string Plain(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return {};
    case Json::value_t::string:
      return v.get<std::string>();
    case Json::value_t::boolean:
      return v.get<bool>() ? "True" : "False";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return fmt::format("{}", v.get<double>());
    case Json::value_t::object:
      return ObjectText(v);
    case Json::value_t::array: {
      std::string out = "[";
      for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + Plain(v[i]);
      return out + "]";
    }
    default:
      return {};
  }
}

}  // namespace

void PT_ThirdNoticer::Awake() {
  _instance = this;
  gameObject()->SetName("PT_ThirdNoticer");
  // Both callbacks are kept in members because OnDestroy must pass the same values to take them
  // out.
  result_ = MakePCallback<const std::string&>([this](const std::string& s) { AndroidRequestPermissionResult(s); });
  callback_ = MakePCallback<const std::string&>([this](const std::string& s) { AndroidRequestPermissionCallback(s); });
  RegisterMessageCallback("android_request_permission_result", result_);
  // The three l's in this name are part of the key: OnDestroy and Test repeat it, and a message
  // must carry the same spelling.
  RegisterMessageCallback("android_permission_request_calllback", callback_);
}

void PT_ThirdNoticer::OnDestroy() {
  // The registry outlives the component, but not its handlers bound to this object.
  UnRegisterMessageCallback("android_request_permission_result", result_);
  UnRegisterMessageCallback("android_permission_request_calllback", callback_);
  // A later component may have taken over the instance in its own Awake, and then its reference
  // must stay.
  if (_instance.get() == this) _instance = nullptr;
}

void PT_ThirdNoticer::RegisterMessageCallback(const std::string& callbackName, const Callback& cb) {
  if (!cb) return;
  // Duplicates are kept: a callback added twice runs twice per message, in order of registration.
  s_ThirdDataCache[callbackName].push_back(cb);
}

void PT_ThirdNoticer::UnRegisterMessageCallback(const std::string& callbackName, const Callback& cb) {
  auto it = s_ThirdDataCache.find(callbackName);
  if (it == s_ThirdDataCache.end()) return;
  auto& list = it->second;
  // Removes one entry at most, so a callback added twice needs two calls.
  if (auto at = std::find(list.begin(), list.end(), cb); at != list.end()) list.erase(at);
}

void PT_ThirdNoticer::RemoveAllMessageCallback() { s_ThirdDataCache.clear(); }

size_t PT_ThirdNoticer::CallbackCount(const std::string& callbackName) {
  auto it = s_ThirdDataCache.find(callbackName);
  return it == s_ThirdDataCache.end() ? 0 : it->second.size();
}

std::string PT_ThirdNoticer::PayloadText(const std::string& whatJson) {
  // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
  const Json v = Json::parse(whatJson, nullptr, false);
  return v.is_discarded() ? std::string() : Plain(v);
}

void PT_ThirdNoticer::ThirdListener(const std::string& content) {
  rt::Debug::Log(fmt::format("{} receive : {}", "PT_ThirdNoticer", content));
  const Json j = Json::parse(content, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    rt::Debug::LogError("ThirdListener parse error, content : " + content);
    return;
  }
  const auto what = j.find("what");
  // A null "what" is refused like a missing one, while false, 0 and an empty text are delivered.
  if (what == j.end() || what->is_null()) {
    rt::Debug::LogError("ThirdListener Can't found what.");
    return;
  }
  const std::string payload = Plain(*what);
  const auto name = j.find("callbackName");
  // A message without a text name, or with a name nobody registered, ends here without an error
  // line.
  if (name == j.end() || !name->is_string()) return;
  auto it = s_ThirdDataCache.find(name->get<std::string>());
  if (it == s_ThirdDataCache.end()) return;
  // A snapshot: a callback may register or remove callbacks while this message goes round.
  const std::vector<Callback> snapshot = it->second;
  try {
    for (const Callback& cb : snapshot) (*cb)(payload);
  } catch (const std::exception& e) {
    // The failing callback ends this message's delivery.
    rt::Debug::LogException(e);
  }
}

// Sends a sample message down the whole path: its "what" object becomes text, reaches the handler
// registered in Awake and goes on to Lua. Without a live component nothing happens.
void PT_ThirdNoticer::Test() {
  if (PT_ThirdNoticer* live = _instance.get())
    live->ThirdListener(
        R"({"callbackName":"android_permission_request_calllback", "what":{"requestCode":99, "ret":0}})");
}

void PT_ThirdNoticer::AndroidRequestPermissionResult(const std::string& result) {
  rt::Debug::Log("AndroidRequestPermissionResult " + result);
  // Without a Lua manager the result is logged and then dropped; the handler below does the same.
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalFunction("SDK_PERMISSION_RESULT", {rt::Variant(result)});
}

void PT_ThirdNoticer::AndroidRequestPermissionCallback(const std::string& info) {
  rt::Debug::Log("AndroidRequestPermissionCallback" + info);
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalFunction("SDK_PERMISSION_CALLBACK", {rt::Variant(info)});
}
