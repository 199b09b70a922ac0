#include "characters/bots/ai_manager.h"

#include "foundation/config/config_loader.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/math/random.h"

namespace Client::AI {

struct AIManagerReset {
  static void Run() { AIManager::ins_.reset(); }
};
RT_STATIC_RESET(AIManager, { AIManagerReset::Run(); });

AIManager::RobotFacial::RobotFacial(int64_t uid, std::string facial, float delay)
    : luuid(uid), facialId(std::move(facial)), sendTime(rt::Time::realtimeSinceStartup() + delay) {}

AIManager* AIManager::Instance() {
  if (!ins_)
    if (GameMgr* mgr = GameMgr::ins()) mgr->gameObject()->AddComponent<AIManager>();
  return ins_.get();
}

void AIManager::IdleTimeOut(int64_t uid) {
  if (AIManager* m = Instance()) m->Enqueue(uid, EFacialCondition::IdleTimeOut, 0);
}

void AIManager::Awake() {
  ins_ = this;
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigAI* table = loader ? loader->GetConfig<ConfigAI>("1") : nullptr;
  if (!table || !table->facialBehavior.m_KVList) return;
  for (const auto& kvp : *table->facialBehavior.m_KVList)
    if (kvp) facialConfig.emplace(kvp->Key(), kvp->Value());
}

void AIManager::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void AIManager::Enqueue(int64_t uid, EFacialCondition condition, float delay) {
  auto it = facialConfig.find(condition);
  if (it == facialConfig.end() || it->second.empty()) return;
  const std::string& entry = it->second[size_t(rt::Random::Range(0, int(it->second.size())))];
  if (entry.empty() || entry == "0") return;
  auto facial = std::make_shared<RobotFacial>(uid, entry, delay);
  for (auto& [key, pending] : robotFacials)
    if (key == uid) {
      pending = facial;
      return;
    }
  robotFacials.emplace_back(uid, facial);
}

}  // namespace Client::AI
