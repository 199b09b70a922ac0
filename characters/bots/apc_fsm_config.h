#pragma once
// The tutorial NPCs' state-machine table: per AI id the states it holds, and the data of each
// state kind (indexed from a state's entry).
#include <cstdint>

#include "foundation/config/config_tables.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/vector.h"

namespace AI::FSM {

enum class StateID : int {
  Idle_0 = 1,
  Death_0 = 2,
  Hover = 3,
  FixedShoot_0 = 4,
  AutoShoot_0 = 5,
  Beat_0 = 6,
  Chase_0 = 7,
  SwitchStateForDistance = 8,
  Guard_0 = 9,
};

// The base of the state data records.
class StateData {
 public:
  virtual ~StateData() = default;
};

class StateConfigData {
 public:
  StateID eStateID = StateID::Idle_0;
  // The record's index in the data array of its kind.
  int32_t mStateConfigDataIndex = 0;
};

class AIData {
 public:
  AIData() { mStateConfigDatas.emplace_back(); }
  int32_t id = 1;
  rt::Array<StateConfigData> mStateConfigDatas;
};

class HoverData : public StateData {
 public:
  bool isLeftOrRightWhenStart = false;
  float hoverSpeed = 0.5f;
  float hoverDuration = 2;
  float intervalTime = 1.5f;
};

class FixedShoot_0DataExtra {
 public:
  rt::Vector3 shootEulerAngles{45, 0, 0};
  float shootIntervalTime = 2;
};
class FixedShoot_0Data : public StateData {
 public:
  FixedShoot_0Data() {
    mFixedShoot_0DataExtras_0.emplace_back();
    mFixedShoot_0DataExtras_1.emplace_back();
  }
  bool isLoop = true;
  // The steps while the player is on the +z side / on the -z side (walked with one index).
  rt::Array<FixedShoot_0DataExtra> mFixedShoot_0DataExtras_0;
  rt::Array<FixedShoot_0DataExtra> mFixedShoot_0DataExtras_1;
};

class AutoShoot_0DataExtra {
 public:
  float shootIntervalTime = 2;
};
class AutoShoot_0Data : public StateData {
 public:
  AutoShoot_0Data() { mAutoShoot_0DataExtras.emplace_back(); }
  bool isLoop = true;
  float aimAtIntervalTime = 0.3f;
  float shootRange = 15;
  rt::Array<AutoShoot_0DataExtra> mAutoShoot_0DataExtras;
};

class Beat_0DataExtra {
 public:
  float beatIntervalTime = 0.3f;
};
class Beat_0Data : public StateData {
 public:
  Beat_0Data() { mBeat_0DataExtras.emplace_back(); }
  float beatRange = 1.5f;
  bool isLoop = true;
  rt::Array<Beat_0DataExtra> mBeat_0DataExtras;
};

class Chase_0Data : public StateData {
 public:
  float chaseSpeed = 1;
  float stopChase_0DistanceForBeat = 2;
  float stopChase_0DistanceForShoot = 25;
  float stopChase_0DistanceForGuard = 35;
  // Layers 0, 12, 13, 14 and 19.
  int32_t detectObstacleLayerMask = 552961;
  float jumpIntervalTime = 0.1f;
};

class SwitchStateForDistanceData : public StateData {
 public:
  StateID eStateID = StateID::Chase_0;
  float distance = 3;
  float detectIntervalTime = 0.2f;
  float switchStateDelayTime = 2;
};

class Guard_0Data : public StateData {
 public:
  float stopGuard_0DistanceForBeat = 35;
  float stopGuard_0DistanceForShoot = 35;
  float detectIntervalTime = 0.3f;
};

}  // namespace AI::FSM

class ConfigAIFSM : public ConfigBase {
 public:
  ConfigAIFSM();
  rt::Array<AI::FSM::AIData> mAIDatas;
  rt::Array<AI::FSM::HoverData> mHoverDatas;
  rt::Array<AI::FSM::FixedShoot_0Data> mFixedShoot_0Datas;
  rt::Array<AI::FSM::AutoShoot_0Data> mAutoShoot_0Datas;
  rt::Array<AI::FSM::Beat_0Data> mBeat_0Datas;
  rt::Array<AI::FSM::Chase_0Data> mChase_0Datas;
  // Two empty slots by default.
  rt::Array<AI::FSM::SwitchStateForDistanceData> mSwitchStateForDistanceDatas;
  rt::Array<AI::FSM::Guard_0Data> mGuard_0Datas;
};
