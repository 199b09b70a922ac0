/*
 * Adjusts the materials of renderers and images. Two of the scripts set a render queue once, in
 * Awake. The third clones its image's material in Start, then compares each texture's vector with
 * the last one applied on every frame and writes only the differences; its Update does nothing
 * until Start has stored the clone.
 */
#include "combat/effects/render_queue_setting.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"
#include "runtime/ui/canvas.h"

void RenderQueueSetting::Awake() {
  if (!needSet) return;
  if (auto* r = GetComponent<rt::MeshRenderer>()) {
    if (rt::Material* m = r->material()) m->SetRenderQueue(renderQueue);
  }
}

void LineRenderQueue::Awake() {
  if (auto* r = GetComponent<rt::LineRenderer>()) {
    if (rt::Material* m = r->material()) m->SetRenderQueue(render);
  }
}

void FlowLightUIController::Start() {
  auto* image = GetComponent<rt::Image>();
  if (!image || !image->material()) return;
  auto* copy = rt::Object::New<rt::Material>(image->material());
  // The same copy goes into the image and into mat, so what Update writes there is what the image
  // draws with.
  image->SetMaterial(copy);
  mat = copy;
}

void FlowLightUIController::Update() {
  rt::Material* m = mat.get();
  if (!m) return;
  auto scroll = [m](const char* name, const rt::Vector4& v, rt::Vector4& last) {
    // The last vectors start at (0, 0, 1, 1), so that value is not written at first and the
    // material keeps the offset and scale it came with.
    if (v == last) return;
    m->SetTextureOffset(name, {v.x, v.y});
    m->SetTextureScale(name, {v.z, v.w});
    last = v;
  };
  scroll("_MainMaskTex", mainMaskOffset, mainMaskOffset_last);
  scroll("_FlowTex", flow1Offset, flow1Offset_last);
  if (flowType == flowTypeEnum::doubleFlow) scroll("_FlowTex2", flow2Offset, flow2Offset_last);
}

RT_TYPE(RenderQueueSetting, rt::ScriptBehaviour) {
  t.Field("needSet", &RenderQueueSetting::needSet);
  t.Field("renderQueue", &RenderQueueSetting::renderQueue);
}
RT_TYPE(LineRenderQueue, rt::ScriptBehaviour) { t.Field("render", &LineRenderQueue::render); }
RT_TYPE(FlowLightUIController::flowTypeEnum) {
  using E = FlowLightUIController::flowTypeEnum;
  RT_ENUM_VALUES(t, E, singleFlow, doubleFlow);
}
RT_TYPE(FlowLightUIController, rt::ScriptBehaviour) {
  using F = FlowLightUIController;
  t.Field("flowType", &F::flowType);
  t.Field("mainMaskOffset", &F::mainMaskOffset);
  t.Field("flow1Offset", &F::flow1Offset);
  t.Field("flow2Offset", &F::flow2Offset);
}
