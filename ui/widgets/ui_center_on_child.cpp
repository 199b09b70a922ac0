/*
 * Works out one content x per child from the grid's cell size, spacing and left padding, then
 * eases the content towards the chosen one. The first Update or JumpTo builds this table, and it
 * is kept from then on. JumpTo and the end of a drag only pick m_TargetPos; the movement itself
 * happens in Update, which during a drag just measures the speed.
 */
#include "ui/widgets/ui_center_on_child.h"

#include <cmath>
#include <limits>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/math.h"
#include "runtime/ui/widgets.h"

void UICenterOnChild::Awake() {
  m_ScrollView = GetComponent<rt::ScrollRect>();
  if (!m_ScrollView) {
    rt::Debug::LogError("CenterOnChild: No ScrollRect");
    return;
  }
  m_Content = m_ScrollView->content();
  m_Grid = m_Content ? m_Content->gameObject()->GetComponent<rt::GridLayoutGroup>() : nullptr;
  if (!m_Grid) {
    rt::Debug::LogError("CenterOnChild: No GridLayoutGroup on the ScrollRect's content");
    return;
  }
  // Any other movement type would pull the content back inside its bounds and work against the
  // positions that centre the outer children.
  m_ScrollView->movementType = rt::ScrollRect::MovementType::Unrestricted;
}

void UICenterOnChild::BuildPositions() {
  rt::GridLayoutGroup* grid = m_Grid.get();
  rt::RectTransform* content = m_Content.get();
  rt::RectTransform* self = rectTransform();
  if (!grid || !content || !self) return;
  _childrenPos.clear();
  const float cell = grid->cellSize().x;
  // With a view 600 wide, cells of 200, spacing 20 and no padding, child 0 gets 300 - 100 = 200,
  // child 1 gets -20 and child 2 gets -240.
  float pos = self->rect().width / 2 - cell / 2 - float(grid->padding().left);
  _childrenPos.push_back(pos);
  for (int i = 1; i < content->transform()->childCount(); ++i) {
    pos -= cell + grid->spacing().x;
    _childrenPos.push_back(pos);
  }
  m_HasInit = true;
}

void UICenterOnChild::BlendVelocity() {
  rt::RectTransform* content = m_Content.get();
  const float dt = rt::Time::unscaledDeltaTime();
  if (!content || dt <= 0) return;
  const rt::Vector2 moved = (content->anchoredPosition() - m_PrevPosition) / dt;
  // The weight grows with the frame time: at 0.02 s it is 0.2, so one jerky frame shifts the speed
  // by only a fifth.
  m_Velocity = rt::Vector2::Lerp(m_Velocity, moved, dt * 10);
}

void UICenterOnChild::Update() {
  rt::RectTransform* content = m_Content.get();
  if (!content) return;
  if (!m_HasInit && m_Grid) BuildPositions();
  const float dt = rt::Time::unscaledDeltaTime();
  rt::Vector2 pos = content->anchoredPosition();
  if (!m_Dragging) {
    float offset = m_TargetPos - pos.x;
    if (std::abs(offset) < 0.01f) offset = 0;
    if (offset != 0 || m_Velocity.x != 0) {
      float speed = m_Velocity.x;
      // SmoothDamp starts from the speed measured during the drag and writes the new one back, so
      // the release carries on without a jolt.
      pos.x = rt::Math::SmoothDamp(pos.x, m_TargetPos, speed, 0.1f, std::numeric_limits<float>::infinity(), dt);
      if (std::abs(speed) < 1) speed = 0;
      m_Velocity.x = speed;
      content->SetAnchoredPosition(pos);
    }
  } else {
    BlendVelocity();
  }
  if (content->anchoredPosition() != m_PrevPosition) m_PrevPosition = content->anchoredPosition();
}

void UICenterOnChild::OnBeginDrag(rt::PointerEventData&) { m_Dragging = true; }

void UICenterOnChild::OnEndDrag(rt::PointerEventData&) {
  m_Dragging = false;
  rt::RectTransform* content = m_Content.get();
  if (!content || _childrenPos.empty()) return;
  const float x = content->anchoredPosition().x;
  size_t best = 0;
  // The strict comparison lets the lower index win a tie: with positions 200 and -20, x = 90 picks
  // child 0 and x = 50 picks child 1.
  for (size_t i = 1; i < _childrenPos.size(); ++i)
    if (std::abs(_childrenPos[i] - x) < std::abs(_childrenPos[best] - x)) best = i;
  m_TargetPos = _childrenPos[best];
  if (onCenter) onCenter(int(best));
}

void UICenterOnChild::JumpTo(int index) {
  if (!m_HasInit && m_Grid) BuildPositions();
  if (index < 0 || index >= int(_childrenPos.size())) return;
  m_TargetPos = _childrenPos[size_t(index)];
  // Listeners hear of the new index at once, before the content has moved there.
  if (onCenter) onCenter(index);
  m_PrevPosition = {m_TargetPos, 0};
  BlendVelocity();
}

RT_TYPE(UICenterOnChild, rt::UIBehaviour) {
  t.Field("onCenter", &UICenterOnChild::onCenter).Ignore();
  t.Method("JumpTo", &UICenterOnChild::JumpTo);
}
