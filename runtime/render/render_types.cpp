// Reflection of the render components, so templates and the inspector can carry them.
#include "runtime/engine/type_registry.h"
#include "runtime/math/geometry.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "runtime/render/font.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"
#include "runtime/render/text_mesh.h"
#include "runtime/render/texture.h"

// Registered as plain data members, so a reflected write goes straight into the struct without a
// setter. Camera's rect property below has this type.
RT_TYPE(rt::Rect) {
  t.Field("x", &rt::Rect::x);
  t.Field("y", &rt::Rect::y);
  t.Field("width", &rt::Rect::width);
  t.Field("height", &rt::Rect::height);
}

// These asset types are registered with rt::Object at the root of their base chain and opt out of
// a factory, as the abstract parts of the renderer family do.
RT_TYPE(rt::Texture, rt::Object) { t.NoFactory(); }
// The second macro argument names the base, so the chain runs Texture2D, Texture, Object and has
// to match the C++ inheritance.
RT_TYPE(rt::Texture2D, rt::Texture) { t.NoFactory(); }
RT_TYPE(rt::Sprite, rt::Object) { t.NoFactory(); }
RT_TYPE(rt::Material, rt::Object) { t.NoFactory(); }
RT_TYPE(rt::Mesh, rt::Object) { t.NoFactory(); }
RT_TYPE(rt::Font, rt::Object) { t.NoFactory(); }

RT_TYPE(rt::CameraClearFlags) {
  using F = rt::CameraClearFlags;
  // The macro gets only the names written here, so an enumerator added to the enum must be added
  // to this list as well.
  RT_ENUM_VALUES(t, F, Skybox, SolidColor, Depth, Nothing);
}

RT_TYPE(rt::Camera, rt::Behaviour) {
  using C = rt::Camera;
  // Camera state goes through getter and setter pairs, so a reflected write runs the same setter
  // code as a call from C++. Serialized() marks the entries that belong to the stored state.
  t.Property("clearFlags", &C::clearFlags, &C::SetClearFlags).Serialized();
  t.Property("backgroundColor", &C::backgroundColor, &C::SetBackgroundColor).Serialized();
  t.Property("cullingMask", &C::cullingMask, &C::SetCullingMask).Serialized();
  t.Property("orthographic", &C::orthographic, &C::SetOrthographic).Serialized();
  t.Property("orthographicSize", &C::orthographicSize, &C::SetOrthographicSize).Serialized();
  t.Property("fieldOfView", &C::fieldOfView, &C::SetFieldOfView).Serialized();
  t.Property("nearClipPlane", &C::nearClipPlane, &C::SetNearClipPlane).Serialized();
  t.Property("farClipPlane", &C::farClipPlane, &C::SetFarClipPlane).Serialized();
  t.Property("rect", &C::rect, &C::SetRect).Serialized();
  t.Property("depth", &C::depth, &C::SetDepth).Serialized();
  // This can be written through reflection but lacks the Serialized() mark, and the two pixel
  // sizes below have no setter at all, so they can only be read.
  t.Property("aspect", &C::aspect, &C::SetAspect);
  t.Property("pixelWidth", &C::pixelWidth);
  t.Property("pixelHeight", &C::pixelHeight);
}

RT_TYPE(rt::LightType) {
  using L = rt::LightType;
  RT_ENUM_VALUES(t, L, Spot, Directional, Point, Area);
}
RT_TYPE(rt::LightShadows) { RT_ENUM_VALUES(t, rt::LightShadows, None, Hard, Soft); }

RT_TYPE(rt::Light, rt::Behaviour) {
  using L = rt::Light;
  // Light exposes public data members, so these entries use Field, which in this file is never
  // followed by Serialized(). Renaming a member in the class breaks the build here, but the quoted
  // name is what reflection sees and has to be kept in step by hand.
  t.Field("type", &L::type);
  t.Field("color", &L::color);
  t.Field("intensity", &L::intensity);
  t.Field("range", &L::range);
  t.Field("spotAngle", &L::spotAngle);
  t.Field("bounceIntensity", &L::bounceIntensity);
  t.Field("shadows", &L::shadows);
  t.Field("cullingMask", &L::cullingMask);
}

RT_TYPE(rt::Renderer, rt::Behaviour) {
  using R = rt::Renderer;
  // Only the concrete renderers are meant to be created, so the base opts out of a factory and
  // just contributes the properties below to the types that name it as their base.
  t.NoFactory();
  t.Property("sharedMaterials", &R::sharedMaterials, &R::SetSharedMaterials).Serialized();
  // The setter replaces an id that is not in the layer table with 0. A layer therefore has to be
  // added before a stored id is applied: in a fresh table, 7919 becomes 0 unless one layer was
  // added first.
  t.Property("sortingLayerID", &R::sortingLayerID, &R::SetSortingLayerID).Serialized();
  t.Property("sortingOrder", &R::sortingOrder, &R::SetSortingOrder).Serialized();
  // This is a view of slot 0 of sharedMaterials, so marking it too would store the same reference
  // twice. Setting it leaves the slots after the first as they were.
  t.Property("sharedMaterial", &R::sharedMaterial, &R::SetSharedMaterial);
  // The class setter takes a string_view while the getter returns a std::string, and the lambda
  // bridges the two. An unknown name selects layer 0.
  t.Property("sortingLayerName", &R::sortingLayerName, [](R& r, const std::string& n) { r.SetSortingLayerName(n); });
  t.Property("isVisible", &R::isVisible);
}

RT_TYPE(rt::SpriteDrawMode) {
  using M = rt::SpriteDrawMode;
  RT_ENUM_VALUES(t, M, Simple, Sliced, Tiled);
}

RT_TYPE(rt::SpriteRenderer, rt::Renderer) {
  using S = rt::SpriteRenderer;
  t.Property("sprite", &S::sprite, &S::SetSprite).Serialized();
  t.Property("color", &S::color, &S::SetColor).Serialized();
  t.Property("flipX", &S::flipX, &S::SetFlipX).Serialized();
  t.Property("flipY", &S::flipY, &S::SetFlipY).Serialized();
  t.Property("drawMode", &S::drawMode, &S::SetDrawMode).Serialized();
  // The size counts only in the Sliced and Tiled modes, yet it is stored in every mode, so
  // switching from Simple later finds the value that was set.
  t.Property("size", &S::size, &S::SetSize).Serialized();
}

RT_TYPE(rt::LineRenderer, rt::Renderer) {
  using L = rt::LineRenderer;
  // SetPositions is overloaded for a span and an initializer list, so a bare member pointer would
  // not say which is meant. The lambda picks the span version.
  t.Property("positions", &L::GetPositions, [](L& l, std::span<const rt::Vector3> p) {
     l.SetPositions(p);
   }).Serialized();
  t.Property("startWidth", &L::startWidth, &L::SetStartWidth).Serialized();
  t.Property("endWidth", &L::endWidth, &L::SetEndWidth).Serialized();
  t.Property("widthMultiplier", &L::widthMultiplier, &L::SetWidthMultiplier).Serialized();
  t.Property("startColor", &L::startColor, &L::SetStartColor).Serialized();
  t.Property("endColor", &L::endColor, &L::SetEndColor).Serialized();
  // This flag only changes how the stored positions are read. Flipping it converts no points, so
  // the line may jump.
  t.Property("useWorldSpace", &L::useWorldSpace, &L::SetUseWorldSpace).Serialized();
  t.Property("loop", &L::loop, &L::SetLoop).Serialized();
  // The count follows from the positions list and needs no storage of its own. Writing it resizes
  // that list: going from 5 to 3 drops the last two points, and a negative count gives an empty
  // line.
  t.Property("positionCount", &L::positionCount, &L::SetPositionCount);
}

RT_TYPE(rt::TrailRenderer, rt::Renderer) {
  using T = rt::TrailRenderer;
  t.Property("time", &T::time, &T::SetTime).Serialized();
  t.Property("startWidth", &T::startWidth, &T::SetStartWidth).Serialized();
  t.Property("endWidth", &T::endWidth, &T::SetEndWidth).Serialized();
  t.Property("startColor", &T::startColor, &T::SetStartColor).Serialized();
  t.Property("endColor", &T::endColor, &T::SetEndColor).Serialized();
  t.Property("emitting", &T::emitting, &T::SetEmitting).Serialized();
  t.Property("minVertexDistance", &T::minVertexDistance, &T::SetMinVertexDistance).Serialized();
  // Points are produced by sampling the moving object, so the count has no setter and the points
  // themselves are not registered, only the settings that shape them.
  t.Property("positionCount", &T::positionCount);
}

RT_TYPE(rt::MeshFilter, rt::Component) {
  // Only the shared mesh is exposed. Reading mesh() instead would clone it as a side effect, which
  // a mere inspection must not do.
  t.Property("sharedMesh", &rt::MeshFilter::sharedMesh, &rt::MeshFilter::SetSharedMesh).Serialized();
}
// The body is empty because the type adds no reflected state to Renderer's; its mesh comes from
// the MeshFilter on the same object.
RT_TYPE(rt::MeshRenderer, rt::Renderer) {}

RT_TYPE(rt::SkinnedMeshRenderer, rt::Renderer) {
  using S = rt::SkinnedMeshRenderer;
  t.Property("sharedMesh", &S::sharedMesh, &S::SetSharedMesh).Serialized();
  // The root bone decides which transform the mesh is drawn with, and the object's own transform
  // is used when it is null.
  t.Property("rootBone", &S::rootBone, &S::SetRootBone).Serialized();
  t.Property("bones", &S::bones, &S::SetBones).Serialized();
}

RT_TYPE(rt::FontStyle) {
  using F = rt::FontStyle;
  RT_ENUM_VALUES(t, F, Normal, Bold, Italic, BoldAndItalic);
}
RT_TYPE(rt::TextAnchor) {
  using A = rt::TextAnchor;
  // The order is row by row from upper to lower, with left, center and right inside each row.
  RT_ENUM_VALUES(t, A, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
                 LowerCenter, LowerRight);
}
RT_TYPE(rt::TextAlignment) { RT_ENUM_VALUES(t, rt::TextAlignment, Left, Center, Right); }

RT_TYPE(rt::TextMesh, rt::Component) {
  using M = rt::TextMesh;
  t.Property("text", &M::text, [](M& m, const std::string& s) { m.SetText(s); }).Serialized();
  t.Property("font", &M::font, &M::SetFont).Serialized();
  t.Property("fontSize", &M::fontSize, &M::SetFontSize).Serialized();
  t.Property("fontStyle", &M::fontStyle, &M::SetFontStyle).Serialized();
  t.Property("color", &M::color, &M::SetColor).Serialized();
  t.Property("characterSize", &M::characterSize, &M::SetCharacterSize).Serialized();
  t.Property("lineSpacing", &M::lineSpacing, &M::SetLineSpacing).Serialized();
  t.Property("anchor", &M::anchor, &M::SetAnchor).Serialized();
  t.Property("alignment", &M::alignment, &M::SetAlignment).Serialized();
}

RT_TYPE(rt::ParticleSystemMainModule) {
  using M = rt::ParticleSystemMainModule;
  // The module is a plain struct reached through the system's main field, so its values are
  // registered as fields here and the struct needs its own type entry.
  t.Field("startColor", &M::startColor);
  t.Field("startSize", &M::startSize);
  t.Field("startLifetime", &M::startLifetime);
  t.Field("startSpeed", &M::startSpeed);
  t.Field("duration", &M::duration);
  t.Field("loop", &M::loop);
  t.Field("playOnAwake", &M::playOnAwake);
  t.Field("maxParticles", &M::maxParticles);
  t.Field("simulationSpeed", &M::simulationSpeed);
}

RT_TYPE(rt::ParticleSystem, rt::Component) {
  t.Field("main", &rt::ParticleSystem::main);
  // Playing state and particle count are results of the running simulation, so they have getters
  // only.
  t.Property("isPlaying", &rt::ParticleSystem::isPlaying);
  t.Property("particleCount", &rt::ParticleSystem::particleCount);
}
RT_TYPE(rt::ParticleSystemRenderer, rt::Renderer) {}

RT_TYPE(rt::AnimatorController, rt::Object) { t.NoFactory(); }
RT_TYPE(rt::Animator, rt::Behaviour) {
  using A = rt::Animator;
  // The controller and speed are the stored settings of an animator; the controller is held as a
  // reference to an asset type that has no factory.
  t.Property("runtimeAnimatorController", &A::runtimeAnimatorController, &A::SetRuntimeAnimatorController).Serialized();
  t.Property("speed", &A::speed, &A::SetSpeed).Serialized();
}
