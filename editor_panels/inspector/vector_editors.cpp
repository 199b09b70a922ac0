/*
 * Turns sideways pointer movement on a handle into new text in a number field, and registers the
 * handle and the vector editors with the type registry. The drag code never touches the edited
 * value itself: it only reads and sets the field's text, and the editor listening to that field
 * does the writing. The registration of the 3- and 4-component editors goes through two shared
 * templates, because their fields are declared in template bases.
 */
#include "editor_panels/inspector/vector_editors.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"

void DragField::Start() {
  // This only warns: without a Field, OnDrag returns at once, while BeginDrag and EndDrag are
  // still raised.
  if (!Field) rt::Debug::LogWarning("Set Field " + gameObject()->name());
}

// Each step starts from the text now shown, so no start value is kept between steps. With "2" in
// the field, a factor of 0.1 and a delta.x of 5, the new text stands for 2.5. Text that does not
// parse is left as it is.
void DragField::OnDrag(rt::PointerEventData& e) {
  rt::InputField* field = Field.get();
  if (field == nullptr) return;
  float v = 0;
  if (!inspector_numbers::ParseFloat(field->text(), v)) return;
  field->SetText(inspector_numbers::FloatText(v + IncrementFactor * e.delta.x));
}

RT_TYPE(DragField, rt::ScriptBehaviour) {
  t.Field("Field", &DragField::Field);
  t.Field("IncrementFactor", &DragField::IncrementFactor);
  t.Field("DragCursor", &DragField::DragCursor);
}
RT_TYPE(Vector2Editor, PropertyEditor) {
  t.Field("m_xInput", static_cast<rt::Ref<rt::InputField> Vector2Editor::*>(&Vector2Editor::m_xInput));
  t.Field("m_yInput", static_cast<rt::Ref<rt::InputField> Vector2Editor::*>(&Vector2Editor::m_yInput));
  t.Field("m_dragFields", static_cast<std::vector<rt::Ref<DragField>> Vector2Editor::*>(&Vector2Editor::m_dragFields));
}

namespace {
// E is the class being registered and B the base that declares the fields. &B::m_xInput is a
// pointer to a member of B, and the cast turns it into a pointer to a member of E.
template <class E, class B>
void DescribeThree(rt::TypeBuilder<E>& t) {
  using In = rt::Ref<rt::InputField> E::*;
  t.Field("m_xInput", static_cast<In>(&B::m_xInput));
  t.Field("m_yInput", static_cast<In>(&B::m_yInput));
  t.Field("m_zInput", static_cast<In>(&B::m_zInput));
  // These properties have no storage of their own: they read and set the state of the input
  // fields.
  t.Property("IsXInteractable", &E::IsXInteractable, &E::SetIsXInteractable);
  t.Property("IsYInteractable", &E::IsYInteractable, &E::SetIsYInteractable);
  t.Property("IsZInteractable", &E::IsZInteractable, &E::SetIsZInteractable);
}
template <class E, class B>
void DescribeFour(rt::TypeBuilder<E>& t) {
  using In = rt::Ref<rt::InputField> E::*;
  using Rect = rt::Ref<rt::RectTransform> E::*;
  t.Field("m_xInput", static_cast<In>(&B::m_xInput));
  t.Field("m_yInput", static_cast<In>(&B::m_yInput));
  t.Field("m_zInput", static_cast<In>(&B::m_zInput));
  t.Field("m_wInput", static_cast<In>(&B::m_wInput));
  t.Field("m_expander", static_cast<Rect>(&B::m_expander));
  t.Field("m_xLabel", static_cast<Rect>(&B::m_xLabel));
  t.Field("m_yLabel", static_cast<Rect>(&B::m_yLabel));
  t.Field("m_zLabel", static_cast<Rect>(&B::m_zLabel));
  t.Field("m_wLabel", static_cast<Rect>(&B::m_wLabel));
  t.Field("m_dragFields", static_cast<std::vector<rt::Ref<DragField>> E::*>(&B::m_dragFields));
}
}  // namespace

RT_TYPE(Vector3Editor, PropertyEditor) { DescribeThree<Vector3Editor, ThreeFloatEditor<rt::Vector3>>(t); }
RT_TYPE(SerializeVector3Editor, PropertyEditor) {
  DescribeThree<SerializeVector3Editor, ThreeFloatEditor<Serializable::Vector3>>(t);
}
RT_TYPE(Vector4Editor, PropertyEditor) { DescribeFour<Vector4Editor, FourFloatEditor<rt::Vector4>>(t); }
RT_TYPE(QuaternionEditor, PropertyEditor) { DescribeFour<QuaternionEditor, FourFloatEditor<rt::Quaternion>>(t); }
