#pragma once
// Skin records of other players and of single-skin previews, kept by the session state.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config/const.h"

// Skin ids per part type (index 0 unused, 1 to 20 the slots); a slot stays null until it gets an id.
using SkinIdLists = std::array<std::shared_ptr<std::vector<std::string>>, 21>;

class PlayerSkinInfo {
 public:
  SkinIdLists typetoid;
  bool LineRendererVisible = false;
  int16_t JointRenderVisibleVue = CONST::Config::JOINT_ALL_VISIBLE;
};

class PlayerSkinStatus {
 public:
  bool m_IsUsed = false;
  bool m_HasSyncServer = false;
  bool m_HasUpdateSkin = false;
};
