/*
 * Gives the client its fixed numbers, texts, part lists and colours as static members, so nothing
 * here needs an object. Layers come in two numberings that must not be mixed: the plain index in
 * CONST::Layer and ConstLayers, and the single-bit mask in ConstLayerMask. The members that are
 * static inline but not const are shared state that can change while the program runs, and
 * const.cpp puts several of them back to their defaults for tests.
 */
#pragma once
// Constants shared by many parts of the client.
#include <array>
#include <cstdint>
#include <string>

#include "runtime/math/color.h"

// Skin slots of a battle character: 1 to 15 single parts, 16 to 20 left and right pairs loaded from
// one template; `Max` is the number of slots.
enum class SkinPartType : int {
  None = 0,
  Arm_Left = 1,
  Arm_Right = 2,
  Elbow_Left = 3,
  Elbow_Right = 4,
  Hand_Left = 5,
  Hand_Right = 6,
  Head = 7,
  Hip = 8,
  Knee_Left = 9,
  Knee_Right = 10,
  Leg_Left = 11,
  Leg_Right = 12,
  Neck = 13,
  Torso = 14,
  EffectHolder = 15,
  Hand = 16,
  Arm = 17,
  Elbow = 18,
  Knee = 19,
  Leg = 20,
  // One above the highest slot, so an array of this size can be indexed by the enum value itself,
  // with None taking entry 0.
  Max = 21,
};

struct CONST {
  struct Config {
    // The reset in const.cpp repeats this default and the three below it, so a new default has to
    // be written in both places.
    static inline int16_t JOINT_ALL_VISIBLE = 63;
    static inline int16_t JOINT_ALL_UNVISIBLE = 0;
    static inline int FRAME_RATE_PYHSICS = 60;
    static inline int VSYNC_COUNT_PYHSICS = 1;
    // The six lists from here on name single parts, not the pair slots 16 to 20. Together they
    // cover slots 1 to 14 once each; EffectHolder is in none of them.
    static inline std::array<SkinPartType, 3> LeftHands = {SkinPartType::Arm_Left, SkinPartType::Elbow_Left,
                                                           SkinPartType::Hand_Left};
    static inline std::array<SkinPartType, 3> RightHands = {SkinPartType::Arm_Right, SkinPartType::Elbow_Right,
                                                            SkinPartType::Hand_Right};
    static inline std::array<SkinPartType, 2> LeftLegs = {SkinPartType::Leg_Left, SkinPartType::Knee_Left};
    static inline std::array<SkinPartType, 2> RightLegs = {SkinPartType::Leg_Right, SkinPartType::Knee_Right};
    static inline std::array<SkinPartType, 3> MainTorsos = {SkinPartType::Torso, SkinPartType::Neck, SkinPartType::Hip};
    static inline std::array<SkinPartType, 1> MainHeads = {SkinPartType::Head};
  };
  struct Game {
    static constexpr const char* GAME_CLIENT_PROFILE_CHECK_CENTER_MSG =
        "系统检测到当前帧数较低,已将您的画质显示设置为流畅";
  };
  struct Layer {
    static constexpr int PlayerMin = 20;
    static constexpr int PlayerMax = 26;
    static constexpr int Bullet = 17;
    // Characters may also sit on 27-29; those are not player layers here.
    static constexpr bool IsPlayerLayer(int layer) { return layer >= PlayerMin && layer <= PlayerMax; }
  };
  struct UI {
    static constexpr const char* COMMON_DIALOG_OK = "确定";
    static constexpr const char* COMMON_DIALOG_YES = "确定";
    static constexpr const char* COMMON_DIALOG_NO = "取消";
  };
};

class ConstData {
 public:
  static inline std::string _character_path;
  static const std::string& CHARACTER_PATH() {
    // An empty path stands for the default. A path that was set from outside is kept, and clearing
    // it brings the default back on the next call. The result refers to the static itself, so a
    // later change shows through it.
    if (_character_path.empty()) _character_path = "Game/Character/Character.prefab";
    return _character_path;
  }
};

struct ConstLayers {
  static constexpr int Effects = 10;
  static constexpr int Terrain = 13;
  static constexpr int FixedTerrain = 14;
  static constexpr int Player20 = 20, Player21 = 21, Player22 = 22, Player23 = 23, Player24 = 24, Player25 = 25,
                       Player26 = 26, Player27 = 27, Player28 = 28, Player29 = 29, Player30 = 30;
  // The layers a battle room's fighters stand on, one per seat (19 + seat).
  static constexpr bool IsCharacterLayer(int layer) { return layer >= Player20 && layer <= Player26; }
};

namespace const_detail {
// Shifts an unsigned 1, so that n = 32 does not overflow a signed int; n must be 1 to 32. It has
// to stay outside ConstLayerMask, because a constexpr member function cannot supply constants to
// its own class while that class is still being defined.
constexpr int Bit(int n) { return int(1u << (n - 1)); }
}  // namespace const_detail

// Each constant is one bit below the engine's mask bit of its layer (Layer1 is 1, not 2).
struct ConstLayerMask {
  static constexpr int Layer0 = 0;
  static constexpr auto Bit = const_detail::Bit;
  static constexpr int Layer1 = Bit(1), Layer2 = Bit(2), Layer3 = Bit(3), Layer4 = Bit(4), Layer5 = Bit(5),
                       Layer6 = Bit(6), Layer7 = Bit(7), Layer8 = Bit(8), Layer9 = Bit(9), Layer10 = Bit(10),
                       Layer11 = Bit(11), Layer12 = Bit(12), Layer13 = Bit(13), Layer14 = Bit(14), Layer15 = Bit(15),
                       Layer16 = Bit(16), Layer17 = Bit(17), Layer18 = Bit(18), Layer19 = Bit(19), Layer20 = Bit(20),
                       Layer21 = Bit(21), Layer22 = Bit(22), Layer23 = Bit(23), Layer24 = Bit(24), Layer25 = Bit(25),
                       Layer26 = Bit(26), Layer27 = Bit(27), Layer28 = Bit(28), Layer29 = Bit(29), Layer30 = Bit(30);
  static constexpr int Effects = Layer10;
  static constexpr int Terrain = Layer13;
  static constexpr int Player20 = Layer20, Player21 = Layer21, Player22 = Layer22, Player23 = Layer23,
                       Player24 = Layer24, Player25 = Layer25, Player26 = Layer26, Player27 = Layer27,
                       Player28 = Layer28, Player29 = Layer29, Player30 = Layer30;
  // Index 20 gives 1 << 19 = 524288, the same as Player20. Zero and below give 0, and the
  // remainder wraps larger indexes, so 33 gives 1 again.
  static constexpr int GetLayerMaskWithIndex(int index) { return index <= 0 ? 0 : int(1u << ((index - 1) % 32)); }
};

class HCommonDefine {
 public:
  static inline int COLOR_MAX = 7;
  static inline std::array<rt::Color, 7> RoleColors = {
      rt::Color(255 / 255.0f, 196 / 255.0f, 36 / 255.0f, 1),  rt::Color(35 / 255.0f, 234 / 255.0f, 255 / 255.0f, 1),
      rt::Color(146 / 255.0f, 237 / 255.0f, 15 / 255.0f, 1),  rt::Color(255 / 255.0f, 53 / 255.0f, 82 / 255.0f, 1),
      rt::Color(68 / 255.0f, 113 / 255.0f, 255 / 255.0f, 1),  rt::Color(255 / 255.0f, 124 / 255.0f, 20 / 255.0f, 1),
      rt::Color(220 / 255.0f, 101 / 255.0f, 255 / 255.0f, 1),
  };
  // The colour of an id 1-7; ids outside that range count as 1.
  static const rt::Color& RoleColor(int colorId) {
    if (colorId <= 0 || colorId > COLOR_MAX) colorId = 1;
    // Ids count from 1 and the array from 0, so id 7 reads entry 6.
    return RoleColors[size_t(colorId - 1)];
  }
};
