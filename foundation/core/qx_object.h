#pragma once
// The base object: a registry of live instances, a validity flag and overridable hooks.
#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "foundation/core/callbacks.h"
#include "foundation/core/singleton.h"

// Base objects are owned through std::shared_ptr (LazyDispose hands one to the pool).
class QXObject : public std::enable_shared_from_this<QXObject> {
 public:
  QXObject();
  virtual ~QXObject();
  QXObject(const QXObject&) = delete;
  QXObject& operator=(const QXObject&) = delete;

  bool isValid = true;
  bool isInAutoReleasePool = false;
  // Every live object, in construction order. Game thread only.
  static std::vector<QXObject*> track_list;

  // Leaves the live list, then runs OnDispose.
  virtual void Dispose();
  virtual void OnFrame() {}
  virtual void UpdateMS() {}
  virtual bool Init() { return true; }
  virtual void OnEvent(const std::string& type, std::shared_ptr<void> userData) {}
  virtual void OnEvent(int type, std::shared_ptr<void> userData) {}
  virtual void OnExit() {}
  virtual void OnDispose() {}
  virtual void OnEnter() {}
  virtual QXObject* Clone() { return this; }
  template <class T>
  T* Clone() {
    return dynamic_cast<T*>(Clone());
  }

  // Leaves the live list and waits in the auto-release pool.
  void LazyDispose();
  void SetInValid() { isValid = false; }
  bool IsValid() const { return isValid && !isInAutoReleasePool; }
  bool IsInValid() const { return !IsValid(); }
  template <class T>
  bool IsType() const {
    return dynamic_cast<const T*>(this) != nullptr;
  }
  template <class T>
  static bool IsType(const QXObject* obj) {
    return obj && obj->IsType<T>();
  }
  void log(const std::string& what) const;
  // The full class name, namespaces included.
  std::string ClassName() const;

  // A new object of a listed creatable class derived from QXObject; null with an error line otherwise.
  static std::shared_ptr<QXObject> Create(const std::string& _class_name);
  template <class T>
  static std::shared_ptr<T> Create(const std::string& _class_name) {
    return std::dynamic_pointer_cast<T>(Create(_class_name));
  }

  static void PrintMemoryTrack();
  template <class T>
  static void PrintMemoryTrack(bool subClass) {
    PrintMemoryTrackOf(FullName(typeid(T)), [subClass](const QXObject* o) {
      if (typeid(*o) == typeid(T)) return true;
      // Derived classes, and the base classes of T, when asked.
      return subClass && (dynamic_cast<const T*>(o) != nullptr || IsBaseOfT<T>(o));
    });
  }
  static std::string FullName(const std::type_info& type);

 private:
  static void RemoveFromTrack(QXObject* o);
  static void PrintMemoryTrackOf(const std::string& fullName, const std::function<bool(const QXObject*)>& match);
  // Whether o's exact class is a base class of T (T derives from it).
  template <class T>
  static bool IsBaseOfT(const QXObject* o) {
    return BaseClassCheck(typeid(*o), typeid(T));
  }
  static bool BaseClassCheck(const std::type_info& maybeBase, const std::type_info& derived);
};

// Base-object singleton: made on first access (its Init runs once, the result ignored) and
// disposed by DestroyInstance.
template <class T>
class SingletonQXObject : public QXObject {
 public:
  static const std::shared_ptr<T>& ins() {
    if (!_ins) {
      foundation_detail::RegisterInstanceReset<SingletonQXObject>(_ins);
      _ins = std::make_shared<T>();
      _ins->Init();
    }
    return _ins;
  }
  static const std::shared_ptr<T>& GetInstance() { return ins(); }
  // Disposes the instance, then drops it; nothing without one.
  static void DestroyInstance() {
    if (auto instance = std::move(_ins)) instance->Dispose();
  }

 protected:
  static inline std::shared_ptr<T> _ins;
};

// Deferred disposal of base objects.
class AutoReleasePool : public Singleton<AutoReleasePool> {
 public:
  std::vector<std::shared_ptr<QXObject>> list;
  void AddObject(const std::shared_ptr<QXObject>& obj);
  void Clear();
};

// Calls its callbacks once per frame, in order.
class MonoUpdater : public rt::ScriptBehaviour {
 public:
  std::vector<VoidFuncVoid> _list;
  void Add(VoidFuncVoid cb) { _list.push_back(std::move(cb)); }
  void Update() override;
};

// Calls one callback per frame when set.
class MonoUpdaterOne : public rt::ScriptBehaviour {
 public:
  VoidFuncVoid cb;
  void SetCallback(VoidFuncVoid c) { cb = std::move(c); }
  void Update() override {
    if (cb) cb();
  }
};
