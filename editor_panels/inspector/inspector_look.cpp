/*
 * Builds the inspector's templates, storage and window from plain UI objects, and writes them out
 * as text. Small helpers make a rectangle, text, image or control; the template functions combine
 * them under an inactive holder, add the editor component, wire its references and capture the
 * result as a prefab, so a reference has to be set before the capture. MakeEditors runs them all
 * and returns the prefabs by registry index, an order that MakeStorage and WriteContent keep. The
 * collider toggle has no index and travels through a file-level pointer instead.
 */
#include "editor_panels/inspector/inspector_look.h"

#include <string>

#include "editor_panels/inspector/component_editors.h"
#include "editor_panels/inspector/inspector_window.h"
#include "editor_panels/inspector/list_editors.h"
#include "editor_panels/inspector/scalar_editors.h"
#include "editor_panels/inspector/vector_editors.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/layout.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"

namespace inspector_look {
namespace {

using rt::Color;
using rt::Vector2;

const Color kBack{0.22f, 0.22f, 0.24f, 1};
const Color kHeaderBack{0.3f, 0.3f, 0.34f, 1};
const Color kFieldBack{0.12f, 0.12f, 0.13f, 1};
const Color kLabel{0.85f, 0.85f, 0.85f, 1};
const Color kValue{0.92f, 0.92f, 0.92f, 1};
const Color kWhite{1, 1, 1, 1};  // colour swatches and the alpha bar: the only pure white drawn
const Color kMark{0.4f, 0.7f, 1, 1};
constexpr float kLabelShare = 0.4f;  // the label's part of a row's width
constexpr int kFontSize = 12;

// Anchors are fractions of the parent and offsets are pixels from them. With both x anchors at 0,
// offsets 2 and 14 give a strip 12 pixels wide; with anchors 0 and 1, offsets 2 and -2 give the
// parent's width less 4.
rt::RectTransform* Rect(const std::string& name, rt::Component* parent, Vector2 amin, Vector2 amax, Vector2 omin = {},
                        Vector2 omax = {}) {
  auto* r = rt::GameObject::Create(name, parent->transform())->AddComponent<rt::RectTransform>();
  r->SetAnchorMin(amin);
  r->SetAnchorMax(amax);
  r->SetOffsetMin(omin);
  r->SetOffsetMax(omax);
  return r;
}

// A row's root: full width, fixed height, laid out by the panel it goes into.
rt::RectTransform* RowRoot(const std::string& name, rt::Component* parent, float height) {
  auto* r = Rect(name, parent, {0, 1}, {1, 1});
  r->SetPivot({0.5f, 1});
  // Both vertical anchors lie on the parent's top edge, so the delta is the height itself; across
  // the stretched width a delta of 0 means the full width. The LayoutElement repeats the height
  // because a stacking parent sizes its children by preferred height.
  r->SetSizeDelta({0, height});
  r->gameObject()->AddComponent<rt::LayoutElement>()->SetPreferredHeight(height);
  return r;
}

rt::Text* MakeText(const std::string& name, rt::Component* parent, Vector2 amin, Vector2 amax, const std::string& text,
                   Color color, Vector2 omin = {2, 0}, Vector2 omax = {-2, 0}) {
  auto* t = Rect(name, parent, amin, amax, omin, omax)->gameObject()->AddComponent<rt::Text>();
  t->SetFontSize(kFontSize);
  t->SetAlignment(rt::TextAnchor::MiddleLeft);
  t->SetColor(color);
  t->SetText(text);
  return t;
}

rt::Image* MakeImage(const std::string& name, rt::Component* parent, Vector2 amin, Vector2 amax, Color color,
                     Vector2 omin = {}, Vector2 omax = {}) {
  auto* i = Rect(name, parent, amin, amax, omin, omax)->gameObject()->AddComponent<rt::Image>();
  i->SetColor(color);
  return i;
}

// The background image, the InputField and the outer rectangle share one object, with the text as
// a child. Callers reach that rectangle through the returned field when they need to replace the
// 1-pixel inset set here.
rt::InputField* MakeField(const std::string& name, rt::Component* parent, Vector2 amin, Vector2 amax) {
  rt::Image* back = MakeImage(name, parent, amin, amax, kFieldBack, {1, 1}, {-1, -1});
  rt::Text* text = MakeText("Text", back->transform(), {0, 0}, {1, 1}, "", kValue);
  auto* field = back->gameObject()->AddComponent<rt::InputField>();
  field->SetTargetGraphic(back);
  field->SetTextComponent(text);
  return field;
}

rt::Toggle* MakeToggle(const std::string& name, rt::Component* parent, Vector2 amin, Vector2 amax, Vector2 omin,
                       Vector2 omax, Color mark = kMark) {
  rt::Image* back = MakeImage(name, parent, amin, amax, kFieldBack, omin, omax);
  rt::Image* check = MakeImage("Checkmark", back->transform(), {0, 0}, {1, 1}, mark, {3, 3}, {-3, -3});
  auto* toggle = back->gameObject()->AddComponent<rt::Toggle>();
  toggle->SetTargetGraphic(back);
  toggle->SetGraphic(check);
  return toggle;
}

rt::Button* MakeButton(const std::string& name, rt::Component* parent, Vector2 amin, Vector2 amax, Vector2 omin,
                       Vector2 omax, const std::string& caption) {
  rt::Image* back = MakeImage(name, parent, amin, amax, kHeaderBack, omin, omax);
  if (!caption.empty()) MakeText("Text", back->transform(), {0, 0}, {1, 1}, caption, kLabel);
  auto* button = back->gameObject()->AddComponent<rt::Button>();
  button->SetTargetGraphic(back);
  return button;
}

// Makes an object's height follow its contents: the group stacks the children at their preferred
// heights and full width, and the fitter gives the object the height they need together. With
// height expansion on, spare space would be spread over the rows.
rt::VerticalLayoutGroup* Stack(rt::GameObject* go) {
  auto* v = go->AddComponent<rt::VerticalLayoutGroup>();
  v->SetChildControlHeight(true);
  v->SetChildControlWidth(true);
  v->SetChildForceExpandHeight(false);
  v->SetChildForceExpandWidth(true);
  auto* fit = go->AddComponent<rt::ContentSizeFitter>();
  fit->SetVerticalFit(rt::ContentSizeFitter::FitMode::PreferredSize);
  return v;
}

// A panel that stacks rows, below a header of `top` pixels inside a stacking root.
rt::RectTransform* Panel(const std::string& name, rt::Component* parent) {
  auto* r = Rect(name, parent, {0, 1}, {1, 1});
  r->SetPivot({0.5f, 1});
  Stack(r->gameObject());
  return r;
}

rt::Text* RowLabel(rt::Component* row, const std::string& text = "Label") {
  return MakeText("Label", row, {0, 0}, {kLabelShare, 1}, text, kLabel);
}

template <class E>
E* Editor(rt::RectTransform* root) {
  return root->gameObject()->AddComponent<E>();
}

// Fields side by side over the value part of a row, each with its one-letter label.
std::vector<rt::InputField*> Fields(rt::Component* row, const char* letters, std::vector<rt::Ref<DragField>>* drags) {
  std::vector<rt::InputField*> out;
  const int n = int(std::char_traits<char>::length(letters));
  for (int i = 0; i < n; ++i) {
    // Splits the part right of the label into n equal columns from a to b. For "XYZ" they are 0.4
    // to 0.6, 0.6 to 0.8 and 0.8 to 1; for "XY", 0.4 to 0.7 and 0.7 to 1.
    const float a = kLabelShare + (1 - kLabelShare) * float(i) / float(n);
    const float b = kLabelShare + (1 - kLabelShare) * float(i + 1) / float(n);
    rt::Text* letter =
        MakeText(std::string(1, letters[i]), row, {a, 0}, {a, 1}, std::string(1, letters[i]), kLabel, {0, 0}, {12, 0});
    rt::InputField* field = MakeField(std::string(1, letters[i]) + "Input", row, {a, 0}, {b, 1});
    auto* r = field->gameObject()->GetComponent<rt::RectTransform>();
    // The letter covers the column's first 12 pixels, so the left inset grows from 1 to 13 to
    // start the field beside it.
    r->SetOffsetMin({13, 1});
    out.push_back(field);
    // With a null list the letters get no DragField; otherwise the handles are appended in letter
    // order, matching the returned fields.
    if (drags) {
      auto* drag = letter->gameObject()->AddComponent<DragField>();
      drag->Field = field;
      drags->push_back(drag);
    }
  }
  return out;
}

// The header of a nesting row: the expander toggle with the row's label beside it.
rt::Toggle* ExpanderHeader(rt::Component* root, rt::Text*& label) {
  auto* header = RowRoot("Header", root, kRowHeight);
  rt::Toggle* expander = MakeToggle("Expander", header, {0, 0}, {0, 1}, {2, 4}, {14, -4}, kLabel);
  label = MakeText("Label", header, {0, 0}, {1, 1}, "Label", kLabel, {18, 0}, {-2, 0});
  return expander;
}

// Builds under an inactive holder (so no component wakes), captures the root as a template.
rt::Prefab* Capture(rt::GameObject*, rt::RectTransform* root, const std::string& name) {
  // WriteContent builds both the file path and the asset path from this name, so it has to be
  // unique among the captured templates.
  auto* prefab = rt::Object::New<rt::Prefab>(rt::Template::Capture(root->gameObject()));
  prefab->SetName(name);
  return prefab;
}

rt::RectTransform* Begin(rt::GameObject* holder, const std::string& name, float height) {
  return RowRoot(name, holder->transform(), height);
}

// Adds label, input and, if asked for, a drag handle that sits on the label and points at the
// input. The requires test lets an editor type without m_dragField compile; for such a type the
// drag argument has no effect.
template <class E>
void TextRow(E* e, rt::Component* row, bool drag) {
  e->Label = RowLabel(row);
  e->m_input = MakeField("Input", row, {kLabelShare, 0}, {1, 1});
  if constexpr (requires { e->m_dragField; })
    if (drag) {
      auto* d = e->Label->gameObject()->template AddComponent<DragField>();
      d->Field = e->m_input;
      e->m_dragField = d;
    }
}

// Builds the one-row value templates by registry index. An index without a case would give a bare
// row with no editor component, so the list in MakeEditors and the cases here must agree.
rt::Prefab* Scalar(rt::GameObject* holder, int index) {
  auto* root = Begin(holder, "Editor" + std::to_string(index), kRowHeight);
  switch (index) {
    case 3: {
      auto* e = Editor<BoolEditor>(root);
      e->Label = RowLabel(root);
      // Offsets 1 to 17 from the label's edge, and 2 pixels off the top and bottom of a 20-pixel
      // row, make a 16 by 16 box.
      e->m_input = MakeToggle("Toggle", root, {kLabelShare, 0}, {kLabelShare, 1}, {1, 2}, {17, -2});
      break;
    }
    case 7:
      TextRow(Editor<StringEditor>(root), root, false);
      break;
    case 8:
      TextRow(Editor<IntEditor>(root), root, true);
      break;
    case 9: {
      auto* e = Editor<FloatEditor>(root);
      TextRow(e, root, false);
      e->m_input->gameObject()->AddComponent<FloatValidator>();
      break;
    }
    case 4: {
      auto* e = Editor<EnumEditor>(root);
      e->Label = RowLabel(root);
      rt::Image* back = MakeImage("Dropdown", root, {kLabelShare, 0}, {1, 1}, kFieldBack, {1, 1}, {-1, -1});
      auto* dropdown = back->gameObject()->AddComponent<rt::Dropdown>();
      dropdown->SetTargetGraphic(back);
      dropdown->SetCaptionText(MakeText("Caption", back->transform(), {0, 0}, {1, 1}, "", kValue));
      e->m_input = dropdown;
      break;
    }
    case 15: {
      auto* e = Editor<ColorEditor>(root);
      e->Label = RowLabel(root);
      rt::Button* select = MakeButton("Select", root, {kLabelShare, 0}, {1, 1}, {1, 1}, {-1, -1}, "");
      e->BtnSelect = select;
      // The button has no caption; its face is the swatch in the upper three quarters and the
      // alpha bar in the lowest quarter. The bar's pivot is on its left edge, so scaling it keeps
      // the left end in place.
      e->MainColor = MakeImage("Color", select->transform(), {0, 0.25f}, {1, 1}, kWhite, {1, 0}, {-1, -1});
      rt::Image* bar = MakeImage("Alpha", select->transform(), {0, 0}, {1, 0.25f}, kWhite, {1, 1}, {-1, 0});
      auto* rect = bar->gameObject()->GetComponent<rt::RectTransform>();
      rect->SetPivot({0, 0.5f});
      e->Alpha = rect;
      break;
    }
    case 2: {
      auto* e = Editor<ObjectEditor>(root);
      e->Label = RowLabel(root);
      rt::InputField* input = MakeField("Input", root, {kLabelShare, 0}, {1, 1});
      input->readOnly = true;
      e->Input = input;
      rt::Image* highlight = MakeImage("DragHighlight", input->transform(), {0, 0}, {1, 1}, {0.4f, 0.7f, 1, 0.35f});
      highlight->gameObject()->SetActive(false);
      e->DragHighlight = highlight->gameObject();
      e->BtnSelect = MakeButton("Select", root, {1, 0}, {1, 1}, {-18, 2}, {-2, -2}, "o");
      break;
    }
    default:
      break;
  }
  return Capture(holder, root, "Editor" + std::to_string(index));
}

rt::Prefab* Vector(rt::GameObject* holder, int index) {
  const std::string name = "Editor" + std::to_string(index);
  if (index == 13 || index == 14) {
    // One line for the label and one for each of the four parts: 5 times 20 is 100 pixels. This
    // root has no layout group, so offsets from its top edge place the lines.
    auto* root = Begin(holder, name, kRowHeight * 5);
    auto fill = [&](auto* e) {
      e->Label = MakeText("Label", root, {0, 1}, {1, 1}, "Label", kLabel, {2, -kRowHeight}, {-2, 0});
      e->m_expander = e->Label->gameObject()->template GetComponent<rt::RectTransform>();
      const char* letters = "XYZW";
      rt::Ref<rt::InputField>* inputs[] = {&e->m_xInput, &e->m_yInput, &e->m_zInput, &e->m_wInput};
      rt::Ref<rt::RectTransform>* labels[] = {&e->m_xLabel, &e->m_yLabel, &e->m_zLabel, &e->m_wLabel};
      for (int i = 0; i < 4; ++i) {
        // The label line takes 0 to -20, so X runs from -20 to -40 and W from -80 to -100, the
        // root's bottom edge.
        const float top = -kRowHeight * float(i + 1);
        rt::Text* l = MakeText(std::string(1, letters[i]), root, {0, 1}, {kLabelShare, 1}, std::string(1, letters[i]),
                               kLabel, {2, top - kRowHeight}, {0, top});
        *labels[i] = l->gameObject()->template GetComponent<rt::RectTransform>();
        rt::InputField* f = MakeField(std::string(1, letters[i]) + "Input", root, {kLabelShare, 1}, {1, 1});
        auto* r = f->gameObject()->template GetComponent<rt::RectTransform>();
        // Both vertical anchors are at the top, where MakeField's insets of 1 and -1 would leave a
        // height of -2. These offsets put the field in its own line, 18 pixels high.
        r->SetOffsetMin({1, top - kRowHeight + 1});
        r->SetOffsetMax({-1, top - 1});
        *inputs[i] = f;
        auto* drag = l->gameObject()->template AddComponent<DragField>();
        drag->Field = f;
        e->m_dragFields.push_back(drag);
      }
    };
    if (index == 13)
      fill(Editor<Vector4Editor>(root));
    else
      fill(Editor<QuaternionEditor>(root));
    return Capture(holder, root, name);
  }
  auto* root = Begin(holder, name, kRowHeight);
  if (index == 11) {
    auto* e = Editor<Vector2Editor>(root);
    e->Label = RowLabel(root);
    // Of the templates built with Fields, this one alone collects drag handles; the three-part
    // rows pass null.
    auto f = Fields(root, "XY", &e->m_dragFields);
    e->m_xInput = f[0];
    e->m_yInput = f[1];
  } else {
    auto three = [&](auto* e) {
      e->Label = RowLabel(root);
      auto f = Fields(root, "XYZ", nullptr);
      e->m_xInput = f[0];
      e->m_yInput = f[1];
      e->m_zInput = f[2];
    };
    if (index == 12)
      three(Editor<Vector3Editor>(root));
    else
      three(Editor<SerializeVector3Editor>(root));
  }
  return Capture(holder, root, name);
}

// A number field beside a slider over the row's range.
rt::Prefab* RangeTemplate(rt::GameObject* holder) {
  auto* root = Begin(holder, "Editor10", kRowHeight);
  auto* e = Editor<RangeEditor>(root);
  e->Label = RowLabel(root);
  // The field gets 35% of the value part: 0.4 + 0.6 * 0.35 = 0.61, so it spans 0.4 to 0.61 and the
  // slider the rest.
  constexpr float split = kLabelShare + (1 - kLabelShare) * 0.35f;
  e->m_input = MakeField("Input", root, {kLabelShare, 0}, {split, 1});
  e->m_input->gameObject()->AddComponent<FloatValidator>();
  rt::Image* track = MakeImage("Slider", root, {split, 0}, {1, 1}, kFieldBack, {4, 7}, {-2, -7});
  auto* slider = track->gameObject()->AddComponent<SliderOverride>();
  slider->SetTargetGraphic(track);
  slider->SetHandleArea(track->gameObject()->GetComponent<rt::RectTransform>());
  e->m_slider = slider;
  return Capture(holder, root, "Editor10");
}

rt::Prefab* Bounds(rt::GameObject* holder) {
  auto* root = Begin(holder, "Editor16", kRowHeight * 3);
  auto* e = Editor<BoundsEditor>(root);
  e->Label = MakeText("Label", root, {0, 1}, {1, 1}, "Label", kLabel, {2, -kRowHeight}, {-2, 0});
  const char* names[] = {"Center", "Extents"};
  for (int i = 0; i < 2; ++i) {
    // Fixed lines below the label: Center from -20 to -40, Extents from -40 to -60. Each line
    // carries its own Vector3Editor, and the bounds editor only refers to the two.
    auto* row = Rect(names[i], root, {0, 1}, {1, 1}, {0, -kRowHeight * float(i + 2)}, {0, -kRowHeight * float(i + 1)});
    auto* v = row->gameObject()->AddComponent<Vector3Editor>();
    v->Label = RowLabel(row, names[i]);
    auto f = Fields(row, "XYZ", nullptr);
    v->m_xInput = f[0];
    v->m_yInput = f[1];
    v->m_zInput = f[2];
    (i == 0 ? e->m_center : e->m_extents) = v;
  }
  return Capture(holder, root, "Editor16");
}

rt::Prefab* Nesting(rt::GameObject* holder, int index) {
  const std::string name = "Editor" + std::to_string(index);
  // Starts from Rect rather than RowRoot because the height is not fixed: Stack derives it from
  // the header, the size row if there is one, and whatever the panel holds.
  auto* root = Rect(name, holder->transform(), {0, 1}, {1, 1});
  root->SetPivot({0.5f, 1});
  Stack(root->gameObject());
  rt::Text* label = nullptr;
  rt::Toggle* expander = ExpanderHeader(root, label);
  if (index == 1) {
    auto* e = Editor<CustomTypeEditor>(root);
    e->Label = label;
    e->Expander = expander;
    e->StartExpanded = true;
    e->Panel = Panel("Panel", root)->transform();
    return Capture(holder, root, name);
  }
  // The cast gives both branches a common type, as pointers to two sibling classes have none.
  // Index 5 makes the list editor, and 6, the other index that gets here, the array editor.
  IListEditor* e = index == 5 ? static_cast<IListEditor*>(Editor<ListEditor>(root)) : Editor<ArrayEditor>(root);
  e->Label = label;
  e->Expander = expander;
  e->StartExpanded = true;
  auto* size = RowRoot("Size", root, kRowHeight);
  e->SizeEditor = size->gameObject();
  e->SizeLabel = MakeText("SizeLabel", size, {0, 0}, {kLabelShare, 1}, "Size", kLabel);
  e->SizeInput = MakeField("SizeInput", size, {kLabelShare, 0}, {1, 1});
  e->Panel = Panel("Panel", root)->transform();
  return Capture(holder, root, name);
}

template <class E>
E* ComponentLook(rt::RectTransform* root) {
  auto* e = Editor<E>(root);
  auto* header = RowRoot("Header", root, kRowHeight + 4);
  MakeImage("Back", header, {0, 0}, {1, 1}, kHeaderBack);
  rt::Toggle* expander = MakeToggle("Expander", header, {0, 0}, {0, 1}, {2, 6}, {14, -6}, kLabel);
  e->Expander = expander;
  e->ExpanderGraphics = expander->gameObject();
  auto* enabledRow = Rect("Enabled", header, {0, 0}, {0, 1}, {16, 0}, {36, 0});
  auto* enabled = enabledRow->gameObject()->AddComponent<BoolEditor>();
  enabled->m_input = MakeToggle("Toggle", enabledRow, {0, 0}, {1, 1}, {2, 4}, {-2, -4});
  e->EnabledEditor = enabled;
  // The title runs from 40 pixels to 48 before the right edge, leaving room for the expander (2 to
  // 14), the enabled box (16 to 36) and the Reset button (the last 46 to 2).
  e->Header = MakeText("Header", header, {0, 0}, {1, 1}, "Component", kValue, {40, 0}, {-48, 0});
  e->ResetButton = MakeButton("Reset", header, {1, 0}, {1, 1}, {-46, 3}, {-2, -3}, "Reset");
  e->EditorsPanel = Panel("Editors", root)->transform();
  return e;
}

// Set again by each MakeEditors call, through index 18. WriteContent reads it straight after its
// own call, because the returned vector has no slot for it.
rt::Prefab* s_colliderToggle = nullptr;  // the collider editor's toggle template, made with it

rt::Prefab* ComponentTemplate(rt::GameObject* holder, int index) {
  const std::string name = "Editor" + std::to_string(index);
  auto* root = Rect(name, holder->transform(), {0, 1}, {1, 1});
  root->SetPivot({0.5f, 1});
  Stack(root->gameObject());
  if (index == 17) ComponentLook<ComponentEditor>(root);
  if (index == 19) ComponentLook<TransformEditor>(root);
  if (index == 18) {
    auto* e = ComponentLook<ColliderEditor>(root);
    // A child of the holder, not of the editor's root, so the toggle becomes a template of its own
    // and is not captured as part of the collider editor.
    auto* toggleRoot = RowRoot("EditCollider", holder->transform(), kRowHeight);
    rt::Image* box = MakeImage("Box", toggleRoot, {0, 0}, {0, 1}, kFieldBack, {2, 2}, {18, -2});
    auto* toggle = toggleRoot->gameObject()->AddComponent<rt::Toggle>();
    toggle->SetTargetGraphic(box);
    toggle->SetGraphic(MakeImage("Checkmark", box->transform(), {0, 0}, {1, 1}, kMark, {3, 3}, {-3, -3}));
    MakeText("Label", toggleRoot, {0, 0}, {1, 1}, "Edit Collider", kLabel, {22, 0}, {-2, 0});
    // The toggle is captured before the editor's root, so that the root's template already
    // contains the reference to it.
    e->ToggleButton = s_colliderToggle = Capture(holder, toggleRoot, "EditColliderToggle");
  }
  return Capture(holder, root, name);
}

rt::Prefab* ObjectTemplate(rt::GameObject* holder) {
  auto* root = Rect("Editor0", holder->transform(), {0, 1}, {1, 1});
  root->SetPivot({0.5f, 1});
  Stack(root->gameObject());
  auto* e = Editor<GameObjectEditor>(root);
  auto* header = RowRoot("Header", root, kRowHeight + 8);
  MakeImage("Back", header, {0, 0}, {1, 1}, kBack);
  e->TogEnableDisable = MakeToggle("Active", header, {0, 0}, {0, 1}, {4, 6}, {20, -6});
  e->InputName = MakeField("Name", header, {0, 0}, {1, 1});
  auto* r = e->InputName->gameObject()->GetComponent<rt::RectTransform>();
  r->SetOffsetMin({24, 4});
  r->SetOffsetMax({-4, -4});
  e->ComponentsPanel = Panel("Components", root)->transform();
  return Capture(holder, root, "Editor0");
}

}  // namespace

std::vector<rt::Prefab*> MakeEditors() {
  rt::GameObject* holder = rt::GameObject::Create("inspector look");
  // The holder is switched off before anything is built below it; components added under an active
  // object could wake half wired.
  holder->SetActive(false);
  // The calls below fill all 21 slots, so no null is left. A new index needs a larger vector and a
  // call of its own.
  std::vector<rt::Prefab*> out(21, nullptr);
  out[0] = ObjectTemplate(holder);
  out[1] = Nesting(holder, 1);
  for (int i : {2, 3, 4, 7, 8, 9, 15}) out[size_t(i)] = Scalar(holder, i);
  out[5] = Nesting(holder, 5);
  out[6] = Nesting(holder, 6);
  out[10] = RangeTemplate(holder);
  for (int i : {11, 12, 13, 14, 20}) out[size_t(i)] = Vector(holder, i);
  out[16] = Bounds(holder);
  for (int i : {17, 18, 19}) out[size_t(i)] = ComponentTemplate(holder, i);
  // The captured prefabs outlive these scratch objects. They now belong to the caller, and
  // WriteContent destroys its set once the text is written.
  rt::Object::DestroyImmediate(holder);
  return out;
}

EditorsMapStorage* MakeStorage() {
  rt::GameObject* go = rt::GameObject::Create("MapEditorsMap");
  go->SetActive(false);
  auto* storage = go->AddComponent<EditorsMapStorage>();
  // Pushed in index order, since a template's position in Editors is its registry index.
  for (rt::Prefab* p : MakeEditors()) storage->Editors.push_back(p);
  return storage;
}

std::string AssetPathOf(const std::string& name) {
  return std::string("Assets/RawResources/") + kFolder + "/" + name + ".prefab";
}

std::vector<ContentFile> WriteContent() {
  const std::vector<rt::Prefab*> editors = MakeEditors();
  std::vector<rt::Prefab*> all = editors;
  all.push_back(s_colliderToggle);
  // The window as a template of its own: a full-size rectangle to put under a canvas.
  rt::GameObject* holder = rt::GameObject::Create("holder");
  holder->SetActive(false);
  // MakeWindow switches its root on at the end, but under the inactive holder the window still
  // does not wake. Its reference to editors[0] is later written as a bundle reference.
  InspectorWindow* window = MakeWindow(holder->transform(), editors[0]);
  auto* windowTemplate = rt::Object::New<rt::Prefab>(rt::Template::Capture(window->gameObject()));
  windowTemplate->SetName("InspectorWindow");
  all.push_back(windowTemplate);

  // References to these templates are written as references to the bundle's assets.
  const rt::TemplateAssets::Locator previous = rt::TemplateAssets::GetLocator();
  // Matches by pointer and answers with the bundle and the path made from the name; other assets
  // go to the earlier locator, if there is one. The lambda holds all and previous by reference, so
  // it must not stay installed after this function returns.
  rt::TemplateAssets::SetLocator([&](const rt::Object* asset, rt::AssetPath& where) {
    for (rt::Prefab* p : all)
      if (p == asset) {
        where = {kBundle, AssetPathOf(p->name())};
        return true;
      }
    return previous ? previous(asset, where) : false;
  });
  std::vector<ContentFile> out;
  // The file path differs from the asset path: Editor0 is written to
  // bundles/inspector.ab/Inspector/Editor0.prefab but referred to as
  // Assets/RawResources/Inspector/Editor0.prefab.
  const std::string folder = std::string("bundles/") + kBundle + "/" + kFolder + "/";
  for (rt::Prefab* p : all) {
    // Copied under the inactive holder, so nothing wakes and changes what is written.
    rt::GameObject* copy = p->Instantiate(holder->transform(), false);
    out.push_back({folder + p->name() + ".prefab", rt::Template::Write(copy)});
    rt::Object::DestroyImmediate(copy);
  }
  // Written while the locator is still installed, so that the storage's entries come out as bundle
  // references. The object is the holder's child and is destroyed with it.
  rt::GameObject* storageRoot = rt::GameObject::Create(EditorsMapStorage::EditorsMapPrefabName, holder->transform());
  auto* storage = storageRoot->AddComponent<EditorsMapStorage>();
  for (rt::Prefab* p : editors) storage->Editors.push_back(p);
  out.push_back({std::string("resources/") + EditorsMapStorage::EditorsMapPrefabName + ".prefab",
                 rt::Template::Write(storageRoot)});
  // Restored only after the last Write, and before the templates it compares against are
  // destroyed.
  rt::TemplateAssets::SetLocator(previous);
  rt::Object::DestroyImmediate(holder);
  for (rt::Prefab* p : all) rt::Object::DestroyImmediate(p);
  return out;
}

InspectorWindow* MakeWindow(rt::Component* parent, rt::Prefab* gameObjectEditor) {
  auto* root = Rect("Inspector", parent, {0, 0}, {1, 1});
  MakeImage("Back", root, {0, 0}, {1, 1}, kBack);
  auto* panel = Panel("Panel", root);
  // Switched off while the component is added and wired. On an active object InspectorWindow could
  // wake at once, and its AwakeOverride would log an error because GameObjectEditor is not set
  // yet.
  root->gameObject()->SetActive(false);
  auto* window = root->gameObject()->AddComponent<InspectorWindow>();
  window->GameObjectEditor = gameObjectEditor;
  window->Panel = panel->transform();
  root->gameObject()->SetActive(true);
  return window;
}

}  // namespace inspector_look
