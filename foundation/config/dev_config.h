/*
 * Declares the client's settings as static members of DevConfig, NetConfig and Config, so they are
 * shared by the whole program and need no object. The writable DevConfig fields come from one
 * macro list, which is expanded here to declare them and in dev_config.cpp to reset and to
 * register them. Accessors either return such a field, return a fixed value, or go through a cache
 * that is filled from a built-in text asset on the first call. The caches are themselves entries
 * of the list, so resetting the fields makes the next call read the assets again.
 */
#pragma once
// The build-time and tuning configuration read across the client. Every non-constant field is a
// default the scripts may overwrite at run time.
#include <array>
#include <string>

// The numbers are those the "__SERVER_TYPE__" text holds, so they must not be renumbered alone.
// None may become 0, which the cache in _server_Platform uses for "not read yet".
enum class ServerPlatform : int {
  ServerRelease = 1,
  ServerPublicTest = 2,
  ServerDev = 3,
  ServerQA = 4,
  ServerPublicTest2 = 5,
  ServerTencentDev = 6,
};

// The number parsed from "__DOWNLOAD_SOURCES__" is cast straight to this type, so each value has
// to keep its number. Text that is not an integer ends up as _Origned.
enum class DownloadSources : int {
  _Origned = 0,
  _HaoYouKuaiBao = 1,
  _4399 = 2,
  _QiShi = 3,
  _HuLai = 4,
  _HuaWei = 5,
  _XiaoMi = 6,
  _JiuYou = 7,
  _18183 = 8,
  _Tencent = 9,
  _BaiDu = 10,
  _OPPO = 11,
  _VIVO = 12,
  _MeiZhu = 13,
  _Bliblibli = 14,
  _TapTap = 15,
  _OrignedSearchBaidu = 16,
  _OrignedSearchBaiduPZ = 17,
  _MEDIA18 = 18,
  _MEDIA19 = 19,
  TouTiaoWg = 20,
};

// A separate numbering from DownloadSources, although many names are the same: _TapTap is 3 here
// and 15 there. A value must not be cast from one type to the other.
enum class DownloadSource : int {
  _Origned = 0,
  _HaoYouKuaiBao = 1,
  _4399 = 2,
  _TapTap = 3,
  _Douyin = 4,
  _HaoYouKuaiBao1 = 21
};
enum class GamePlatform : int { Android = 0, IOS = 1 };
// ApplyDeviceTier casts one tier number, 0 to 2, to this type and to CpuUseageType, and passes the
// same number on as the quality level. The two enums must keep the same order from low to high.
enum class MemoryUseageType : int { Tie = 0, Normal = 1, CacheMore = 2 };
enum class CpuUseageType : int { Tie = 0, Normal = 1, Full = 2 };

// (type, name, default) of every writable field, in declaration order; one list serves the
// declarations and the reset to defaults.
#define DEV_CONFIG_FIELDS(X)                                              \
  X(std::string, Version, "1.135")                                        \
  X(int, MainVersion, 1)                                                  \
  X(int, PatchVersion, 130)                                               \
  X(float, MinFpsForLowQuality, 55)                                       \
  X(std::string, MapDownloadUrl, "https://maps.brawler.example/")         \
  X(DownloadUrls, download_url, dev_config_detail::DefaultDownloadUrls()) \
  X(int, TimeTickForRPC, 30)                                              \
  X(int, GAME_LOGIN_MAP_EDITOR_ENTER_IDLE_TIME, 1)                        \
  X(bool, RPC_CLIENT_CHECK_PATCH_VERSION, true)                           \
  X(int, LocalStorageMapTmpMaxLength, 9999999)                            \
  X(int, LocalStorageMapTmpMaxSize, 9999999)                              \
  X(int, LocalStorageMapCaptureImageMaxLength, 10000)                     \
  X(int, LocalStorageMapMaxLength, 51200)                                 \
  X(float, MAX_LUA_RESPONSE_TIMEOUT_LIMIT, 20)                            \
  X(bool, EnableBattleEnterRoundNow, true)                                \
  X(float, ParkourSyncStatusInterval, 10)                                 \
  X(float, _ParkourMaxRoundTime, 120)                                     \
  X(int, _ParkourRoundNum, 5)                                             \
  X(int, BattleJoinOrCreateRoomStartGameCountDownInLobby, 8)              \
  X(int, BattleServerPingTimeout, 7)                                      \
  X(bool, EnableRpcClientSendRpcRequestSpeedControll, true)               \
  X(int, RpcClientSendRpcRequestSpeedControllNumber, 20)                  \
  X(bool, EnableLuaMgrUpdateGCCollect, true)                              \
  X(bool, EnableLuaMgr_LUA_MGR_UPDATE_, false)                            \
  X(float, LuaMgrGCInterval, 1)                                           \
  X(int, MapEditorMaxAllowMapObjectNumber, 50)                            \
  X(int, MapEditorMaxAllowGridMapObjectNumber, 300)                       \
  X(float, SyncablePlayerStatusNetSyncInterval, 0.025f)                   \
  X(float, SyncablePlayerStatusLerpFactor, 20)                            \
  X(int, BackGroundMusicMode, 0)                                          \
  X(bool, MapEditorEnableMapObjectToMapObjectConflictCheck, false)        \
  X(bool, MapEditorDisableAllConflictCheck, true)                         \
  X(bool, GameMgrBlackHoleGenerateEnabled, true)                          \
  X(float, GameMgrBlackHoleGenerateAfterSeconds, 120)                     \
  X(int, GameMgrBlackHoleGenerateRange, 10)                               \
  X(bool, SettingDisableIOSQualitySettings, true)                         \
  X(bool, GeneralDisableFaceFunction, false)                              \
  X(float, Team1RewardTimescale, 180)                                     \
  X(float, Team2V2RewardTimescale, 300)                                   \
  X(bool, EnableMultiJump, true)                                          \
  X(bool, EnableJump, false)                                              \
  X(bool, EnableQuickFallDown, false)                                     \
  X(int, RpcTcpSocketCompressBufferLen, 1024)                             \
  X(bool, RpcTcpSocketNoDelay, true)                                      \
  X(std::string, RpcTcpSocketKey, "k7m2q9x4v8b3n6p1r5t0wz")               \
  X(std::string, RpcServerAddress, "")                                    \
  X(int, PhysicsDefaultSolverIterations, 12)                              \
  X(int, PhysicsDefaultSolverVelocityIterations, 2)                       \
  X(float, BackGroundScaleX, 4.3f)                                        \
  X(float, BackGroundScaleY, 4.3f)                                        \
  X(float, BackGroundScaleZ, 4.3f)                                        \
  X(bool, EnableVoice, false)                                             \
  X(int, GatewayServerIntervalMin, 1)                                     \
  X(int, GatewayServerIntervalMax, 10)                                    \
  X(int, RpcClientReconnectIntervalMin, 5)                                \
  X(int, RpcClientReconnectIntervalMax, 10)                               \
  X(bool, _WillRebotClient, false)                                        \
  X(bool, HasEverRunGame, false)                                          \
  X(float, GuideModeWeaponClearTime, 5)                                   \
  X(bool, IsEnableBlockJoystick, false)                                   \
  X(bool, IsRuntimeLite, true)                                            \
  X(bool, _IsEnableRecordShare, false)                                    \
  X(int, SeeADValidTime, 20)                                              \
  X(bool, __IS_OFFICIAL_APP, true)                                        \
  X(bool, __IS_TOUTIAO_PLATFORM, false)                                   \
  X(::MemoryUseageType, MemoryUseageType, ::MemoryUseageType::Normal)     \
  X(::CpuUseageType, CpuUseageType, ::CpuUseageType::Normal)              \
  X(NullableString, __version__, NullableString{})                        \
  X(int, _server_Platform, 0)                                             \
  X(int, __download_sources, -1)                                          \
  X(int, __ENGINE_VERSION__, 2300018)

namespace dev_config_detail {
// A string that can be absent (the version cache starts absent).
struct NullableString {
  // Tells a version text that was read and is empty from one that was not read yet. The struct has
  // to stay outside DevConfig: the field list writes NullableString{} inside that class, where the
  // default initialisers of a nested struct could not be used yet.
  bool has = false;
  std::string value;
};
using DownloadUrls = std::array<std::string, 3>;
// Deployment settings: the product's own download page first, then two store pages.
inline DownloadUrls DefaultDownloadUrls() {
  // The order matters, since GetDownloadSource hands out entry 0.
  return {"https://www.brawler.example/download", "https://store-a.example/app/brawler",
          "https://store-b.example/app/brawler"};
}
}  // namespace dev_config_detail

// Holds the settings and the accessors that work on them. Code that needs the server platform,
// channel or version should call the accessor and not read the cache field, which may still hold
// its unread mark.
class DevConfig {
 public:
  using DownloadUrls = dev_config_detail::DownloadUrls;
  using NullableString = dev_config_detail::NullableString;
  static DownloadUrls DefaultDownloadUrls() { return dev_config_detail::DefaultDownloadUrls(); }

  // The constants from here to _GamePlatform are fixed at compile time. They are not in the field
  // list, so they are neither registered for the scripts nor touched by ResetDefaults.
  static constexpr bool IsDebug = false;
  static constexpr bool ShowMapGrid = false;
  static constexpr bool IsNetOutter = false;
  static constexpr bool EnableRandomLevel = true;
  static constexpr bool EnableRandomHeight = false;
  static constexpr bool EnableKeyCodeShortcut = false;
  static constexpr bool EnableJsonFormatable = false;
  static constexpr DownloadSource download_source = DownloadSource::_Origned;
  static constexpr bool EnableUIAutoBatch = true;
  static constexpr bool PATCHER_FORCE_HOTUPDATE = false;
  static constexpr bool EnableWeaponBodyPartDamage = false;
  static constexpr bool GameMgrEnableParkourDeathSelf = true;
  // _GamePlatformLua returns the number 0 by itself and not through this constant, so a change of
  // platform has to be made in both.
  static constexpr GamePlatform _GamePlatform = GamePlatform::Android;

// Expands inside the class, after the two aliases, because the list uses DownloadUrls and
// NullableString without a prefix. The fields MemoryUseageType and CpuUseageType hide the enums of
// the same name within the class, which is why the enums are written with a leading "::" here and
// in the methods.
#define DEV_CONFIG_DECLARE(type, name, def) static inline type name = def;
  DEV_CONFIG_FIELDS(DEV_CONFIG_DECLARE)
#undef DEV_CONFIG_DECLARE

  static void ResetDefaults();

  // A draw over [2, 12).
  static int GetTeamId();
  // Differs from the next method just by the capital L: this one gives a fixed number, the next
  // one a download address.
  static int GetDownLoadSource() { return 0; }
  // Returns a copy of the first address as it is at the time of the call, so a list replaced at
  // run time takes effect at once.
  static std::string GetDownloadSource() { return download_url[0]; }
  // The time given by the running parkour's rules, or else _ParkourMaxRoundTime, 120 by default.
  static float ParkourMaxRoundTime();
  // A fixed value that follows neither the rules nor _ParkourMaxRoundTime; with the default of 120
  // it is 10 lower.
  static float ParkourMaxRoundTimeRev() { return 110; }
  // Chosen in the same way as the round time, with _ParkourRoundNum, 5 by default, as the
  // fallback.
  static int ParkourRoundNum();
  // The round time and count of the running parkour's rules: false while there are none. The
  // game's shared data, above this folder, installs it.
  static inline bool (*parkourRules)(float& overTime, int& roundNum) = nullptr;
  // The flag behind this pair is also in the field list, so the scripts can write it without going
  // through the setter.
  static bool WillRebotClient() { return _WillRebotClient; }
  static void SetWillRebotClient(bool v) { _WillRebotClient = v; }
  // True on the development, QA and Tencent development environments.
  static bool DebugCheckTestCase1();
  // The server environment of the build, from the built-in text "__SERVER_TYPE__" (3 without it).
  static ::ServerPlatform _ServerPlatform();
  // The same value as a plain int for the script registration. The first call may load the text
  // asset, as _ServerPlatform does.
  static int _ServerPlatformLua() { return int(_ServerPlatform()); }
  static bool IsEnableRecordShare() { return _IsEnableRecordShare; }
  static void SetIsEnableRecordShare(bool v) { _IsEnableRecordShare = v; }
  // 0 for a Chinese device language, else 1 (callers then pick the "_EN" assets).
  static int LocalLanguage();
  // One of the two types is enough for this test and the two below. With memory at Tie and CPU at
  // Full, both this and MemoryOrCpuUseageTypeIsFull are true. After ApplyDeviceTier the two types
  // share one tier, so exactly one of the three tests holds until a field is written separately.
  static bool MemoryOrCpuUseageTypeIsTie() {
    return MemoryUseageType == ::MemoryUseageType::Tie || CpuUseageType == ::CpuUseageType::Tie;
  }
  static bool MemoryOrCpuUseageTypeIsNormal() {
    return MemoryUseageType == ::MemoryUseageType::Normal || CpuUseageType == ::CpuUseageType::Normal;
  }
  static bool MemoryOrCpuUseageTypeIsFull() {
    // The top memory value is named CacheMore, not Full; both have the number 2.
    return MemoryUseageType == ::MemoryUseageType::CacheMore || CpuUseageType == ::CpuUseageType::Full;
  }
  static bool IsEngineEditor() { return false; }
  // The distribution channel, from "__DOWNLOAD_SOURCES__" (0 without it).
  static DownloadSources _DownloadSources();
  // Goes through the cached reader, so it gives the channel number even when __download_sources is
  // still -1.
  static int _DownloadSourcesLua() { return int(_DownloadSources()); }
  // The base version text from the built-in "__VERSION__", unchanged ("" without it). The member
  // cannot carry that name: it is a predefined macro of the compiler.
  static std::string _VERSION_();
  // The package's file list, read anew on every call ("" without it).
  static std::string FSFirmVersionList();
  static int _GamePlatformLua() { return 0; }
  // The file name carries the ".txt" ending, while FSFirmVersionList loads the built-in asset by
  // the bare name.
  static std::string FSFirmVersionListFileName() { return "FSFirmVersionList.txt"; }

  // The device tier from the system memory size in MB, with the matching quality level and its log line.
  static void ApplyDeviceTier(int systemMemoryMb);
};

class NetConfig {
 public:
  static inline std::string GateWayWWW_IP = "https://gateway.brawler.example";
};

// A second set of settings that stands apart from DevConfig: its fields are not in
// DEV_CONFIG_FIELDS, so DevConfig::ResetDefaults leaves them as they are.
class Config {
 public:
  enum class ViewMode : int { M2D = 0, M25D = 1, M3D = 2, M3D_LOCK = 3 };
  static constexpr int SERVER_PORT = 8111;
  static constexpr int LOGIC_SERVER_PORT = 8002;
  static constexpr int MAX_NETSOCKET_BUFFER_SIZE = 500;
  static constexpr int MAX_FRAME_COUNT = 60000;
  static constexpr int MAX_FPS = 40;
  static constexpr bool NETWORK_SYNC_OPTIMA_ENABLE = true;
  static constexpr int NETWORK_SYNC_OPTIMA_FPS = 20;
  static inline std::string SERVER_IP = "127.0.0.1";
  static inline std::string LOGIC_SERVER_IP = "127.0.0.1";
  // Equal to 1 / 40, one frame at MAX_FPS, but written as its own number: changing MAX_FPS does
  // not change it.
  static inline float fps_delay = 0.025f;
  static inline ViewMode VIEW_MODE = ViewMode::M25D;
  // The design resolution. SCREEN_SCALE_X and SCREEN_SCALE_Y are computed from literal numbers
  // equal to these defaults, so writing here does not rescale them.
  static inline float DESIGNED_XF = 1136;
  static inline float DESIGNED_YF = 640;
  // The screen size over the design resolution, as the display was when the program started.
  static float SCREEN_SCALE_X;
  // Independent of the X scale: the two differ whenever the display does not have the 1136 : 640
  // shape.
  static float SCREEN_SCALE_Y;
  static inline bool DEBUG_LoadDebugWindow = true;
  static inline bool DEBUG_EnableDebugWindow = false;
  static inline bool DEBUG_EnableAutoClean = true;
  static inline int DEBUG_MaxCount = 100;
  static inline bool DEBUG_EnableAutoShowStackTrace = true;
};
