#pragma once
// One row of the layer lists: selects, shows or hides, moves and deletes the layer it stands for.
// Made from the editor template "LayerItem", which sets the control fields.
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"

namespace rt {
class Button;
class Text;
class Toggle;
}  // namespace rt

class UIPanelLayerItem : public rt::ScriptBehaviour {
 public:
  // The layer this row stands for; -1 before a binding.
  int layerIndex = -1;
  rt::Ref<rt::Text> txtName;
  // Shown while this layer is the edit layer.
  rt::Ref<rt::GameObject> objSelectedBkg;
  rt::Ref<rt::Button> btnDelete, btnMoveUp, btnMoveDown;
  rt::Ref<rt::Button> btnLayerClick;  // optional
  rt::Ref<rt::Toggle> toggleVisible;

  // The label of layer n by band: "背景层" n, "地形层" (n - 20), "前景层" (n - 40).
  static std::string Label(int n);

  // Binds the controls (at the row's first activation).
  void Awake() override;
  // Takes the record's layer: the first terrain layer loses its delete button, the highlight
  // follows the edit layer, terrain rows always take their label and decoration rows only while
  // their label is empty. Always true.
  template <class Data>
  bool InitData(const Data& data) {
    return Bind(data.layerIndex);
  }
  bool Bind(int index);
  void OnUnSelect();

  void OnClickBtnDelete();
  void OnClickBtnMoveUp();
  void OnClickBtnMoveDown();
  // Selects without the layer manager's refresh: the second list's old highlight goes.
  void OnClickBtnLayerClick();
  // Shows or hides the layer's content; its record keeps it in the list.
  void OnToggleClick(rt::Toggle* toggle, bool isOn);
};

namespace rt {
class RectTransform;
}

// The 60 rows of a layer list (row k stands for layer k + 1) under the list content.
struct LayerRows {
  rt::Ref<rt::RectTransform> content;
  std::vector<rt::Ref<UIPanelLayerItem>> items;

  // Destroys the rows of an earlier build, then makes 60 inactive rows from "LayerItem" under the
  // content (under `fallback` without one); fewer when the template cannot be loaded.
  void Build(rt::Transform* fallback);
  // Row n - 1 active and bound for each layer n whose record is visible; the others inactive.
  void Refresh();
  // Destroys every row.
  void Clear();
  // The active rows.
  int Count() const;
  // The content keeps its width and takes the height count x rowHeight + 20.
  void Resize(int count, float rowHeight);
};
