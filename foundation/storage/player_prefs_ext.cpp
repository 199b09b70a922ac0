/*
 * Forwards each typed call to the engine's preference store after KeyOf has put the account id in
 * front of the key. The id is read anew on every call, so a change of account switches to the
 * other set of values at once. Save and DeleteAll take no key and act on the whole store.
 */
#include "foundation/storage/player_prefs_ext.h"

#include "foundation/config/static_data.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"

// With uuid "42" the key "volume" becomes "42__volume"; with no uuid set it becomes "__volume", a
// set of values shared by all use without an account.
std::string PlayerPrefsExt::KeyOf(const std::string& key) {
  return (StaticData::uuid ? *StaticData::uuid : std::string()) + "__" + key;
}

void PlayerPrefsExt::SetString(const std::string& key, const std::string& value) {
  rt::PlayerPrefs::SetString(KeyOf(key), value);
}
void PlayerPrefsExt::SetInt(const std::string& key, int value) { rt::PlayerPrefs::SetInt(KeyOf(key), value); }
void PlayerPrefsExt::SetBool(const std::string& key, bool value) { rt::PlayerPrefs::SetInt(KeyOf(key), value ? 1 : 0); }
void PlayerPrefsExt::SetFloat(const std::string& key, float value) { rt::PlayerPrefs::SetFloat(KeyOf(key), value); }
std::string PlayerPrefsExt::GetString(const std::string& key) { return rt::PlayerPrefs::GetString(KeyOf(key)); }
int PlayerPrefsExt::GetInt(const std::string& key) { return rt::PlayerPrefs::GetInt(KeyOf(key)); }
// Shares the integer store with GetInt, so a key written by SetInt with 2 reads as false here.
bool PlayerPrefsExt::GetBool(const std::string& key) { return rt::PlayerPrefs::GetInt(KeyOf(key)) == 1; }
float PlayerPrefsExt::GetFloat(const std::string& key, float) { return rt::PlayerPrefs::GetFloat(KeyOf(key)); }
bool PlayerPrefsExt::HasKey(const std::string& key) { return rt::PlayerPrefs::HasKey(KeyOf(key)); }
void PlayerPrefsExt::DeleteKey(const std::string& key) {
  rt::PlayerPrefs::DeleteKey(KeyOf(key));
  rt::PlayerPrefs::Save();
}
void PlayerPrefsExt::Save() { rt::PlayerPrefs::Save(); }
void PlayerPrefsExt::DeleteAll() { rt::PlayerPrefs::DeleteAll(); }

// Makes the methods available by name through the type registry; KeyOf is not listed, so callers
// by name pass unprefixed keys.
RT_TYPE(PlayerPrefsExt) {
  t.Method("SetString", &PlayerPrefsExt::SetString);
  t.Method("SetInt", &PlayerPrefsExt::SetInt);
  t.Method("SetBool", &PlayerPrefsExt::SetBool);
  t.Method("SetFloat", &PlayerPrefsExt::SetFloat);
  t.Method("GetString", &PlayerPrefsExt::GetString);
  t.Method("GetInt", &PlayerPrefsExt::GetInt);
  t.Method("GetBool", &PlayerPrefsExt::GetBool);
  t.Method("GetFloat", &PlayerPrefsExt::GetFloat);
  t.Method("HasKey", &PlayerPrefsExt::HasKey);
  t.Method("DeleteKey", &PlayerPrefsExt::DeleteKey);
  t.Method("Save", &PlayerPrefsExt::Save);
  t.Method("DeleteAll", &PlayerPrefsExt::DeleteAll);
}
