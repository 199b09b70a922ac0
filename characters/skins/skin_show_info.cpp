/*
 * Reads shows from JSON, answers which skin each clothing slot uses and what a show conflicts
 * with, and keeps the state of one dressed slot. DressInfo holds the show being worn and at most
 * one that was put aside because the worn one conflicts with it. SetValue decides between the two
 * and Reset brings the one put aside back. Shows are passed as shared pointers, so several holders
 * may refer to the same one.
 */
#include "characters/skins/skin_show_info.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"

namespace {

// A missing list holds nothing, just like an empty one; only DressInfo::SetValue tells them apart.
bool Holds(const std::shared_ptr<std::vector<int>>& list, int v) {
  return list && std::find(list->begin(), list->end(), v) != list->end();
}

}  // namespace

// All or nothing: the helpers below throw on a bad value, and the catch logs it and returns null,
// so no half-filled show gets out. A key that is missing or null keeps the field's default.
std::shared_ptr<CSkinShowInfo> CSkinShowInfo::ParseJson(const std::string& json) {
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(json, j, why)) {
    rt::Debug::LogError(why);
    return nullptr;
  }
  if (!j.is_object()) {
    rt::Debug::LogError("a show is described by a JSON object, not " + rt::DescribeJson(j, 40));
    return nullptr;
  }
  try {
    auto info = std::make_shared<CSkinShowInfo>();
    // The JSON library leaves a number outside the int range undefined: refuse it.
    auto whole = [](const rt::Json& v, const char* key) {
      // Integers are compared in their own signedness, so a huge unsigned value can't wrap into
      // range. Fractions are cut toward zero, hence the open bounds one past the int limits:
      // 2147483647.9 fits and becomes 2147483647, while 2147483648.0 is refused. Text counts as
      // fitting here and makes get<int>() throw instead.
      const bool fits =
          v.is_number_integer()
              ? (v.is_number_unsigned() ? std::in_range<int>(v.get<uint64_t>()) : std::in_range<int>(v.get<int64_t>()))
              : !v.is_number_float() || (v.get<double>() > -2147483649.0 && v.get<double>() < 2147483648.0);
      if (!fits) throw std::out_of_range(std::string(key) + ": " + rt::DescribeJson(v, 40) + " does not fit an int");
      return v.get<int>();
    };
    auto num = [&](const char* key, int& out) {
      if (auto it = j.find(key); it != j.end() && !it->is_null()) out = whole(*it, key);
    };
    auto text = [&](const char* key, std::string& out) {
      if (auto it = j.find(key); it != j.end() && !it->is_null()) out = it->get<std::string>();
    };
    auto list = [&](const char* key, std::shared_ptr<std::vector<int>>& out) {
      auto it = j.find(key);
      if (it == j.end() || it->is_null()) return;
      if (!it->is_array()) throw std::invalid_argument(std::string(key) + " is not a list");
      // An empty JSON array yields an empty list rather than a null one, which matters to
      // DressInfo::SetValue.
      out = std::make_shared<std::vector<int>>();
      for (const rt::Json& v : *it) out->push_back(whole(v, key));
    };
    num("id", info->id);
    num("type", info->type);
    text("head", info->head), text("torso", info->torso), text("hip", info->hip), text("knee", info->knee);
    text("face", info->face), text("hat", info->hat), text("hand", info->hand), text("bag", info->bag);
    list("conflict_type", info->conflict_type);
    list("conflict_skinid", info->conflict_skinid);
    return info;
  } catch (const std::exception& e) {
    rt::Debug::LogError(e.what());
    return nullptr;
  }
}

// The fields don't carry the slots' names: Body reads torso, Leg reads hip and Feet reads knee. An
// unlisted slot gives an empty name.
std::string CSkinShowInfo::GetSkinName(ItemCloth_Type clothType) const {
  using C = ItemCloth_Type;
  switch (clothType) {
    case C::ItemCloth_Type_Head:
      return head;
    case C::ItemCloth_Type_Body:
      return torso;
    case C::ItemCloth_Type_Leg:
      return hip;
    case C::ItemCloth_Type_Feet:
      return knee;
    case C::ItemCloth_Type_Face:
      return face;
    case C::ItemCloth_Type_Hat:
      return hat;
    case C::ItemCloth_Type_Hand:
      return hand;
    case C::ItemCloth_Type_Bag:
      return bag;
    default:
      return "";
  }
}

bool CSkinShowInfo::IsTypeConflict(int t) const { return Holds(conflict_type, t); }
bool CSkinShowInfo::IsSkinIdConflict(int skinId) const { return Holds(conflict_skinid, skinId); }
// A list with 1, 2 and 3 satisfies both this and IsBLSuit, so test this one first when telling
// them apart; a list with just 2 and 3 satisfies only the other.
bool CSkinShowInfo::IsSSuit() const {
  return Holds(conflict_type, 1) && Holds(conflict_type, 2) && Holds(conflict_type, 3);
}
bool CSkinShowInfo::IsBLSuit() const { return Holds(conflict_type, 2) && Holds(conflict_type, 3); }

bool DressInfo::SetValue(std::shared_ptr<CSkinShowInfo> skinShow) {
  // Only the worn show's lists count, and both must be present for any conflict to be found. If it
  // lists type 2 and a show of type 2 is offered, the worn one stays, the new one is put aside in
  // place of any earlier one, and the result is false. A null show is accepted and empties the
  // slot.
  if (skinShow && m_skinShow && m_skinShow->conflict_type && m_skinShow->conflict_skinid &&
      (m_skinShow->IsTypeConflict(skinShow->type) || m_skinShow->IsSkinIdConflict(skinShow->id))) {
    m_hideSkinShow = std::move(skinShow);
    return false;
  }
  m_skinShow = std::move(skinShow);
  return true;
}

bool DressInfo::SetValue(std::shared_ptr<CSkinShowInfo> skinShow, bool isHide) {
  // The flag is stored before the conflict test, so it changes even when the show is refused.
  m_isHide = isHide;
  return SetValue(std::move(skinShow));
}

// Takes off the worn show. One that was put aside moves up and becomes visible; a second call then
// finds none and leaves the slot empty and hidden.
void DressInfo::Reset() {
  if (m_hideSkinShow) {
    m_skinShow = std::move(m_hideSkinShow);
    m_hideSkinShow = nullptr;
    m_isHide = false;
  } else {
    m_skinShow = nullptr;
    m_isHide = true;
  }
}

// The copy shares the worn show instead of duplicating it, and the show put aside is not carried
// over.
std::shared_ptr<DressInfo> DressInfo::Clone() const {
  auto d = std::make_shared<DressInfo>();
  d->m_skinShow = m_skinShow;
  d->m_isHide = m_isHide;
  return d;
}

// Unlike Reset, this also drops the show put aside, so nothing comes back.
void DressInfo::Clear() {
  m_isHide = true;
  m_skinShow = nullptr;
  m_hideSkinShow = nullptr;
}
