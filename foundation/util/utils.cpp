/*
 * Static helpers for game code and scripts: server time, time and count formatting, text fitting,
 * daily play counters, angles, message bytes and file names. The time functions share
 * ServerTimeDelta, which SetCurrentServerTime must set before server times mean anything. The play
 * counters live in the player preferences under a common key prefix, and InitGameModeNumOfTimes
 * clears them when the day changes. Clipboard and address parsing go through replaceable hooks.
 * The registration at the end decides which of the functions scripts can call by name.
 */
#include "foundation/util/utils.h"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "foundation/core/script_host.h"
#include "foundation/util/creatable.h"
#include "rpc.pb.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/lua/lua_state.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/font.h"
#include "runtime/render/text_mesh.h"
#include "runtime/ui/canvas.h"

#include <utf8.h>

namespace {
constexpr double kRadToDeg = 57.29577951308232;

RT_STATIC_RESET(Utils, {
  Utils::ServerTime = 0;
  Utils::ServerTimeDelta = 0;
  Utils::GameModeNumOfTimeSaveStr = "GMNOTS";
});

// Pads to at least two digits and cuts nothing: 7 gives "07" and 125 stays "125".
std::string Two(int v) { return v < 10 ? fmt::format("0{}", v) : fmt::format("{}", v); }
}  // namespace

void Utils::SetCurrentServerTime(int32_t time) {
  ServerTime = time;
  // The delta is local time minus server time. With a local 1000 and a server 940 it is 60, so at
  // local 1010 GetServerTimestampSeconds returns 950. The unsigned arithmetic makes the
  // subtraction wrap instead of overflowing a signed value.
  ServerTimeDelta = int32_t(uint32_t(GetTimestampSeconds()) - uint32_t(time));
}

int32_t Utils::GetServerTimestampSeconds() {
  return int32_t(uint32_t(GetTimestampSeconds()) - uint32_t(ServerTimeDelta));
}

bool Utils::IsServerTimeValid() {
  return int32_t(uint32_t(GetTimestampSeconds()) - uint32_t(ServerTime)) == ServerTimeDelta;
}

int64_t Utils::GetTimestampSeconds() { return rt::Time::clock().UtcMicros() / 1'000'000; }
int32_t Utils::GetTimestampSecondsInt() { return int32_t(GetTimestampSeconds()); }
int64_t Utils::GetTimestampMiliseconds() { return rt::Time::clock().UtcMicros() / 1000; }
// Keeps the fraction that the integer version drops: 1,234,567 microseconds give 1234.567 here and
// 1234 there.
double Utils::GetTimestampMilisecondsD() { return double(rt::Time::clock().UtcMicros()) / 1000.0; }

// The result is negative once the moment has passed, and part seconds are cut off.
int64_t Utils::GetLocalLeftTimeSeconds(const rt::DateTime& when) {
  return int64_t((when - rt::DateTime::Now()).TotalSeconds());
}

// The delta is subtracted because it is positive when the device clock runs ahead. Each getter
// below reads the clock anew, so two calls in a row can fall on different sides of midnight; take
// one DateTime when the fields must belong together.
rt::DateTime Utils::GetServerTimeLocalDateTime() { return rt::DateTime::Now().AddSeconds(-double(ServerTimeDelta)); }
int32_t Utils::GetServerTimeLocalDayOfWeek() { return int32_t(GetServerTimeLocalDateTime().DayOfWeek()); }
int32_t Utils::GetServerTimeLocalDay() { return GetServerTimeLocalDateTime().Day(); }
int32_t Utils::GetServerTimeLocalDayOfYear() { return GetServerTimeLocalDateTime().DayOfYear(); }
int32_t Utils::GetServerTimeLocalYear() { return GetServerTimeLocalDateTime().Year(); }
int32_t Utils::GetServerTimeLocalMonth() { return GetServerTimeLocalDateTime().Month(); }
int32_t Utils::GetServerTimeLocalHour() { return GetServerTimeLocalDateTime().Hour(); }
int32_t Utils::GetServerTimeLocalSecond() { return GetServerTimeLocalDateTime().Second(); }

std::string Utils::GetTimeFormat00_00_00(float time, const std::string& split) {
  // Minutes, seconds and hundredths, without hours: 75.5 with ":" gives "01:15:50", and an hour
  // shows as 60 minutes.
  int m = int(time / 60);
  int s = int(time - float(m) * 60);
  int c = int((time - std::trunc(time)) * 100);
  return Two(m) + split + Two(s) + split + Two(c);
}

std::string Utils::GetTimeFormat00_00(int second, const std::string& split) {
  int m = second / 60, s = second % 60;
  // Below 600 seconds the minutes have one digit and need the extra zero: 65 gives "01:05" and 600
  // gives "10:00".
  return (second < 600 ? "0" : "") + std::to_string(m) + split + Two(s);
}

std::string Utils::GetMapInfoLikeShowString(int64_t like) {
  if (like < 1000) return std::to_string(like);
  // Thousands are cut, not rounded, so 1999 gives "1k". The plus starts at 999999, which gives
  // "999k+", and larger values keep counting in thousands.
  return std::to_string(like / 1000) + (like < 999999 ? "k" : "k+");
}

// Adds up character advances until the next one would pass the width, then cuts before it. The
// width limits the kept characters only; the three dots come on top. If the first character is
// already too wide, the result is just "...".
std::string Utils::GetTextWithMaxWidth(rt::Font* font, int fontSize, rt::FontStyle fontStyle, const std::string& str,
                                       float width) {
  if (str.empty()) return "";
  if (!font) return str;
  try {
    font->RequestCharactersInTexture(str, fontSize, fontStyle);
    float sum = 0;
    auto it = str.begin();
    while (it != str.end()) {
      auto start = it;
      // Decodes a whole code point and moves past it, so start marks a character border and the
      // cut cannot split a multi-byte character. Invalid UTF-8 throws and ends in the handler
      // below.
      char32_t ch = utf8::next(it, str.end());
      sum += float(rt::TextMetrics::Advance(font, fontSize, fontStyle, ch));
      if (sum > width) return std::string(str.begin(), start) + "...";
    }
    return str;
  } catch (...) {
    // Broken text or a failing font: the text stays as it is.
    return str;
  }
}

std::string Utils::ProcessTextStrByMaxWidth(rt::Text* text, const std::string& str, float width) {
  if (str.empty()) return "";
  if (!text) return str;
  return GetTextWithMaxWidth(text->font(), text->fontSize(), text->fontStyle(), str, width);
}

std::string Utils::ProcessTextMeshStrByMaxWidth(rt::TextMesh* text, const std::string& str, float width) {
  if (str.empty()) return "";
  if (!text) return str;
  // A size of 0 on the mesh falls back to the size of its font. Without a font the size does not
  // matter, since the text is then returned unchanged.
  int size = text->fontSize() > 0 ? text->fontSize() : (text->font() ? text->font()->fontSize() : 0);
  return GetTextWithMaxWidth(text->font(), size, text->fontStyle(), str, width);
}

// Compares the stored day with the current local day and clears the counters when they differ. A
// missing or unreadable date counts as a new day.
void Utils::InitGameModeNumOfTimes() {
  const std::string key = GameModeNumOfTimeSaveStr + "Today";
  std::string stored = rt::PlayerPrefs::GetString(key, "");
  rt::DateTime now = rt::DateTime::Now(), last;
  if (!stored.empty() && rt::DateTime::TryParse(stored, last) && last.Year() == now.Year() &&
      last.Month() == now.Month() && last.Day() == now.Day())
    return;
  rt::PlayerPrefs::SetString(key, now.ToString());
  // Only the counters 1 to 5 start over; one stored under another number keeps its value across
  // days.
  for (int i = 1; i <= 5; ++i) rt::PlayerPrefs::SetInt(GameModeNumOfTimeSaveStr + std::to_string(i), 0);
}

// Does not look at the date, so InitGameModeNumOfTimes has to run first for the count to belong to
// today. A counter not stored yet starts at 0.
void Utils::AddGameModeNumOfTime(int key, int times) {
  std::string k = GameModeNumOfTimeSaveStr + std::to_string(key);
  rt::PlayerPrefs::SetInt(k, rt::PlayerPrefs::GetInt(k, 0) + times);
}

int32_t Utils::GetGameModeNumOfTime(int key) {
  return rt::PlayerPrefs::GetInt(GameModeNumOfTimeSaveStr + std::to_string(key), 0);
}

int64_t Utils::GetDirectorySize(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are brought to canonical form first, so that ".." parts and links are resolved
  // before they are compared.
  fs::path root = fs::weakly_canonical(rt::Application::persistentDataPath(), ec);
  fs::path target = fs::weakly_canonical(dir, ec);
  if (ec) return 0;
  // Stay inside the persistent data folder.
  auto rel = target.lexically_relative(root);
  // With a root of /data, /data/save becomes "save" and passes, while /other becomes "../other"
  // and gives 0. The root itself becomes "." and is allowed.
  if (rel.empty() || *rel.begin() == "..") return 0;
  if (!fs::is_directory(target, ec)) return 0;
  int64_t total = 0;
  // Counts the files directly in the folder and does not descend into subfolders. A folder that
  // cannot be opened gives an empty loop and a size of 0.
  for (const auto& entry : fs::directory_iterator(target, ec)) {
    if (entry.is_regular_file(ec)) total += int64_t(entry.file_size(ec));
  }
  return total;
}

float Utils::GetAngle(const rt::Vector3& from, const rt::Vector3& to) {
  // Measures on the ground plane, with x as the horizontal and z as the vertical axis; GetAngleZY
  // uses z and y instead.
  return GetDegree({from.x, from.z}, {to.x, to.z});
}
float Utils::GetAngleZY(const rt::Vector3& from, const rt::Vector3& to) {
  return GetDegree({from.z, from.y}, {to.z, to.y});
}

float Utils::GetDegree(const rt::Vector2& from, const rt::Vector2& to) {
  float dx = to.x - from.x, dy = to.y - from.y;
  if (dx == 0 || dy == 0) return 0;
  float a = float(std::atan(dy / dx) * kRadToDeg);
  if (std::isnan(a)) return 0;
  // The arctangent covers only -90 to 90 degrees, so the signs choose the quadrant. A step of (1,
  // 1) gives 45, (-1, 1) gives -45 + 180 = 135, (-1, -1) gives 45 + 180 = 225 and (1, -1) gives
  // -45 + 360 = 315.
  if (dx >= 0 && dy >= 0) return a;
  if (dx >= 0 && dy <= 0) return a + 360;
  return a + 180;
}

// Changes all descendants but not the object of tf itself; a caller who wants that one moved too
// must set its layer separately.
void Utils::ChangeLayer(rt::Transform* tf, int layer) {
  if (!tf) return;
  for (int i = tf->childCount() - 1; i >= 0; --i) {
    rt::Transform* c = tf->GetChild(i);
    c->gameObject()->SetLayer(layer);
    ChangeLayer(c, layer);
  }
}

bool Utils::IPV4ToIPV6(const std::string& ip, std::string& ipAddress, int& family) {
  // The parsing is left to an installed hook. Without one the call fails with family 0 and leaves
  // ipAddress untouched.
  if (addressParser) return addressParser(ip, ipAddress, family);
  family = 0;
  return false;
}

rt::Camera* Utils::GetUICamera(rt::Transform* transform) {
  if (!transform) return nullptr;
  // Only the root object is searched, so a canvas placed deeper in the hierarchy is not found and
  // the result is null.
  auto* canvas = transform->root()->gameObject()->GetComponent<rt::Canvas>();
  return canvas ? canvas->worldCamera() : nullptr;
}

// Asks the script function of the same name for the text. An absent host, script state or function
// and a failed call all give an empty string, so callers need no error handling.
std::string Utils::GetLangWords(const std::string& word_key) {
  if (word_key.empty()) return "";
  ScriptHost* host = ScriptHost::Current();
  if (!host || !host->ScriptState()) return "";
  auto fn = host->ScriptState()->GetFunction("Utils.GetLangWords", false);
  if (!fn.valid()) return "";
  return fn.CallR<std::string>(word_key).value_or("");
}

std::string Utils::GetSystemCopyBuffer() { return clipboardReader ? clipboardReader() : std::string(); }

std::vector<uint8_t> Utils::ConvertToBytes(const rpc::EnterRoomMsg& t) {
  std::string s = t.SerializeAsString();
  return {s.begin(), s.end()};
}

std::shared_ptr<rpc::EnterRoomMsg> Utils::ConvertToRpc(const std::vector<uint8_t>& b) {
  auto msg = std::make_shared<rpc::EnterRoomMsg>();
  // Bytes that do not parse are logged and give null, so the caller must check the result before
  // using it.
  if (!msg->ParseFromArray(b.data(), int(b.size()))) {
    rt::Debug::LogError("EnterRoomMsg: bytes do not decode");
    return nullptr;
  }
  return msg;
}

rt::Variant Utils::Create(const std::string& name) {
  const rt::TypeInfo* type = Creatable::Find(name);
  rt::Variant v = type ? rt::TypeRegistry::Construct(type, {}) : rt::Variant();
  // An unregistered name and a construction that yields nothing end in the same message and a null
  // value.
  if (v.IsNull()) rt::Debug::LogError("UnKnown type:" + name);
  return v;
}

bool Utils::IsOpenTimeFor2018Dumping() {
  rt::DateTime now = rt::DateTime::Now();
  if (now.Year() != 2018) return false;
  bool day = (now.Month() == 2 && now.Day() == 28) || (now.Month() == 3 && now.Day() >= 1 && now.Day() <= 4);
  int h = now.Hour();
  // The hour limits are inclusive, so h <= 13 stays true until 13:59:59. The hours are those of
  // the device clock, without the server correction.
  return day && ((h >= 12 && h <= 13) || (h >= 18 && h <= 19));
}

void Utils::LogDownTest() {
  if (!rt::Debug::isDebugBuild()) return;
  std::string stack = rt::Debug::CurrentStackTrace();
  // Line breaks become spaces so that the whole stack fits in one log line.
  for (char& c : stack)
    if (c == '\n') c = ' ';
  rt::Debug::Log("DownTest " + stack);
}

// Takes the part between the last slash and the last dot: "a/b/c.txt" gives "c". A dot in a folder
// name is not an extension, so "a.b/c" gives "c". Text without a slash is returned whole,
// extension included.
std::string Util::GetFileName(const std::string& file) {
  auto slash = file.rfind('/');
  if (slash == std::string::npos) return file;
  auto dot = file.rfind('.');
  if (dot == std::string::npos || dot < slash) return file.substr(slash + 1);
  return file.substr(slash + 1, dot - slash - 1);
}

std::string Util::GetFilePath(const std::string& file) {
  auto slash = file.rfind('/');
  // The slash stays at the end, so a file name can be appended directly: "a/b.txt" gives "a/".
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

#include "runtime/engine/type_registry.h"

// What the scripts reach by name (all but the text fitting, the layer change and the language words).
RT_TYPE(Utils) {
  // Scripts use the quoted names, so renaming a C++ member must leave its string as it is.
  t.StaticField("ServerTime", &Utils::ServerTime);
  t.StaticField("ServerTimeDelta", &Utils::ServerTimeDelta);
  t.StaticField("GameModeNumOfTimeSaveStr", &Utils::GameModeNumOfTimeSaveStr);
  t.Method("SetCurrentServerTime", &Utils::SetCurrentServerTime);
  t.Method("GetServerTimestampSeconds", &Utils::GetServerTimestampSeconds);
  t.Method("IsServerTimeValid", &Utils::IsServerTimeValid);
  t.Method("GetTimestampSeconds", &Utils::GetTimestampSeconds);
  t.Method("GetTimestampSecondsInt", &Utils::GetTimestampSecondsInt);
  t.Method("GetTimestampMiliseconds", &Utils::GetTimestampMiliseconds);
  t.Method("GetTimestampMilisecondsD", &Utils::GetTimestampMilisecondsD);
  t.Method("GetServerTimeLocalDayOfWeek", &Utils::GetServerTimeLocalDayOfWeek);
  t.Method("GetServerTimeLocalDay", &Utils::GetServerTimeLocalDay);
  t.Method("GetServerTimeLocalDayOfYear", &Utils::GetServerTimeLocalDayOfYear);
  t.Method("GetServerTimeLocalYear", &Utils::GetServerTimeLocalYear);
  t.Method("GetServerTimeLocalMonth", &Utils::GetServerTimeLocalMonth);
  t.Method("GetServerTimeLocalHour", &Utils::GetServerTimeLocalHour);
  t.Method("GetServerTimeLocalSecond", &Utils::GetServerTimeLocalSecond);
  t.Method("GetTimeFormat00_00_00", &Utils::GetTimeFormat00_00_00);
  t.Method("GetTimeFormat00_00", &Utils::GetTimeFormat00_00);
  t.Method("GetMapInfoLikeShowString", &Utils::GetMapInfoLikeShowString);
  t.Method("InitGameModeNumOfTimes", &Utils::InitGameModeNumOfTimes);
  t.Method("AddGameModeNumOfTime", &Utils::AddGameModeNumOfTime);
  t.Method("GetGameModeNumOfTime", &Utils::GetGameModeNumOfTime);
  t.Method("IsValidPlayerId", &Utils::IsValidPlayerId);
  t.Method("GetDirectorySize", &Utils::GetDirectorySize);
  t.Method("GetSystemCopyBuffer", &Utils::GetSystemCopyBuffer);
  t.Method("IsOpenTimeFor2018Dumping", &Utils::IsOpenTimeFor2018Dumping);
  t.Method("LogDownTest", &Utils::LogDownTest);
}
