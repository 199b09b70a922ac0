/*
 * Gives the player a random nickname. Awake must fetch the list before Start or a click, since
 * both go through Draw, which does nothing on an empty list.
 */
#include "account/bridge/input_name_button.h"

#include "account/bridge/player_name_list.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/widgets.h"

namespace {
constexpr const char* kPlayerName = "PlayerName";
}

void inputNameButton::Awake() { nameList = PlayerNameList::GetPlayerNameList(); }

void inputNameButton::Start() {
  // A name chosen earlier stays; an empty one counts as none.
  if (!rt::PlayerPrefs::GetString(kPlayerName).empty()) return;
  if (Draw()) rt::PlayerPrefs::Save();
}

void inputNameButton::OnClickShot() { Draw(); }

bool inputNameButton::Draw() {
  if (nameList.empty()) return false;
  // Relies on the integer Range leaving out its upper bound: with 3 names the index must be 0, 1
  // or 2.
  const std::string& name = nameList[size_t(rt::Random::Range(0, int(nameList.size())))];
  rt::PlayerPrefs::SetString(kPlayerName, name);
  // The name is already stored by now, so a missing field costs only the display.
  rt::InputField* field = nameField ? nameField->GetComponent<rt::InputField>() : nullptr;
  if (field) field->SetText(name);
  rt::Debug::Log("name is " + (field ? field->text() : std::string()));
  return true;
}

RT_TYPE(inputNameButton, rt::ScriptBehaviour) {
  t.Field("nameField", &inputNameButton::nameField);
  t.Method("OnClickShot", &inputNameButton::OnClickShot);
}
