#pragma once
// A scroll view over a long list or grid of data items that keeps only the visible cells' items
// alive: items that leave the view end and go back to a pool, newly visible cells take items
// from it. Data indices run from 1; cells by row and column from 1, row 1 at the top.
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/lua/lua_ref.h"
#include "runtime/math/vector.h"
#include "ui/lua/ui_lua_component.h"

namespace rt {
class RectTransform;
class ScrollRect;
}  // namespace rt

class IReuseScrollViewItem {
 public:
  virtual ~IReuseScrollViewItem() = default;
  virtual int GetDataItemIndex() = 0;
  virtual void StartRenderReuseScrollViewItem(int dataItemIndex, float anchoredPositionX, float anchoredPositionY) = 0;
  virtual void EndRenderReuseScrollViewItem() = 0;
  virtual void Dispose() = 0;
};

class ReuseScrollViewBase : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::ScrollRect> mScrollRect;
  rt::Ref<rt::RectTransform> viewportRectTransform;
  rt::Ref<rt::RectTransform> contentRectTransform;
  float viewItemWidth = 100, viewItemHeight = 30;
  float spacingX = 0, spacingY = 0;
  float borderX = 0, borderY = 0;
  // 0: not fixed.
  int32_t row = 0;
  int32_t column = 1;
  // True: a row left to right, then the next row down; false: a column top to bottom.
  bool isOrderByRightOrDown = true;

  rt::Vector2 lastContentAnchoredPositionVector2;
  int dataItemCount = 0;
  int maxRow = 0, maxColumn = 0;
  std::vector<rt::InterfaceRef<IReuseScrollViewItem>> currentIReuseScrollViewItemList;
  // Data indices to show: a working set, ascending.
  std::vector<int> reuseViewItemForDataItemIndexHashSet;
  // Visible edges in content units from the content's top-left corner, and the visible cells.
  float visibleTop = 0, visibleBottom = 0, visibleLeft = 0, visibleRight = 0;
  int firstRow = 1, lastRow = 0, firstColumn = 1, lastColumn = 0;

  virtual void Initialize(int dataItemCount);
  virtual void SetContentPositionWhenInitialize();
  virtual IReuseScrollViewItem* SpawnIReuseScrollViewItem() = 0;
  virtual void RecycleIReuseScrollViewItem(IReuseScrollViewItem* item) = 0;
  virtual void Dispose();

  // The scroll listener: an update when the content moved more than 3 units on either axis.
  void OnScrollValueChanged(rt::Vector2 value);
  // Ends the items that left the view and renders the newly visible cells.
  void UpdateReuseScrollView();

 protected:
  // Resets a newly made item under the content.
  static void PlaceNewItem(rt::Transform* item);

 private:
  int listenerToken_ = 0;
  rt::Ref<rt::ScrollRect> listenedScrollRect_;
};

// New items are copies of a template object in the scene.
class ReuseScrollViewForNormal : public ReuseScrollViewBase {
 public:
  rt::Ref<rt::GameObject> reuseScrollViewItem;
  // The template itself is the first pooled item.
  bool isInstance = true;
  bool hasInitialized = false;
  std::vector<rt::InterfaceRef<IReuseScrollViewItem>> pool;

  void Initialize(int dataItemCount) override;
  IReuseScrollViewItem* SpawnIReuseScrollViewItem() override;
  void RecycleIReuseScrollViewItem(IReuseScrollViewItem* item) override;
  void Dispose() override;

 private:
  int made_ = 1;
};

// New items are widgets loaded by name from the UI bundles.
class ReuseScrollViewForUIResourcesLoader : public ReuseScrollViewBase {
 public:
  std::string componentName = "MailItem";
  std::vector<rt::InterfaceRef<IReuseScrollViewItem>> pool;

  IReuseScrollViewItem* SpawnIReuseScrollViewItem() override;
  void RecycleIReuseScrollViewItem(IReuseScrollViewItem* item) override;
  void Dispose() override {}
  void OnDestroy() override;

 private:
  int made_ = 0;
};

// A list item bound to a script object, told which data index it now shows.
class ReuseScrollViewItemForLua : public UILuaComponent, public IReuseScrollViewItem {
 public:
  rt::Ref<rt::RectTransform> thisRectTransform;
  int dataItemIndex = 0;
  rt::lua::LuaFunction luaStartRender, luaEndRender;

  void OnAwake() override;
  void OnRelease() override;
  int GetDataItemIndex() override { return dataItemIndex; }
  void StartRenderReuseScrollViewItem(int dataItemIndex, float anchoredPositionX, float anchoredPositionY) override;
  void EndRenderReuseScrollViewItem() override;
  void Dispose() override {}
  void Awake() override;
};
