#pragma once
// Static helpers shared by the client code and the scripts: the server clock offset, timestamps,
// countdown formats, daily play counters, angles and a few scene helpers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/datetime.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"
#include "runtime/math/vector.h"

namespace rpc {
class EnterRoomMsg;
}

class Utils {
 public:
  static inline int32_t ServerTime = 0;
  static inline int32_t ServerTimeDelta = 0;
  static inline rt::DateTime start_timestamp = rt::DateTime(1970, 1, 1, 0, 0, 0, 0, rt::DateTimeKind::Utc);
  static inline std::string GameModeNumOfTimeSaveStr = "GMNOTS";

  static void SetCurrentServerTime(int32_t time);
  static int32_t GetServerTimestampSeconds();
  // True while the local clock is still in the second in which the server time was last set.
  static bool IsServerTimeValid();
  static int64_t GetTimestampSeconds();
  static int32_t GetTimestampSecondsInt();
  static int64_t GetTimestampMiliseconds();
  static double GetTimestampMilisecondsD();
  static int64_t GetLocalLeftTimeSeconds(const rt::DateTime& when);
  static rt::DateTime GetServerTimeLocalDateTime();
  static int32_t GetServerTimeLocalDayOfWeek();
  static int32_t GetServerTimeLocalDay();
  static int32_t GetServerTimeLocalDayOfYear();
  static int32_t GetServerTimeLocalYear();
  static int32_t GetServerTimeLocalMonth();
  static int32_t GetServerTimeLocalHour();
  static int32_t GetServerTimeLocalSecond();

  // Minutes, seconds and hundredths: 75.5 with ":" gives "01:15:50".
  static std::string GetTimeFormat00_00_00(float time, const std::string& split);
  // Minutes and seconds: 125 gives "02:05", 3600 gives "60:00".
  static std::string GetTimeFormat00_00(int second, const std::string& split);
  static std::string GetMapInfoLikeShowString(int64_t like);

  // Cuts `str` to `width` pixels, ending it with "..." (the dots are not counted); a character whose
  // advance is 0 counts as the font size.
  static std::string GetTextWithMaxWidth(rt::Font* font, int fontSize, rt::FontStyle fontStyle, const std::string& str,
                                         float width);
  static std::string ProcessTextStrByMaxWidth(rt::Text* text, const std::string& str, float width);
  static std::string ProcessTextMeshStrByMaxWidth(rt::TextMesh* text, const std::string& str, float width);

  static void InitGameModeNumOfTimes();
  static void AddGameModeNumOfTime(int key, int times);
  static int32_t GetGameModeNumOfTime(int key);

  // Forwards to the platform address helper; false (no conversion is made).
  static bool IPV4ToIPV6(const std::string& ip, std::string& ipAddress, int& family);
  // The world camera of the canvas on the transform's root object; null without one.
  static rt::Camera* GetUICamera(rt::Transform* transform);
  static std::string GetSystemCopyBuffer();
  // The address parser of the sockets and the clipboard reader of the platform layer, both above
  // this folder; each installs its function before main runs. Without one, IPV4ToIPV6 gives false
  // with family 0 and GetSystemCopyBuffer the empty text.
  static inline bool (*addressParser)(const std::string& ip, std::string& ipAddress, int& family) = nullptr;
  static inline std::string (*clipboardReader)() = nullptr;
  // The scripts' "Utils.GetLangWords"(key); "" for an empty key, without scripts or without an answer.
  static std::string GetLangWords(const std::string& word_key);
  static std::vector<uint8_t> ConvertToBytes(const rpc::EnterRoomMsg& t);
  // Null for bytes that do not decode.
  static std::shared_ptr<rpc::EnterRoomMsg> ConvertToRpc(const std::vector<uint8_t>& b);

  static bool IsValidPlayerId(int id) { return id >= 0 && id <= 4; }
  // Bytes of the files directly in `dir` (not its sub-folders); 0 when it does not exist. The folder
  // must lie inside the persistent data folder: anything else counts as absent.
  static int64_t GetDirectorySize(const std::string& dir);

  static float GetAngle(const rt::Vector3& from, const rt::Vector3& to);
  static float GetAngleZY(const rt::Vector3& from, const rt::Vector3& to);
  // Degrees counter-clockwise from the first axis, in [0, 360); 0 straight along either axis.
  static float GetDegree(const rt::Vector2& from, const rt::Vector2& to);
  // Sets the layer of every descendant of tf (not tf itself).
  static void ChangeLayer(rt::Transform* tf, int layer);
  // A new instance of a listed creatable class (see creatable.h); null with "UnKnown type:" otherwise.
  static rt::Variant Create(const std::string& _class_name);
  static bool IsOpenTimeFor2018Dumping();
  static void LogDownTest();
};

// The older helper class.
class Util {
 public:
  static constexpr float deltaTime = 0.025f;
  static constexpr float fps = 40.0f;
  static constexpr int fpsi = 40;
  static inline int32_t RandomSeed = 0;

  static int ConvertToFPS(float time) { return int(time * 40); }
  static float ClaculateDistance(const rt::Vector2& a, const rt::Vector2& b) { return rt::Vector2::Distance(a, b); }
  static float ClaculateDistance(const rt::Vector3& a, const rt::Vector3& b) { return rt::Vector3::Distance(a, b); }
  static float ClaculateDistance(const rt::Vector2& a, const rt::Vector3& b) {
    return rt::Vector3::Distance(rt::Vector3(a.x, a.y, b.z), b);
  }
  template <class T>
  static T RangeLimit(T value, T min, T max) {
    if (value > max) return max;
    if (value < min) return min;
    return value;
  }
  static float ConvertYZToView25DY(float y, float z) { return y + z; }
  static std::string SkipWhite(const std::string&) { return ""; }
  static float GetAngle(const rt::Vector3& from, const rt::Vector3& to) { return Utils::GetAngle(from, to); }
  static float GetDegree(const rt::Vector2& from, const rt::Vector2& to) { return Utils::GetDegree(from, to); }
  static rt::Vector3 Vector3To2DVector3(const rt::Vector3& v, const rt::Vector3& vv) { return {v.x, v.y, vv.z}; }
  static std::string GetFileName(const std::string& file);
  static std::string GetFilePath(const std::string& file);
  static float ConvertToPixelPosition(float p) { return p * 100; }
  static rt::Vector2 ConvertToPixelPosition(const rt::Vector2& p) { return {p.x * 100, p.y * 100}; }
  static rt::Vector3 ConvertToPixelPosition(const rt::Vector3& p) { return {p.x * 100, p.y * 100, p.z}; }
  static float ConvertToWorldPosition(float p) { return p / 100; }
  static rt::Vector2 ConvertToWorldPosition(const rt::Vector2& p) { return {p.x / 100, p.y / 100}; }
  static rt::Vector3 ConvertToWorldPosition(const rt::Vector3& p) { return {p.x / 100, p.y / 100, p.z}; }
  // Kept for its callers; lines that matter go through the engine log, so this prints nothing.
  static void Log(const std::string&) {}
};
