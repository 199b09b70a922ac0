/*
 * Fetches two notice texts from the gateway and animates them. Both classes pass the response
 * through BodyOf, which cleans it and turns a failure into an empty text, and then through
 * NoticeText::IsNotice before anything is shown. UINotifyLogin moves its text object from Update
 * and counts the passes, while UINotifyDynamic changes the text's content from a coroutine. Their
 * static `data` outlives the components, so a new login notice can start from the body fetched
 * earlier.
 */
#include "ui/widgets/ui_notify.h"

#include <cmath>
#include <iterator>

#include <utf8.h>

#include "foundation/config/dev_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/web/web_request.h"

RT_STATIC_RESET(UINotify, {
  UINotifyLogin::data.clear();
  UINotifyLogin::ins.reset();
  UINotifyDynamic::data.clear();
});

// ---- rules ----

std::string NoticeText::Clean(const std::string& body) {
  std::string out;
  out.reserve(body.size());
  // Later steps rely on this: the checked UTF-8 to UTF-16 conversion in the ticker throws on
  // invalid input.
  utf8::replace_invalid(body.begin(), body.end(), std::back_inserter(out), 0xFFFD);
  return out;
}

size_t NoticeText::Units(const std::string& text) {
  // The unchecked iteration below needs valid UTF-8. The recursion goes one level deep, because
  // cleaned text is valid.
  if (!utf8::is_valid(text.begin(), text.end())) return Units(Clean(text));
  size_t n = 0;
  // A code point above U+FFFF takes a surrogate pair in UTF-16, so an emoji such as U+1F600 counts
  // as 2.
  for (auto it = text.begin(); it != text.end();) n += utf8::unchecked::next(it) > 0xFFFF ? 2 : 1;
  return n;
}

bool NoticeText::IsNotice(const std::string& body) {
  // Tested first, so an oversized body is refused before its characters are counted or searched.
  if (body.size() > kMaxBytes) {
    rt::Debug::LogWarning("notice refused: " + std::to_string(body.size()) + " bytes, more than " +
                          std::to_string(kMaxBytes));
    return false;
  }
  // "abc" is refused and "abcd" passes; an empty body from a failed request ends here too.
  if (Units(body) <= 3) return false;
  for (const char* word : {"div", "html", "body"})
    if (body.find(word) != std::string::npos) return false;
  return true;
}

std::string NoticeText::Window(const std::u16string& text, size_t i) {
  if (i >= text.size()) return "";
  // Limited by what is left: with 100 units, i = 70 gives a window of 30.
  size_t end = i + std::min<size_t>(40, text.size() - i);
  auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  // A window starting on the second half of a pair starts after it; one ending on a first half
  // ends before it.
  if (isLow(text[i]) && i > 0 && isHigh(text[i - 1])) ++i;
  if (end > i && isHigh(text[end - 1]) && end < text.size() && isLow(text[end])) --end;
  std::string out;
  if (end > i)
    utf8::utf16to8(text.begin() + std::ptrdiff_t(i), text.begin() + std::ptrdiff_t(end), std::back_inserter(out));
  return out;
}

namespace {

// The body of a completed request, or "" for a failure (an error page is no notice).
std::string BodyOf(const rt::WebRequest& req) {
  return req.result() == rt::WebRequest::Result::Success ? NoticeText::Clean(req.text()) : std::string();
}

}  // namespace

// ---- login notice ----

void UINotifyLogin::Awake() { ins = this; }

void UINotifyLogin::OnDestroy() {
  if (ins == this) ins.reset();
}

void UINotifyLogin::HideNotify() {
  if (rt::GameObject* p = parentNode.get()) p->SetActive(false);
}

void UINotifyLogin::ResumeNotify() {
  if (rt::GameObject* p = parentNode.get()) p->SetActive(true);
}

void UINotifyLogin::SetVisible(bool visible) {
  if (rt::Text* t = text.get()) t->gameObject()->SetActive(visible);
  if (rt::Image* i = img.get()) i->gameObject()->SetActive(visible);
}

void UINotifyLogin::Start() {
  text = GetComponentInChildren<rt::Text>();
  img = GetComponentInChildren<rt::Image>();
  // The lite runtime neither launches nor fetches the notice.
  if (DevConfig::IsRuntimeLite) return;
  // A body kept from an earlier instance is shown at once, without another request.
  if (NoticeText::IsNotice(data)) {
    StartLaunch();
    return;
  }
  // Stays hidden while the request runs; StartLaunch makes it visible if the body passes.
  SetVisible(false);
  StartRoutine(Fetch());
}

rt::Routine UINotifyLogin::Fetch() {
  auto req = rt::WebRequest::Get(NetConfig::GateWayWWW_IP + "/notify_login.txt");
  co_await req->SendWebRequest();
  // A failed request stores an empty text, so the next Start fetches again.
  data = BodyOf(*req);
  if (NoticeText::IsNotice(data)) StartLaunch();
}

void UINotifyLogin::StartLaunch() {
  SetVisible(true);
  // Update may have run before the body arrived, so the pass state is set afresh here.
  isEnd = false;
  m_count = 1;
  rt::Text* t = text.get();
  if (!t) return;
  t->SetText(data);
  // Measured after SetText, since the width depends on the new text.
  txtWidth = t->preferredWidth();
  rt::RectTransform* from = m_startPos.get();
  rt::RectTransform* to = m_endPos.get();
  // One pass covers the gap between the two markers plus the text's own width, so the tail also
  // gets past the end. A width of 300 with markers at 400 and -400 gives 1100.
  distance = txtWidth + (from && to ? std::abs(to->anchoredPosition().x - from->anchoredPosition().x) : 0);
  if (auto* r = t->rectTransform(); r && from) r->SetAnchoredPosition(from->anchoredPosition());
}

void UINotifyLogin::Update() {
  rt::Text* t = text.get();
  rt::RectTransform* from = m_startPos.get();
  if (isEnd || !t || !from) return;
  rt::RectTransform* r = t->rectTransform();
  if (!r) return;
  const float d = std::abs(r->anchoredPosition().x - from->anchoredPosition().x);
  if (d > distance) {
    // m_count starts at 1 for the first pass, so the notice ends when the third pass is complete.
    if (m_count >= 3) {
      isEnd = true;
      SetVisible(false);
    } else {
      ++m_count;
      r->SetAnchoredPosition(from->anchoredPosition());
    }
  } else {
    // Moves left by speed times frame time; at 15 units a second a distance of 1100 takes about 73
    // seconds.
    r->SetAnchoredPosition(r->anchoredPosition() - rt::Vector2(rt::Time::deltaTime() * m_MoveSpeed, 0));
  }
}

// ---- dynamic notice ----

void UINotifyDynamic::Start() {
  text = GetComponentInChildren<rt::Text>();
  StartFetch();
}

void UINotifyDynamic::Update() {
  time += rt::Time::deltaTime();
  if (time > kRefetchSeconds) {
    time = 0;
    StartFetch();
  }
}

// Numbers the fetches in starting order, which lets Fetch recognise an answer that comes late.
void UINotifyDynamic::StartFetch() { StartRoutine(Fetch(++started_)); }

rt::Routine UINotifyDynamic::Fetch(int generation) {
  auto req = rt::WebRequest::Get(NetConfig::GateWayWWW_IP + "/notify_dynamic.txt");
  co_await req->SendWebRequest();
  // If fetch 2 has already changed the notice, applied_ is 2 and a late answer to fetch 1 is
  // dropped.
  if (generation < applied_) co_return;
  const std::string body = BodyOf(*req);
  // A refused or unchanged body leaves the running ticker alone, so the text does not jump back to
  // its beginning.
  if (!NoticeText::IsNotice(body) || body == data) co_return;
  data = body;
  applied_ = generation;
  // The old ticker has to stop first, or two of them would write to the same text in turn.
  StopRoutine("Ticker");
  StartRoutine("Ticker", Ticker());
}

rt::Routine UINotifyDynamic::Ticker() {
  const std::u16string units = utf8::utf8to16(data);
  // Adding to i rather than subtracting from the size avoids unsigned wrap-around on short texts.
  // With 100 units i runs from 0 to 94, so the last window holds 6 units, and the run takes about
  // 15 seconds.
  for (size_t i = 0; i + 5 < units.size(); ++i) {
    // Waits in real time, so a changed time scale does not alter the ticker's pace.
    co_await rt::WaitForSecondsRealtime(0.16f);
    if (rt::Text* t = text.get()) t->SetText(NoticeText::Window(units, i));
  }
  if (rt::Text* t = text.get()) t->SetText("");
}

RT_TYPE(UINotifyLogin, rt::ScriptBehaviour) {
  t.Field("m_startPos", &UINotifyLogin::m_startPos);
  t.Field("m_endPos", &UINotifyLogin::m_endPos);
  t.Field("m_MoveSpeed", &UINotifyLogin::m_MoveSpeed);
  t.Field("parentNode", &UINotifyLogin::parentNode);
  t.Method("HideNotify", &UINotifyLogin::HideNotify);
  t.Method("ResumeNotify", &UINotifyLogin::ResumeNotify);
  t.Method("SetVisible", &UINotifyLogin::SetVisible);
  t.Method("StartLaunch", &UINotifyLogin::StartLaunch);
}
RT_TYPE(UINotifyDynamic, rt::ScriptBehaviour) {}
