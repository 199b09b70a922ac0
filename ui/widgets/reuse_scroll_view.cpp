/*
 * Lays out numbered data items in a grid and keeps item objects for the cells near the view.
 * Initialize ends the current items, works out the grid, sizes the content and attaches the scroll
 * listener; after that, scrolling leads to UpdateReuseScrollView, which matches the wanted indices
 * against the live items, recycles the rest and spawns what is missing. The subclasses decide
 * where a new item comes from and own the pools. An item learns its index and position through
 * StartRenderReuseScrollViewItem.
 */
#include "ui/widgets/reuse_scroll_view.h"

#include <algorithm>
#include <cmath>

#include "app/resources/ui_resources_loader.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "runtime/lua/lua_stack.h"
#include "ui/lua/lua_mgr.h"

namespace {

// Rounds up for a count of 0 or more: 10 items over 3 columns need 4 rows, 9 need 3. A divisor of
// 0 or less gives 0 instead of dividing.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

// The lower bound is checked first and alone: below 1 gives 1 even when the upper bound is 0.
int ClampCell(float v, int hi) {
  const int n = int(v);
  if (n < 1) return 1;
  return n > hi ? hi : n;
}

}  // namespace

// ---- base ----

void ReuseScrollViewBase::Initialize(int count) {
  dataItemCount = count;
  // The pools hand out their newest entry first, so going backwards preserves the order: items
  // showing 1, 2, 3 go in as 3, 2, 1 and come out as 1, 2, 3.
  for (size_t i = currentIReuseScrollViewItemList.size(); i-- > 0;) {
    if (IReuseScrollViewItem* item = currentIReuseScrollViewItemList[i].get()) {
      item->EndRenderReuseScrollViewItem();
      RecycleIReuseScrollViewItem(item);
    }
  }
  currentIReuseScrollViewItemList.clear();
  rt::RectTransform* content = contentRectTransform.get();
  if (content) lastContentAnchoredPositionVector2 = content->anchoredPosition();
  // With both set, maxRow and maxColumn keep their previous values, which are 0 on a fresh view.
  if (row != 0 && column != 0) {
    rt::Debug::LogError("设置的限定行列参数有问题!!! row:" + std::to_string(row) +
                        ", column:" + std::to_string(column) + ", 行列参数不能同时大于0");
  } else if (row != 0) {
    maxRow = row;
    maxColumn = CeilDiv(dataItemCount, row);
  } else if (column != 0) {
    maxColumn = column;
    maxRow = CeilDiv(dataItemCount, column);
  } else {
    // With neither side fixed the grid is close to a square. For 7 items a is 2 and the other side
    // is 4, so ordering by rows gives 4 rows of 2 columns.
    const int a = int(std::sqrt(double(std::max(dataItemCount, 0))));
    maxRow = maxColumn = a;
    if (a * a != dataItemCount) {
      // Grows the other side until every item has a cell (a x (a + 1) is too small above
      // a * (a + 1) items).
      const int other = a > 0 ? CeilDiv(dataItemCount, a) : dataItemCount;
      if (isOrderByRightOrDown) {
        maxRow = other;
      } else {
        maxColumn = other;
      }
    }
  }
  // Must come before the update at the end, which derives the visible edges from the content's new
  // size.
  SetContentPositionWhenInitialize();
  // The old listener is removed from the scroll rect it was attached to, which may no longer be
  // mScrollRect. Without this, each Initialize would add one more callback.
  if (rt::ScrollRect* old = listenedScrollRect_.get()) old->onValueChanged().RemoveListener(listenerToken_);
  listenedScrollRect_.reset();
  if (rt::ScrollRect* scroll = mScrollRect.get()) {
    listenerToken_ = scroll->onValueChanged().AddListener([self = rt::Ref<ReuseScrollViewBase>(this)](rt::Vector2 v) {
      if (ReuseScrollViewBase* view = self.get()) view->OnScrollValueChanged(v);
    });
    listenedScrollRect_ = scroll;
  }
  UpdateReuseScrollView();
}

void ReuseScrollViewBase::SetContentPositionWhenInitialize() {
  rt::RectTransform* content = contentRectTransform.get();
  rt::RectTransform* viewport = viewportRectTransform.get();
  if (!content || !viewport) return;
  const rt::Vector2 oldSize = content->rect().size();
  const rt::Vector2 oldPos = content->anchoredPosition();
  const rt::Vector2 view = viewport->rect().size();
  // No gap follows the last cell, so one spacing comes off: 3 columns of 100 with spacing 10 and
  // border 5 need 10 + 330 - 10 = 330. The viewport's size is the minimum, so a short list still
  // fills it.
  const float w = std::max(view.x, 2 * borderX + (viewItemWidth + spacingX) * float(maxColumn) - spacingX);
  const float h = std::max(view.y, 2 * borderY + (viewItemHeight + spacingY) * float(maxRow) - spacingY);
  content->SetSizeWithCurrentAnchors(rt::RectTransform::Axis::Horizontal, w);
  content->SetSizeWithCurrentAnchors(rt::RectTransform::Axis::Vertical, h);
  // Moves the content by half its growth, right and down, which with a centred pivot keeps the
  // top-left corner in place: 200 more height lowers the centre by 100.
  content->SetAnchoredPosition({oldPos.x + (w - oldSize.x) / 2, oldPos.y - (h - oldSize.y) / 2});
  lastContentAnchoredPositionVector2 = content->anchoredPosition();
}

void ReuseScrollViewBase::OnScrollValueChanged(rt::Vector2) {
  rt::RectTransform* content = contentRectTransform.get();
  if (!content) return;
  const rt::Vector2 p = content->anchoredPosition();
  if (std::abs(p.x - lastContentAnchoredPositionVector2.x) > 3 ||
      std::abs(p.y - lastContentAnchoredPositionVector2.y) > 3) {
    // Stored together with an update and not on every event, so slow scrolling in small steps adds
    // up until it passes the limit.
    lastContentAnchoredPositionVector2 = p;
    UpdateReuseScrollView();
  }
}

void ReuseScrollViewBase::UpdateReuseScrollView() {
  rt::RectTransform* content = contentRectTransform.get();
  rt::RectTransform* viewport = viewportRectTransform.get();
  if (!content || !viewport) return;
  const rt::Vector2 size = content->rect().size();
  const rt::Vector2 view = viewport->rect().size();
  const rt::Vector2 pos = content->anchoredPosition();
  // Positions are taken between centres. Content 1000 high in a view of 400 stands at y = -300
  // when scrolled to the top: 500 - 200 - 300 = 0. At y = -200 the view spans 100 to 500.
  visibleTop = size.y / 2 - view.y / 2 + pos.y;
  visibleBottom = visibleTop + view.y;
  visibleLeft = size.x / 2 - view.x / 2 - pos.x;
  visibleRight = visibleLeft + view.x;
  const float cellH = viewItemHeight + spacingY, cellW = viewItemWidth + spacingX;
  // Cells count from 1, so rounding the near edge down also takes in one cell before it. With
  // cellH 30 and no border, a top of 95 gives row 3, which covers 60 to 90, and a bottom of 395
  // gives row 14.
  firstRow = ClampCell(std::floor(visibleTop / cellH), maxRow);
  lastRow = ClampCell(std::ceil(visibleBottom / cellH), maxRow);
  firstColumn = ClampCell(std::floor(visibleLeft / cellW), maxColumn);
  lastColumn = ClampCell(std::ceil(visibleRight / cellW), maxColumn);

  auto& wanted = reuseViewItemForDataItemIndexHashSet;
  wanted.clear();
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstColumn; c <= lastColumn; ++c) {
      // By rows with 3 columns, row 2 column 1 holds 3 * 1 + 1 = 4. By columns with 4 rows, row 2
      // column 3 holds 4 * 2 + 2 = 10.
      const int index = isOrderByRightOrDown ? maxColumn * (r - 1) + c : maxRow * (c - 1) + r;
      // The grid may have more cells than items; those past the count stay empty.
      if (index <= dataItemCount) wanted.push_back(index);
    }
  }
  // The binary search below needs ascending order, which the row-by-row loop does not give when
  // items are ordered by columns.
  std::sort(wanted.begin(), wanted.end());

  // Goes backwards so that erasing entry i does not shift those still to be visited. Recycling
  // finishes before spawning starts, so the new cells can take the items that have just left.
  for (size_t i = currentIReuseScrollViewItemList.size(); i-- > 0;) {
    IReuseScrollViewItem* item = currentIReuseScrollViewItemList[i].get();
    auto found = item ? std::lower_bound(wanted.begin(), wanted.end(), item->GetDataItemIndex()) : wanted.end();
    if (found != wanted.end() && *found == item->GetDataItemIndex()) {
      // This item already shows a wanted index and is left untouched. What remains in the list
      // afterwards is exactly what has to be spawned.
      wanted.erase(found);
      continue;
    }
    if (item) {
      item->EndRenderReuseScrollViewItem();
      RecycleIReuseScrollViewItem(item);
    }
    currentIReuseScrollViewItemList.erase(currentIReuseScrollViewItemList.begin() + std::ptrdiff_t(i));
  }

  for (int index : wanted) {
    IReuseScrollViewItem* item = SpawnIReuseScrollViewItem();
    // No item can be made, so the pass stops; the next update will want the remaining indices
    // again.
    if (!item) return;
    int r, c;
    if (isOrderByRightOrDown) {
      // The inverse of the index formula: index 7 in 3 columns gives row 3, column 1.
      r = CeilDiv(index, maxColumn);
      c = (index - 1) % maxColumn + 1;
    } else {
      r = (index - 1) % maxRow + 1;
      c = CeilDiv(index, maxRow);
    }
    // The cell's centre measured from the content's top-left corner, y downwards negative. The
    // call below shifts it to the content's centre: in content of 300 by 1000 without borders, the
    // first 100 by 30 item goes from (50, -15) to (-100, 485).
    const float x = borderX + viewItemWidth / 2 + cellW * float(c - 1);
    const float y = -(borderY + viewItemHeight / 2 + cellH * float(r - 1));
    item->StartRenderReuseScrollViewItem(index, x - size.x / 2, y + size.y / 2);
    currentIReuseScrollViewItemList.emplace_back(item);
  }
}

// Live items are disposed directly, without being ended or returned to a pool.
void ReuseScrollViewBase::Dispose() {
  for (size_t i = currentIReuseScrollViewItemList.size(); i-- > 0;)
    if (IReuseScrollViewItem* item = currentIReuseScrollViewItemList[i].get()) item->Dispose();
  currentIReuseScrollViewItemList.clear();
}

void ReuseScrollViewBase::PlaceNewItem(rt::Transform* item) {
  item->SetLocalScale(rt::Vector3::one);
  item->SetLocalRotation(rt::Quaternion::identity);
  if (auto* r = item->gameObject()->GetComponent<rt::RectTransform>()) r->SetAnchoredPosition(rt::Vector2::zero);
}

namespace {

// The item interface is not a component type, so each component is cast to it in turn. The first
// match wins; null means there is none.
IReuseScrollViewItem* ItemOf(rt::GameObject* go) {
  if (!go) return nullptr;
  for (rt::Component* c : go->components())
    if (auto* item = dynamic_cast<IReuseScrollViewItem*>(c)) return item;
  return nullptr;
}

// Entries whose object has been destroyed are discarded on the way. Null tells the caller to make
// a new item.
IReuseScrollViewItem* PopLive(std::vector<rt::InterfaceRef<IReuseScrollViewItem>>& pool) {
  while (!pool.empty()) {
    IReuseScrollViewItem* item = pool.back().get();
    pool.pop_back();
    if (item) return item;
  }
  return nullptr;
}

}  // namespace

// ---- copies of a scene template ----

void ReuseScrollViewForNormal::Initialize(int count) {
  // Done once, before the base spawns anything. Pooling the template a second time would hand the
  // same object to two cells.
  if (isInstance && !hasInitialized) {
    hasInitialized = true;
    if (rt::GameObject* tpl = reuseScrollViewItem.get()) {
      tpl->SetActive(false);
      if (IReuseScrollViewItem* item = ItemOf(tpl)) pool.emplace_back(item);
    }
  }
  ReuseScrollViewBase::Initialize(count);
}

IReuseScrollViewItem* ReuseScrollViewForNormal::SpawnIReuseScrollViewItem() {
  if (IReuseScrollViewItem* item = PopLive(pool)) return item;
  rt::GameObject* tpl = reuseScrollViewItem.get();
  rt::RectTransform* content = contentRectTransform.get();
  if (!tpl || !content) return nullptr;
  auto* copy = rt::Object::Instantiate(tpl);
  // Room for every item made, so recycling never grows the pool.
  pool.reserve(size_t(++made_));
  copy->SetActive(true);
  // Parented first, because PlaceNewItem sets values that are relative to the parent.
  copy->transform()->SetParent(content->transform(), true);
  PlaceNewItem(copy->transform());
  return ItemOf(copy);
}

void ReuseScrollViewForNormal::RecycleIReuseScrollViewItem(IReuseScrollViewItem* item) { pool.emplace_back(item); }

void ReuseScrollViewForNormal::Dispose() {
  // From here on the spawn method can hand out pooled items but make no new ones.
  reuseScrollViewItem.reset();
  for (auto& p : pool)
    if (IReuseScrollViewItem* item = p.get()) item->Dispose();
  ReuseScrollViewBase::Dispose();
}

// ---- widgets from the UI bundles ----

IReuseScrollViewItem* ReuseScrollViewForUIResourcesLoader::SpawnIReuseScrollViewItem() {
  if (IReuseScrollViewItem* item = PopLive(pool)) return item;
  UIResourcesLoader* loader = UIResourcesLoader::ins();
  rt::RectTransform* content = contentRectTransform.get();
  if (!loader || !content) return nullptr;
  auto* go = dynamic_cast<rt::GameObject*>(loader->LoadComponent(componentName, true, content->transform(), false));
  // A failed load ends here as well, and the null stops the update pass.
  if (!go) return nullptr;
  pool.reserve(size_t(++made_));
  PlaceNewItem(go->transform());
  return ItemOf(go);
}

void ReuseScrollViewForUIResourcesLoader::RecycleIReuseScrollViewItem(IReuseScrollViewItem* item) {
  pool.emplace_back(item);
}

void ReuseScrollViewForUIResourcesLoader::OnDestroy() {
  currentIReuseScrollViewItemList.clear();
  pool.clear();
}

// ---- script-bound item ----

void ReuseScrollViewItemForLua::Awake() {
  // Fetched ahead of the base Awake, so anything that runs from there already finds it.
  thisRectTransform = GetComponent<rt::RectTransform>();
  UILuaComponent::Awake();
}

void ReuseScrollViewItemForLua::OnAwake() {
  UILuaComponent::OnAwake();
  if (LuaMgr* host = LuaMgr::ins()) {
    // Looked up once per binding instead of on each render. Without a script host both stay unset,
    // and the item is still shown and placed, just without script calls.
    luaStartRender = host->GetObjectFunction(lua, "StartRenderReuseScrollViewItem");
    luaEndRender = host->GetObjectFunction(lua, "EndRenderReuseScrollViewItem");
  }
}

void ReuseScrollViewItemForLua::OnRelease() {
  luaStartRender.Release();
  luaEndRender.Release();
  UILuaComponent::OnRelease();
}

void ReuseScrollViewItemForLua::StartRenderReuseScrollViewItem(int index, float x, float y) {
  // The index, the activation and the position are set before the script is told, so it works on
  // an item that is active and in place.
  dataItemIndex = index;
  gameObject()->SetActive(true);
  if (rt::RectTransform* r = thisRectTransform.get()) r->SetAnchoredPosition({x, y});
  if (luaStartRender.valid()) luaStartRender.Call(lua, index);
}

void ReuseScrollViewItemForLua::EndRenderReuseScrollViewItem() {
  // The script is told while the object is still active.
  if (luaEndRender.valid()) luaEndRender.Call(lua);
  gameObject()->SetActive(false);
}

// Just the settings and the two entry points are registered; the grid size, visible range and live
// items are working state that Initialize and the updates rebuild.
RT_TYPE(ReuseScrollViewBase, rt::ScriptBehaviour) {
  using V = ReuseScrollViewBase;
  t.Field("mScrollRect", &V::mScrollRect);
  t.Field("viewportRectTransform", &V::viewportRectTransform);
  t.Field("contentRectTransform", &V::contentRectTransform);
  t.Field("viewItemWidth", &V::viewItemWidth);
  t.Field("viewItemHeight", &V::viewItemHeight);
  t.Field("spacingX", &V::spacingX);
  t.Field("spacingY", &V::spacingY);
  t.Field("borderX", &V::borderX);
  t.Field("borderY", &V::borderY);
  t.Field("row", &V::row);
  t.Field("column", &V::column);
  t.Field("isOrderByRightOrDown", &V::isOrderByRightOrDown);
  t.Method("Initialize", &V::Initialize);
  t.Method("Dispose", &V::Dispose);
}
RT_TYPE(ReuseScrollViewForNormal, ReuseScrollViewBase) {
  t.Field("reuseScrollViewItem", &ReuseScrollViewForNormal::reuseScrollViewItem);
  t.Field("isInstance", &ReuseScrollViewForNormal::isInstance);
}
RT_TYPE(ReuseScrollViewForUIResourcesLoader, ReuseScrollViewBase) {
  t.Field("componentName", &ReuseScrollViewForUIResourcesLoader::componentName);
}
RT_TYPE(ReuseScrollViewItemForLua, UILuaComponent) {}
