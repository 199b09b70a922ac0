#pragma once
// A tag cloud: text tags as coloured chips that flow left to right inside a boundary and wrap to
// new lines, optionally centring each line and fading the chips in one after another. Without
// tags it shows one default chip. Each chip is a copy of the template and carries `TagMono`.
#include <deque>
#include <string>
#include <vector>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

namespace rt {
class Button;
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace rt
class ConfigTagColor;

class TagMono : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Button> m_btn;
  rt::Ref<rt::Text> m_txtContent;
  rt::Ref<rt::Image> m_bg;
  float m_paddingL = 10;
  rt::Ref<rt::Button> m_btnRemove;
  rt::Ref<rt::CanvasGroup> m_canvasGroup;
  // Alpha per second while fading in.
  float m_aniSpeed = 1;

  VoidFunc1<int> m_clickCallback, m_removeCallback;
  int m_tagId = 0;
  // Half the horizontal scale.
  float m_half = 0.5f;
  rt::Vector2 m_anchoredPos;
  rt::Ref<rt::RectTransform> m_rt;
  bool m_StartAni = false;
  float m_alpha = 1;

  void Awake() override;
  void Update() override;
};

class TagComponent : public rt::ScriptBehaviour {
 public:
  struct TagData {
    int32_t id = 0;
    std::string name;
    rt::Color color = rt::Color::white;
    bool hideBg = false;
    rt::Color textColor = rt::Color::white;
  };
  enum class Anchor { None = 0, TopLeft, Top, TopRight, Right, RightBottom, Bottom, LeftBottom, Left, Center };

  rt::Ref<rt::GameObject> m_prefab;
  // Its anchored position must be zero.
  rt::Ref<rt::RectTransform> m_boundaryRT;
  // Largest number of lines; -1 for no limit.
  int32_t m_line = -1;
  // Between chips (x) and between lines (y).
  rt::Vector2 m_childMargin{20, 20};
  // Inside the boundary: x left and right, y top and bottom.
  rt::Vector2 m_contentMargin{30, 28};
  bool m_isNeedAni = true;
  // Seconds between two chips starting to fade in.
  float m_Interal = 1;
  bool m_IsCenter = false;
  bool m_ShowBoundary = false;
  Anchor m_defaultPos = Anchor::None;
  bool m_isDefaultTagBgHide = true;
  bool m_isUseDefineColor = false;
  rt::Color m_defaultColor = rt::Color::white;
  std::string m_defaultContent = "这家伙没有标签";

  std::vector<rt::Ref<TagMono>> m_cachedItems;
  // Usable width and height.
  rt::Vector2 m_v2Boundary;
  // Left and top of the first line.
  rt::Vector2 m_v2ItemOffset;
  bool m_StartFillData = false;
  std::deque<rt::Ref<TagMono>> m_tagMonos;
  rt::Ref<rt::GameObject> m_realBoundary;
  bool m_isClear = false;
  VoidFunc1<int> m_clickCallback, m_removeCallback;
  // Told after each layout how many tags did not fit.
  VoidFunc1<int> m_finishedFillData;
  std::vector<TagData> m_tagDatas;
  rt::Ref<TagMono> m_tagMono;
  // Read once from the table loader when not set.
  rt::Ref<ConfigTagColor> m_configTagColor;
  float m_timer = 0;

  void AddTag(int id, const std::string& tag, int colorInd);
  void AddEventCallback(VoidFunc1<int> clickCallbcak, VoidFunc1<int> removeCallback);
  void AddFillDataCallback(VoidFunc1<int> finishedFillData);
  void SetData(const std::vector<std::string>& datas) {}
  void Show();

  // The chip's width on screen.
  static float InitData(TagMono* mono, const TagData& data, bool fade, VoidFunc1<int> click, VoidFunc1<int> remove);
  // x, y: the chip's left and top edges.
  static void SetAnchorPos(TagMono* mono, float x, float y);

  void Awake() override;
  void Update() override;

 private:
  TagMono* ChipAt(size_t k);
  void ShowDefault();
  void ShowBoundary();
  // Moves the chips [from, to) right by the line's spare room.
  void CentreLine(size_t from, size_t to, float lineWidth);
  bool configRead_ = false;
};
