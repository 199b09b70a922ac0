#pragma once
// Everything of a battle character's look that is not a part-template skin: the head (a flat
// sprite or a ball) and its colour, the colouring shortly after creation, the decorations above
// the head (name label, the own player's marker, team icon, crown), the components that keep
// decorations and skins turned with the character's facing, and the built-in layouts of the
// template costumes.
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

class FollowHead;
class HeadIcon;
class KingHead;
class PlayerInfo;
class PlayerRootScript;
class TagPlayerHip;

// The head: a flat sprite on this object, or the ball `Ball`; one material per colour id.
class PlayerHeadVisual : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  // DefaultBall shows the ball and hides the sprite; NoUse shows the sprite; Normal3D neither.
  void SetBallMode(int headType);
  // Material of colour id `id` (entry 0 outside 1 to COLOR_MAX) takes the colour and goes to the
  // ball; the sprite is tinted with it.
  void SetColor(const rt::Color& colour, int id);
  // Entry max(0, min(id, count) - 1); a plain "Unlit/Color" material without a list.
  rt::Material* GetMaterial(int id) const;
  rt::Color GetColor() const { return thisColor; }
  rt::SpriteRenderer* GetSpriteRenderer() const;
  void SetRendererVisible(bool visible);

  rt::Ref<rt::GameObject> Ball;
  rt::Ref<rt::SpriteRenderer> spriteRenderer;
  std::vector<rt::Ref<rt::Material>> Materials;
  rt::Color thisColor = rt::Color::white;
};

// Colours a new character 0.05 s after its start: the session's own colour for the local
// player's character, else the character's own colour id.
class PlayerColor : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Start() override;

  rt::Ref<PlayerRootScript> controller;
  rt::Ref<PlayerInfo> info;
  bool hasDoubleCheck = false;

 private:
  rt::Routine ColorLater();
};

// The decoration holder above a character's head.
class CharacterMiscSet : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Start() override;

  // Re-reads "NameMode": 0 marks the local player's character, 1 shows every name, else nothing.
  void RefreshMiscSetting();
  // In the battle scene: shows the local player's marker at its height (green in team battles).
  void SetTriangle();
  void SetTeamIcon();
  // Seats (numbered from 1) two by two form the team pairs: 1 and 2, 3 and 4.
  static bool SameSeatPair(int seat, int otherSeat) { return (seat - 1) / 2 == (otherSeat - 1) / 2; }
  // The crown display needs no reset of its own.
  void ResetKingHead() {}
  // The base height of the decorations (a skin's head part sets it).
  void SetOffset(float off);
  // At the battle countdown: the name for 2 s, emoji held back meanwhile.
  rt::Routine ShowHead();

  rt::Ref<rt::GameObject> HeadKing, HeadName, HeadTriangle, HeadTeam, HeadTriangleBlue, HeadTriangleGreen;
  rt::Ref<PlayerRootScript> selfController;
  rt::Ref<KingHead> kingHead;
  int mode = 0;
  int TeamMode = 0;
  rt::Ref<HeadIcon> headIconComponent;
  rt::Ref<FollowHead> headnameFollowHead;
  rt::Ref<FollowHead> triangleFollowHead;
  float offset = 0.7f;

 private:
  bool IsLocal() const;
  FollowHead* TriangleFollow();
};

// Keeps its own x angle and takes the hip's y and z angles.
class FixedRotationSkin : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void LateUpdate() override;
  rt::Ref<rt::GameObject> hip;
};

// Mirrors the local scale's z while the character looks right.
class ChangeLocalRotation : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
  rt::Ref<PlayerRootScript> controller;
  rt::Vector3 scale;
};

// Mirrors the local position's x when the looks-right state differs from `revert`.
class NewChangeLocalPosition : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
  rt::Ref<PlayerRootScript> controller;
  rt::Vector3 pos;
  bool revert = false;
};

// Mirrors the local scale's x when the looks-right state differs from `revert`.
class NewChangeLocalRotation : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
  rt::Ref<PlayerRootScript> controller;
  rt::Vector3 scale;
  bool revert = false;
};

class TryUseSkin : public rt::ScriptBehaviour {
 public:
  static TryUseSkin* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void OnDestroy() override;
  int SkinId = 0;

 private:
  static inline rt::Ref<TryUseSkin> ins_;
  friend struct TryUseSkinReset;
};

// One piece of a template costume: where it sits under which body part.
struct PartSkinInfo {
  rt::Vector3 pos, rotation, scale;
  std::string parent;
  std::string name;
};

// The built-in layouts of the template costumes. The lists are shared: each call overwrites them.
class SkinInfoData : public rt::ScriptBehaviour {
 public:
  // The body parts a skin replaces: 11, 14, 15, 102 ["Head"]; 4 ["LineRendererHead"];
  // 103 ["Neck", "LineRendererHead"]; others none.
  static const std::vector<std::string>& GetSkinInfo(int skinid);
  static inline std::vector<std::string> SkinInfo;

  // The layout chosen by the last setCurrentInfo.
  struct CurrentSkinInfo {
    static inline rt::Vector3 pos, rotation, scale;
    static inline std::string parent;
    // Copies the head layout of skin 4, 11, 14 or 15; any other id keeps the previous one.
    static void setCurrentInfo(int skinID);
  };
  struct HeadLayout {
    rt::Vector3 pos, rotation, scale;
    const char* parent;
  };
  static const HeadLayout Skin004, Skin011, Skin014, Skin015;

  struct TotalSkinInfo {
    static inline std::vector<PartSkinInfo> SkinInfos;
    // The twenty pieces of costume 21; empty for any other id.
    static const std::vector<PartSkinInfo>& GetPartSkinInfos(int TotalSkin);
  };
};

class SkinInfomation : public rt::ScriptBehaviour {
 public:
  static SkinInfomation* ins() { return ins_.get(); }
  // Read from the preference "currentSkinID" at creation.
  static inline int currentSkinID = 0;
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<SkinInfomation> ins_;
  friend struct SkinInfomationReset;
};
