#pragma once
// Outfit descriptions of the showcase avatars: one show (a suit or single piece) with the types and
// skins it conflicts with, and the dressing state of one slot.
#include <memory>
#include <string>
#include <vector>

enum class ItemCloth_Type : int {
  ItemCloth_Type_Begin = 0,
  ItemCloth_Type_Head = 1,
  ItemCloth_Type_Body = 2,
  ItemCloth_Type_Leg = 3,
  ItemCloth_Type_Feet = 4,
  ItemCloth_Type_Face = 5,
  ItemCloth_Type_Hat = 6,
  ItemCloth_Type_Hand = 7,
  ItemCloth_Type_Bag = 8,
  ItemCloth_Type_Suit = 30,
  ItemCloth_Type_Max = 31,
};

class CSkinShowInfo {
 public:
  // A show from a JSON object keyed by the field names; null (with an error line) when the text
  // is not such an object.
  static std::shared_ptr<CSkinShowInfo> ParseJson(const std::string& json);
  std::string GetSkinName(ItemCloth_Type clothType) const;
  bool IsTypeConflict(int type) const;
  bool IsSkinIdConflict(int skinId) const;
  // Conflicts with head, body and legs: a whole suit.
  bool IsSSuit() const;
  // Conflicts with body and legs.
  bool IsBLSuit() const;

  int id = 0;
  int type = 0;
  std::string head, torso, hip, knee, face, hat, hand, bag;
  std::shared_ptr<std::vector<int>> conflict_type;
  std::shared_ptr<std::vector<int>> conflict_skinid;
};

class DressInfo {
 public:
  bool IsHide() const { return m_isHide; }
  const std::shared_ptr<CSkinShowInfo>& SkinShow() const { return m_skinShow; }
  const std::shared_ptr<CSkinShowInfo>& HideSkinShow() const { return m_hideSkinShow; }
  // A show the current one conflicts with is kept hidden (false); otherwise it is shown (true).
  bool SetValue(std::shared_ptr<CSkinShowInfo> skinShow);
  bool SetValue(std::shared_ptr<CSkinShowInfo> skinShow, bool isHide);
  void SetValue(bool isHide) { m_isHide = isHide; }
  // A hidden show comes forward; without one the slot empties.
  void Reset();
  std::shared_ptr<DressInfo> Clone() const;
  void Clear();

  bool m_isHide = true;
  std::shared_ptr<CSkinShowInfo> m_skinShow;
  std::shared_ptr<CSkinShowInfo> m_hideSkinShow;
};
