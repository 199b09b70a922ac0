#pragma once
// The battle scoreboard: the room list while the players wait in the room lobby (head, name, a
// profile button and, for the host, a kick button) and the battle list while a level runs (head,
// name, score), collapsed to the leader's row or expanded. It also holds the name colours shared
// with the winner line and the head names.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"

class PlayerRootScript;
class UIRankList;

// One row, set up in the scene.
class PersonInfo {
 public:
  virtual ~PersonInfo() = default;
  // The player's head and name (cut to 100 units, in its name colour).
  virtual void SetData(PlayerRootScript* player);
  virtual void OnAwake() {}
  void SetVisible(bool isActive);

  rt::Ref<rt::GameObject> m_root;
  rt::Ref<rt::Image> m_imgHeadIcon;
  rt::Ref<rt::Text> m_txtName;
};

class RoomPersonInfo : public PersonInfo {
 public:
  // Also the player's id, and the kick button only for the host and not on its own row.
  void SetData(PlayerRootScript* player) override;
  void OnAwake() override;
  void OnClickBtnMember();
  // Asks the host to confirm, then tells the room to remove the row's player.
  void OnClickBtnKick();

  rt::Ref<rt::Button> m_btnMember;
  rt::Ref<rt::Button> m_btnKick;
  int64_t uuid = 0;
  // The list holding the row and its place there (the buttons reach the row through them).
  rt::Ref<UIRankList> owner;
  int index = 0;
};

class GamePersonInfo : public PersonInfo {
 public:
  // Also the score, shortened ("999", "1K", "2M").
  void SetData(PlayerRootScript* player) override;
  void SetData(PlayerRootScript* player, const rt::Color& scoreColor);
  static std::string ScoreText(int score);

  rt::Ref<rt::Text> m_txtScore;
};

class UIRankList : public rt::ScriptBehaviour {
 public:
  enum class ELocation : int { None = 0, JoinRoom = 1, GameRoom = 2 };

  static UIRankList* ins() { return ins_.get(); }

  // Refreshes the rows from the characters' scores, highest first.
  void Sync();
  void SwitchPanel(ELocation location);
  // Ends expanded when `full`.
  void SetShowFull(bool full);
  void OnClickUpper();
  void SyncArrow();
  void SetVisible(bool visible);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The local player's colour, in 2v2 battles the ally or enemy colour, otherwise the others' one.
  static rt::Color GetNameTextColor(const PlayerRootScript* player);
  static inline const rt::Color NameColorTeam{36 / 255.0f, 239 / 255.0f, 1.0f, 1.0f};
  static inline const rt::Color NameColorEnemy{1.0f, 24 / 255.0f, 0.0f, 1.0f};
  // The local player's name and everybody else's.
  static inline const rt::Color NameColorSelf{71 / 255.0f, 1.0f, 52 / 255.0f, 1.0f};
  static inline const rt::Color NameColorOther{1.0f, 1.0f, 1.0f, 1.0f};
  // The same as rich-text colour values (RRGGBBAA, without '#').
  static inline const std::string NameColorSelfForRichText = "47FF34FF";
  static inline const std::string NameColorOtherForRichText = "FFFFFFFF";

  rt::Ref<rt::GameObject> obj_panel;
  rt::Ref<rt::GameObject> m_panelInRoom;
  // Shown only while the list is expanded.
  std::vector<rt::Ref<rt::GameObject>> obj_to_hide;
  rt::Ref<rt::GameObject> obj_arraw;
  std::vector<RoomPersonInfo> m_roomPersonInfoList;
  std::vector<GamePersonInfo> m_gamePersonInfoList;
  std::vector<rt::Ref<PlayerRootScript>> sort_list;
  // Expanded.
  bool Visible = true;
  bool has_init = false;

 private:
  static inline rt::Ref<UIRankList> ins_;
  friend struct UIRankListReset;
};
