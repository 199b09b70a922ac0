/*
 * Moves a panel with the pointer by turning screen positions into world points on the panel's
 * rectangle.
 */
#include "editor_panels/panels/panel_drag.h"

#include "runtime/engine/transform.h"
#include "runtime/ui/event_system.h"
#include "runtime/ui/rect_transform.h"

// A null panel or a missed plane leaves offsetPos unchanged.
void PanelDrag::Begin(rt::RectTransform* panel, const rt::PointerEventData& e) {
  rt::Vector3 point;
  if (panel && rt::RectTransformUtility::ScreenPointToWorldPointInRectangle(panel, e.position, e.pressEventCamera(), point))
    offsetPos = panel->transform()->position() - point;
}

// If the panel started at x 10 with the pointer at 7, the offset is 3, and a pointer at 9 puts the
// panel at 12.
void PanelDrag::Drag(rt::RectTransform* panel, const rt::PointerEventData& e) {
  rt::Vector3 point;
  if (panel && rt::RectTransformUtility::ScreenPointToWorldPointInRectangle(panel, e.position, e.pressEventCamera(), point))
    panel->transform()->SetPosition(point + offsetPos);
}
