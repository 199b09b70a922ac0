#pragma once
// Notices published as plain text files under the gateway web base: the login notice scrolls its
// text across the login screen three times; the dynamic notice shows a moving 40-unit window over
// its text and fetches the file again every minute. A body that looks like a web page or an error
// (mark-up words, almost empty, too long) is never shown.
#include <cstddef>
#include <string>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

namespace rt {
class Image;
class RectTransform;
class Text;
}  // namespace rt

// The notice rules, over text from the web server.
struct NoticeText {
  // Bodies above this many bytes are refused.
  static constexpr size_t kMaxBytes = 8192;
  // Invalid UTF-8 shown as U+FFFD.
  static std::string Clean(const std::string& body);
  // Longer than 3 UTF-16 units and free of "div", "html" and "body"; a body above kMaxBytes fails
  // with a log line.
  static bool IsNotice(const std::string& body);
  // UTF-16 units of a text.
  static size_t Units(const std::string& text);
  // The ticker's window at unit `i` (at most 40 units), never half a surrogate pair.
  static std::string Window(const std::u16string& text, size_t i);
};

class UINotifyLogin : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::RectTransform> m_startPos, m_endPos;
  float m_MoveSpeed = 15;
  // The last fetched body, kept for the whole process.
  static inline std::string data;
  rt::Ref<rt::Text> text;
  rt::Ref<rt::Image> img;
  int m_count = 0;
  rt::Ref<rt::GameObject> parentNode;
  static inline rt::Ref<UINotifyLogin> ins;
  float distance = 0;
  float txtWidth = 0;
  bool isEnd = false;

  void HideNotify();
  void ResumeNotify();
  void SetVisible(bool visible);
  void StartLaunch();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  rt::Routine Fetch();
};

class UINotifyDynamic : public rt::ScriptBehaviour {
 public:
  static constexpr float kRefetchSeconds = 60;
  // The body shown now.
  static inline std::string data;
  rt::Ref<rt::Text> text;
  // Seconds since the last fetch started.
  float time = 0;

  void Start() override;
  void Update() override;

 private:
  void StartFetch();
  rt::Routine Fetch(int generation);
  rt::Routine Ticker();
  // A fetch older than the one that changed the notice no longer applies (it counts as stopped).
  int started_ = 0, applied_ = 0;
};
