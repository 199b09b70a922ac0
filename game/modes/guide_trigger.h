#pragma once
// Level objects that deliver a tutorial trigger, with up to two key/value parameters.
#include <string>

#include "game/modes/guide_records.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class GuideTriggerBase : public rt::ScriptBehaviour {
 public:
  void Trigger();
  // Nothing when a key or value is empty or there is no director.
  void Trigger(const std::string& key1, const std::string& value1);
  void Trigger(const std::string& key1, const std::string& value1, const std::string& key2, const std::string& value2);

  GuideTriggerType triggerType = GuideTriggerType::None;
};

// Fires once, when the local character enters it, with "posId" and then goes.
class GuidePosTrigger : public GuideTriggerBase {
 public:
  void Awake() override { triggerType = GuideTriggerType::PosTrigger; }
  void OnTriggerEnter(rt::Collider* other) override;

  int32_t posId = 1;
  bool hasTriggered = false;
};
