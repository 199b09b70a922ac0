#pragma once
// Forward declarations of the runtime's types, for headers that only name them (by pointer,
// reference or handle): including this costs nothing, including the type's own header costs its
// whole chain.

namespace rt {

// engine
class Object;
class GameObject;
class Component;
class Behaviour;
class ScriptBehaviour;
class Transform;
class Scene;
class Prefab;
class Template;
class Variant;
class Routine;
class AsyncOperation;
template <class T>
class Ref;

// physics
class Rigidbody;
class Collider;
class BoxCollider;
class Collision;
class Joint;
class FixedJoint;
class ConfigurableJoint;
struct RaycastHit;
enum class ForceMode;
enum class ConfigurableJointMotion;

// render
class Camera;
class Renderer;
class MeshRenderer;
class SpriteRenderer;
class LineRenderer;
class TrailRenderer;
class TextMesh;
class ParticleSystem;
class Animator;
class Material;
class Mesh;
class Sprite;
class Texture;
class Texture2D;
class RenderTexture;
class Font;
enum class FontStyle;

// ui
class Canvas;
class RectTransform;
class Graphic;
class Image;
class RawImage;
class Text;
class Button;
class Toggle;
class Slider;
class Dropdown;
class InputField;
class ScrollRect;

// audio
class AudioClip;
class AudioSource;
class AudioListener;

// assets and web
class AssetBundle;
class WebRequest;

}  // namespace rt
