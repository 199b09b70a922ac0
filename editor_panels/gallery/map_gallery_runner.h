#pragma once
// The two galleries, played offline with the player's own character: "MapGallery" plays the map
// the map service picks, "MapMyGallery" the player's own published maps in turn. Each runner
// obtains a map id, downloads the map, builds it into its runtime scene, spawns and dresses the
// character, and restarts its scene when the character dies (the same map again).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/core/game_mgr_extension_base.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"

class GameMgr;
class HashTable;
class RpcRespone;

namespace MapEditor {

class MapGalleryRunner : public GameMgrExtensionBase {
 public:
  static MapGalleryRunner* ins() { return ins_.get(); }

  // After a death the kept pick again; otherwise (offline) a new pick from the map service.
  void OnStart(GameMgr* mgs) override;
  void OnIsNetworkFalseKillPlayerDone() override;
  void Awake() override;
  void OnDestroy() override;

  void _ReqOneGallery();

  static constexpr const char* kScene = "MapGallery";
  static constexpr const char* kRuntimeScene = "MapGalleryRuntime";
  // The gallery's argument, the same for every player.
  static constexpr const char* kGalleryArg = "uuid:88,";

  rt::Ref<GameMgr> mgr;
  rt::Ref<rt::GameObject> player;
  // Tells a reply whether its runner still exists.
  rt::Ref<MapGalleryRunner> self;

  // The last accepted gallery reply, and whether the next start replays it (set by a death,
  // cleared by the menu's next button). Kept across scene loads.
  static inline std::shared_ptr<HashTable> kv_cache;
  static inline bool just_reload = false;
  static inline rt::Ref<MapGalleryRunner> ins_;

 private:
  void OnGalleryReply(const std::shared_ptr<RpcRespone>& resp);
};

class MapMyGalleryRunner : public GameMgrExtensionBase {
 public:
  static MapMyGalleryRunner* ins() { return ins_.get(); }

  // The list is asked for once per run, until a reply named at least one map; then the next map.
  void OnStart(GameMgr* mgs) override;
  void OnIsNetworkFalseKillPlayerDone() override;
  void Awake() override;
  void OnDestroy() override;

  void _ReqMyGallery();
  // The next id of the list in turn (wrapping), 0 for an empty list or an id not in the table.
  static int64_t GetNext();
  // The current map again after a death, else the next; its download and its like count.
  void LoadNext();
  // Shows the id's like count on the menu, asking the map service when it is not known yet.
  void AsyncSyncMapInfo(int64_t id);
  // The ids of a list reply's text in order: each followed by ",", up to the first that is no id
  // above 0; a repeated id is taken once. Empty when the text has no ",".
  static std::vector<int64_t> ParseList(const std::string& text, bool* hasComma = nullptr);

  static constexpr const char* kScene = "MapMyGallery";
  static constexpr const char* kRuntimeScene = "MapMyGalleryRuntime";

  rt::Ref<GameMgr> mgr;
  rt::Ref<rt::GameObject> player;

  // Kept for the process run.
  static inline std::vector<int64_t> _cache;
  static inline std::unordered_map<int64_t, int64_t> _cache_hash;  // id -> like count (0: not known)
  static inline int currentIndex = -1;
  static inline int64_t currentId = 0;
  static inline bool just_reload = false;
  static inline rt::Ref<MapMyGalleryRunner> ins_;

 private:
  void OnListReply(const std::shared_ptr<RpcRespone>& resp);
};

// The runtime scenes' builders: hand a document text to the level loader on their object.
class MapGalleryRuntimeRunner : public rt::ScriptBehaviour {
 public:
  bool LoadFromJson(const std::string& json);
};

class MapMyGalleryRuntimeRunner : public rt::ScriptBehaviour {
 public:
  bool LoadFromJson(const std::string& json);
};

}  // namespace MapEditor
