#include "foundation/config/const.h"

#include "runtime/engine/statics.h"

// The scripts may overwrite these at run time; tests start from the defaults.
RT_STATIC_RESET(SharedConstants, {
  CONST::Config::JOINT_ALL_VISIBLE = 63;
  CONST::Config::JOINT_ALL_UNVISIBLE = 0;
  CONST::Config::FRAME_RATE_PYHSICS = 60;
  CONST::Config::VSYNC_COUNT_PYHSICS = 1;
  ConstData::_character_path.clear();
  HCommonDefine::COLOR_MAX = 7;
});
