/*
 * Tells which kind of control a UI object is and derives a click handler name from the object's
 * name. The kind comes from probing the object for components in a fixed order, where the position
 * in the table is also the number returned. The handler name is plain text work on the object's
 * name and does not depend on that number.
 */
#include "ui/widgets/ui_marker.h"

#include <array>
#include <cctype>

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "ui/widgets/layout_group_ext.h"
#include "ui/widgets/lazy_button.h"

namespace {

using Carries = bool (*)(const rt::GameObject*);
// Each instance is a plain function of one signature, which lets the component tests sit in a
// constexpr table.
template <class T>
bool Has(const rt::GameObject* go) {
  return go->GetComponent<T>() != nullptr;
}

// The kinds in marker order: an object with several kinds gets the first.
constexpr std::array<Carries, 15> kKinds = {Has<rt::InputField>,
                                            Has<rt::ScrollRect>,
                                            Has<rt::Button>,
                                            Has<rt::Toggle>,
                                            Has<rt::ToggleGroup>,
                                            Has<rt::Slider>,
                                            Has<rt::Dropdown>,
                                            Has<rt::GridLayoutGroup>,
                                            Has<rt::Image>,
                                            Has<rt::RawImage>,
                                            Has<rt::Text>,
                                            Has<rt::CanvasGroup>,
                                            Has<rt::VerticalLayoutGroup>,
                                            Has<rt::HorizontalLayoutGroup>,
                                            Has<VerticalLayoutGroupExt>};
// The place of rt::Button in kKinds; it has to move along if the table is reordered.
constexpr int kButtonKind = 2;

}  // namespace

// Positions in kKinds must equal the MarkerType values, since the index is returned as it is. The
// first match wins: an object with both a Button and an Image gives 2, not 8.
int UIMarker::GetMarkType() const {
  const rt::GameObject* go = gameObject();
  for (size_t k = 0; k < kKinds.size(); ++k) {
    // The sub-kind: a lazy button is a kind of button.
    if (int(k) == kButtonKind && Has<LazyButton>(go)) return int(MarkerType::LazyButton);
    if (kKinds[k](go)) return int(k);
  }
  return int(MarkerType::None);
}

// For example "btn_Start_Game" is lowered to "btn_start_game", loses "btn", and the pieces "start"
// and "game" give "OnClickStartGame".
std::string UIMarker::GetCustomTableKV() const {
  if (!gameObject()->GetComponent<rt::Button>()) return "";
  std::string name = gameObject()->name();
  // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
  // allow.
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Three characters, not bytes (a character's continuation bytes go with it).
  auto it = name.begin();
  for (int i = 0; i < 3 && it != name.end(); ++i) {
    ++it;
    while (it != name.end() && (static_cast<unsigned char>(*it) & 0xC0) == 0x80) ++it;
  }
  std::string rest(it, name.end()), out = "OnClick";
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('_', start);
    if (end == std::string::npos) end = rest.size();
    std::string piece = rest.substr(start, end - start);
    // Leading or doubled underscores give empty pieces, which add nothing.
    if (!piece.empty()) {
      piece[0] = char(std::toupper(static_cast<unsigned char>(piece[0])));
      out += piece;
    }
    // After the last piece `end` is rest.size(), so this passes the size and ends the loop.
    start = end + 1;
  }
  return out;
}

RT_TYPE(UIMarker::MarkerType) {
  using M = UIMarker::MarkerType;
  RT_ENUM_VALUES(t, M, None, InputField, ScrollRect, Button, Toggle, ToggleGroup, Slider, Dropdown, GridLayoutGroup,
                 Image, RawImage, Text, CanvasGroup, VerticalLayoutGroup, HorizontalLayoutGroup, VerticalLayoutGroupExt,
                 DynamicInfinityItem);
  RT_ENUM_VALUES(t, M, DynamicInfinityListRenderer);
  RT_ENUM_VALUES(t, M, SubTypeStartIndex, LazyButton);
}
RT_TYPE(UIMarker, rt::ScriptBehaviour) { t.Field("Brief", &UIMarker::Brief); }
RT_TYPE(UICanvasHelper, rt::ScriptBehaviour) {}
