/*
 * Fills a bounded area with text chips that wrap into lines, with optional centring, a line limit
 * and a staggered fade-in. AddTag queues the data; Show then places one chip per entry, reports
 * how many were left out and empties the queue, or shows a single default chip when nothing was
 * queued. Chip objects stay in m_cachedItems and are reused by position on the next Show. For the
 * fade, Show fills m_tagMonos, the component's Update releases one chip per interval, and the
 * chip's own Update raises its alpha.
 */
#include "ui/widgets/tag_component.h"

#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

namespace {

// Keeps m_alpha in step with the canvas group, because the fade in TagMono::Update counts on from
// m_alpha.
void SetAlpha(TagMono* mono, float a) {
  mono->m_alpha = a;
  if (rt::CanvasGroup* g = mono->m_canvasGroup.get()) g->SetAlpha(a);
}

rt::RectTransform* BgRect(const TagMono* mono) {
  rt::Image* bg = mono->m_bg.get();
  return bg ? bg->rectTransform() : nullptr;
}

}  // namespace

// ---- chip ----

void TagMono::Awake() {
  m_rt = GetComponent<rt::RectTransform>();
  // The listeners are attached once and look up the callback and id at click time, so InitData can
  // give a reused chip new ones without touching the buttons.
  auto self = rt::Ref<TagMono>(this);
  if (rt::Button* b = m_btn.get()) {
    b->onClick().AddListener([self] {
      TagMono* m = self.get();
      if (m && m->m_clickCallback) m->m_clickCallback(m->m_tagId);
    });
  }
  if (rt::Button* b = m_btnRemove.get()) {
    b->onClick().AddListener([self] {
      TagMono* m = self.get();
      if (m && m->m_removeCallback) m->m_removeCallback(m->m_tagId);
    });
  }
  // Half the chip's scale. Multiplied by the unscaled background size it gives the distance from
  // centre to edge: 100 wide at scale 0.8 gives 40.
  m_half = transform()->localScale().x * 0.5f;
  if (rt::RectTransform* r = m_rt.get()) m_anchoredPos = r->anchoredPosition();
}

void TagMono::Update() {
  if (!m_StartAni) return;
  float a = m_alpha + rt::Time::deltaTime() * m_aniSpeed;
  // The value is capped at 1 and the fade switches itself off; at m_aniSpeed 2 it takes half a
  // second from 0.
  if (a >= 1) {
    a = 1;
    m_StartAni = false;
  }
  SetAlpha(this, a);
}

// ---- cloud ----

void TagComponent::Awake() {
  if (rt::GameObject* p = m_prefab.get()) {
    p->SetActive(false);
  } else {
    rt::Debug::LogError("TagComponent.m_prefab can't be null.");
  }
  rt::RectTransform* b = m_boundaryRT.get();
  if (!b) {
    rt::Debug::LogError("TagComponent.m_boundaryRT can't be null.");
    return;
  }
  m_v2Boundary = b->rect().size();
  // Chip positions are computed from the boundary's centre and take no account of its own
  // position, so it is forced to zero.
  if (b->anchoredPosition() != rt::Vector2::zero) {
    b->SetAnchoredPosition(rt::Vector2::zero);
    rt::Debug::LogWarning("Boundary.anchoredPosition must be zero.");
  }
  // The first chip's top-left corner, worked out from the full size before the next line takes the
  // margins off. For 400 by 200 with margins of 10 it is (-190, 90), and the usable area becomes
  // 380 by 180.
  m_v2ItemOffset = {-(m_v2Boundary.x / 2 - m_contentMargin.x), m_v2Boundary.y / 2 - m_contentMargin.y};
  m_v2Boundary -= m_contentMargin * 2;
}

void TagComponent::AddTag(int id, const std::string& tag, int colorInd) {
  // Show leaves m_isClear false, so the first AddTag after it begins a new batch and calls off the
  // fade-ins that have not started. Further calls append.
  if (!m_isClear) {
    m_tagDatas.clear();
    m_StartFillData = false;
    m_tagMonos.clear();
    m_isClear = true;
  }
  // The lookup is tried once here, even if it fails, and a table that is already set is kept.
  // Without a table the chip gets a faint white.
  if (!configRead_) {
    configRead_ = true;
    if (!m_configTagColor) {
      if (ConfigLoader* loader = ConfigLoader::ins()) m_configTagColor = loader->GetConfig<ConfigTagColor>();
    }
  }
  TagData d;
  d.id = id;
  d.name = tag;
  if (ConfigTagColor* table = m_configTagColor.get()) {
    d.color = table->GetColor(colorInd);
  } else {
    d.color = rt::Color(1, 1, 1, 0.15f);
  }
  m_tagDatas.push_back(d);
}

void TagComponent::AddEventCallback(VoidFunc1<int> clickCallbcak, VoidFunc1<int> removeCallback) {
  // Show copies both callbacks into the chips, so a change reaches them at the next Show that has
  // tags.
  m_clickCallback = std::move(clickCallbcak);
  m_removeCallback = std::move(removeCallback);
}

void TagComponent::AddFillDataCallback(VoidFunc1<int> finishedFillData) {
  m_finishedFillData = std::move(finishedFillData);
}

// Loads one entry into a chip and returns the width it takes up in the line, scale included. A
// chip without a background counts as 0 wide.
float TagComponent::InitData(TagMono* mono, const TagData& data, bool fade, VoidFunc1<int> click,
                             VoidFunc1<int> remove) {
  mono->m_clickCallback = std::move(click);
  mono->m_removeCallback = std::move(remove);
  mono->m_tagId = data.id;
  mono->m_StartAni = false;
  // The remove button is offered for positive ids; the default chip uses -1 and so has none.
  if (rt::Button* r = mono->m_btnRemove.get()) r->gameObject()->SetActive(data.id > 0);
  mono->gameObject()->SetActive(true);
  // Without a fade, alpha goes straight to 1, which also brings back a reused chip that an earlier
  // Show had hidden.
  SetAlpha(mono, fade ? 0 : 1);
  float textWidth = 0;
  if (rt::Text* t = mono->m_txtContent.get()) {
    // The text has to be set before its preferred width is read.
    t->SetText(data.name);
    t->SetColor(data.textColor);
    textWidth = t->preferredWidth();
  }
  rt::Image* bg = mono->m_bg.get();
  if (!bg) return 0;
  bg->SetColor(data.color);
  bg->SetEnabled(!data.hideBg);
  const float scale = mono->transform()->localScale().x;
  rt::RectTransform* r = bg->rectTransform();
  // The padding is divided by the scale because the result is multiplied by it again. Text 100
  // wide with padding 8 at scale 0.5 gives 100 + 32 = 132, which takes up 66: 50 for the text and
  // 8 on each side.
  r->SetSizeDelta({textWidth + 2 * mono->m_paddingL / scale, r->sizeDelta().y});
  return r->sizeDelta().x * scale;
}

// Takes the top-left corner and places the chip by its centre: a 100 by 40 chip at scale 1 and
// corner (-190, 90) goes to (-140, 70). The position is kept in m_anchoredPos so that CentreLine
// can shift it later.
void TagComponent::SetAnchorPos(TagMono* mono, float x, float y) {
  rt::RectTransform* bg = BgRect(mono);
  rt::RectTransform* self = mono->m_rt.get();
  if (!bg || !self) return;
  const rt::Vector2 size = bg->sizeDelta();
  mono->m_anchoredPos = {size.x * mono->m_half + x, y - size.y * mono->m_half};
  self->SetAnchoredPosition(mono->m_anchoredPos);
}

// Returns the chip in slot k, making a new one if the slot is missing or its chip was destroyed.
// Slots must be asked for in order from 0, so that an appended chip lands exactly at k; CentreLine
// relies on tag k being in slot k.
TagMono* TagComponent::ChipAt(size_t k) {
  if (k < m_cachedItems.size()) {
    if (TagMono* m = m_cachedItems[k].get()) return m;
  }
  rt::GameObject* prefab = m_prefab.get();
  if (!prefab) return nullptr;
  auto* copy = rt::Object::Instantiate(prefab, prefab->transform()->parent());
  // The prefab was hidden in Awake, so its copy has to be switched on.
  copy->SetActive(true);
  TagMono* mono = copy->GetComponent<TagMono>();
  if (!mono) mono = copy->AddComponent<TagMono>();
  if (k < m_cachedItems.size()) {
    m_cachedItems[k] = mono;
  } else {
    m_cachedItems.emplace_back(mono);
  }
  return mono;
}

// The backdrop is created the first time it is wanted, and after that just shown or hidden.
void TagComponent::ShowBoundary() {
  rt::RectTransform* b = m_boundaryRT.get();
  if (m_ShowBoundary && !m_realBoundary && b) {
    rt::GameObject* go = rt::GameObject::Create("real_boundary", b->transform()->parent());
    auto* r = go->AddComponent<rt::RectTransform>();
    r->SetSizeDelta(m_v2Boundary);
    r->SetAnchoredPosition(rt::Vector2::zero);
    go->AddComponent<rt::Image>()->SetColor(rt::Color::black);
    go->transform()->SetSiblingIndex(1);
    m_realBoundary = go;
  }
  if (rt::GameObject* go = m_realBoundary.get()) go->SetActive(m_ShowBoundary);
}

void TagComponent::CentreLine(size_t from, size_t to, float lineWidth) {
  // lineWidth includes a gap after the last chip, so one gap is added back. In 380 units, chips of
  // 100 and 80 with gaps of 10 count as 200, and the shift is (380 - 200 + 10) / 2 = 95.
  const float shift = (m_v2Boundary.x - lineWidth + m_childMargin.x) / 2;
  for (size_t i = from; i < to; ++i) {
    TagMono* m = m_cachedItems[i].get();
    if (!m || !m->m_rt) continue;
    m->m_anchoredPos.x += shift;
    m->m_rt->SetAnchoredPosition(m->m_anchoredPos);
  }
}

void TagComponent::Show() {
  m_timer = 0;
  if (m_tagDatas.empty()) {
    ShowDefault();
  } else {
    ShowBoundary();
    float x = m_v2ItemOffset.x, y = m_v2ItemOffset.y, lineWidth = 0;
    int lines = 0;
    size_t lineStart = 0, placed = 0;
    m_tagMonos.clear();
    for (size_t k = 0; k < m_tagDatas.size(); ++k) {
      TagMono* mono = ChipAt(k);
      if (!mono) break;
      m_tagMono = mono;
      if (m_isNeedAni) m_tagMonos.emplace_back(mono);
      const float w = InitData(mono, m_tagDatas[k], m_isNeedAni, m_clickCallback, m_removeCallback);
      if (lineWidth + w > m_v2Boundary.x) {
        // The finished line is centred now, while lineStart and lineWidth still describe it. Chip
        // k opens the next line and is left out.
        if (m_IsCenter && k > lineStart) CentreLine(lineStart, k, lineWidth);
        x = m_v2ItemOffset.x;
        rt::RectTransform* bg = BgRect(mono);
        y -= (bg ? bg->sizeDelta().y : 0) + m_childMargin.y;
        ++lines;
        lineWidth = 0;
        lineStart = k;
      }
      // A limit of 0 or less means no limit. With m_line 2, the chip that would open the third
      // line finds lines at 2 and ends the loop.
      if (m_line > 0 && lines >= m_line) {
        // Not placed: it may already have been queued for the fade-in.
        if (!m_tagMonos.empty() && m_tagMonos.back() == mono) m_tagMonos.pop_back();
        break;
      }
      SetAnchorPos(mono, x, y);
      lineWidth += w + m_childMargin.x;
      x += w + m_childMargin.x;
      placed = k + 1;
    }
    // The last line has not been through the wrap above. After a stop at the line limit, lineStart
    // equals placed and there is nothing left to centre.
    if (m_IsCenter && placed > lineStart) CentreLine(lineStart, placed, lineWidth);
    // Spare chips, including one refused by the line limit, are hidden through alpha and stay in
    // the cache for the next Show.
    for (size_t i = placed; i < m_cachedItems.size(); ++i)
      if (TagMono* m = m_cachedItems[i].get()) SetAlpha(m, 0);
    // Reports how many tags did not fit: 10 queued and 7 placed gives 3, and 0 means all are
    // shown.
    if (m_finishedFillData) m_finishedFillData(int(m_tagDatas.size() - placed));
  }
  m_StartFillData = m_isNeedAni && !m_tagMonos.empty();
  // The queue is used up, so calling Show again without AddTag leads to the default chip.
  m_tagDatas.clear();
  m_isClear = false;
}

void TagComponent::ShowDefault() {
  // All chips are hidden first; slot 0 is then refilled as the default chip, unless the anchor is
  // None, which leaves the area empty.
  for (const auto& c : m_cachedItems)
    if (TagMono* m = c.get()) SetAlpha(m, 0);
  if (m_defaultPos == Anchor::None) return;
  TagMono* mono = ChipAt(0);
  if (!mono) return;
  TagData d;
  d.id = -1;
  d.hideBg = m_isDefaultTagBgHide;
  if (m_isUseDefineColor) {
    d.name = m_defaultContent;
    d.color = rt::Color::white;
    d.textColor = m_defaultColor;
  } else {
    if (!m_configTagColor) {
      if (ConfigLoader* loader = ConfigLoader::ins()) m_configTagColor = loader->GetConfig<ConfigTagColor>();
    }
    d.name = m_defaultContent;
    d.color = m_configTagColor ? m_configTagColor->GetColor(0) : rt::Color(1, 1, 1, 0.15f);
  }
  InitData(mono, d, false, nullptr, nullptr);
  rt::RectTransform* bg = BgRect(mono);
  switch (m_defaultPos) {
    case Anchor::TopLeft:
      SetAnchorPos(mono, m_v2ItemOffset.x, m_v2ItemOffset.y);
      break;
    case Anchor::Left:
      // SetAnchorPos takes half the height off again, so passing exactly that much puts the chip's
      // centre at y 0.
      SetAnchorPos(mono, m_v2ItemOffset.x, bg ? bg->sizeDelta().y * mono->m_half : 0);
      break;
    case Anchor::Center:
      mono->m_anchoredPos = rt::Vector2::zero;
      if (rt::RectTransform* r = mono->m_rt.get()) r->SetAnchoredPosition(rt::Vector2::zero);
      break;
    default:
      break;
  }
}

void TagComponent::Update() {
  if (!m_StartFillData) return;
  if (m_tagMonos.empty()) {
    m_StartFillData = false;
    return;
  }
  m_timer += rt::Time::deltaTime();
  if (m_timer >= m_Interal) {
    // The remainder carries over, so the pace holds on uneven frames: with an interval of 0.1, a
    // timer at 0.12 starts the next one from 0.02. At most one chip is released per frame.
    m_timer -= m_Interal;
    if (TagMono* m = m_tagMonos.front().get()) m->m_StartAni = true;
    m_tagMonos.pop_front();
  }
}

RT_TYPE(TagComponent::Anchor) {
  using A = TagComponent::Anchor;
  RT_ENUM_VALUES(t, A, None, TopLeft, Top, TopRight, Right, RightBottom, Bottom, LeftBottom, Left, Center);
}
RT_TYPE(TagMono, rt::ScriptBehaviour) {
  t.Field("m_btn", &TagMono::m_btn);
  t.Field("m_txtContent", &TagMono::m_txtContent);
  t.Field("m_bg", &TagMono::m_bg);
  t.Field("m_paddingL", &TagMono::m_paddingL);
  t.Field("m_btnRemove", &TagMono::m_btnRemove);
  t.Field("m_canvasGroup", &TagMono::m_canvasGroup);
  t.Field("m_aniSpeed", &TagMono::m_aniSpeed);
}
RT_TYPE(TagComponent, rt::ScriptBehaviour) {
  using T = TagComponent;
  t.Field("m_prefab", &T::m_prefab);
  t.Field("m_boundaryRT", &T::m_boundaryRT);
  t.Field("m_line", &T::m_line);
  t.Field("m_childMargin", &T::m_childMargin);
  t.Field("m_contentMargin", &T::m_contentMargin);
  t.Field("m_isNeedAni", &T::m_isNeedAni);
  t.Field("m_Interal", &T::m_Interal);
  t.Field("m_IsCenter", &T::m_IsCenter);
  t.Field("m_ShowBoundary", &T::m_ShowBoundary);
  t.Field("m_defaultPos", &T::m_defaultPos);
  t.Field("m_isDefaultTagBgHide", &T::m_isDefaultTagBgHide);
  t.Field("m_isUseDefineColor", &T::m_isUseDefineColor);
  t.Field("m_defaultColor", &T::m_defaultColor);
  t.Field("m_defaultContent", &T::m_defaultContent);
  t.Method("AddTag", &T::AddTag);
  t.Method("AddEventCallback", &T::AddEventCallback);
  t.Method("AddFillDataCallback", &T::AddFillDataCallback);
  t.Method("SetData", &T::SetData);
  t.Method("Show", &T::Show);
}
