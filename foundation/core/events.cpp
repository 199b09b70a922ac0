/*
 * Keeps handlers under one string key, group plus event name, and calls them in the order they
 * were added. Both Add forms append an entry; Fire and LuaFire share FireImpl, which runs each
 * entry through CallEntry and drops those that answer false. Handlers may change the bus or fire
 * again during a firing, so entries are only marked removed while their key is being fired, and
 * are unlinked when its outermost firing ends. FireLua and fire2Lua bypass these lists and go
 * straight to the script host.
 */
#include "foundation/core/events.h"

#include "foundation/core/script_host.h"
#include "runtime/engine/log.h"

namespace Base {
namespace {
// An engine object's type is read from the object itself, so a target whose object is gone yields
// null.
const rt::TypeInfo* TargetType(const rt::Variant& target) {
  if (target.kind() == rt::VariantKind::Object) {
    rt::Object* o = target.AsObject();
    return o ? rt::TypeRegistry::TypeOfObject(o) : nullptr;
  }
  return target.type();
}

// Engine objects match by id, with no pointer needed; other values match by address, and a null
// address matches nothing.
bool SameTarget(const rt::Variant& a, const rt::Variant& b) {
  if (a.kind() == rt::VariantKind::Object || b.kind() == rt::VariantKind::Object)
    return a.kind() == b.kind() && a.objectId() == b.objectId();
  return !a.IsNull() && a.AsPointer() != nullptr && a.AsPointer() == b.AsPointer();
}
}  // namespace

Events::Slot& Events::SlotFor(const std::string& key) { return _events[key]; }

// The key doubles as the method name: group "ui" and event "test1" look for uitest1. A failed
// lookup still appends the entry, marked invalid; it is counted until the next firing, where
// CallEntry answers false and it is dropped.
void Events::Add(const std::string& ns, const std::string& event_name, const rt::Variant& target) {
  std::string key = ns + event_name;
  Slot& slot = SlotFor(key);
  auto e = std::make_shared<EventInfo>();
  e->target = target;
  e->event_name = key;
  e->call.target = target;
  const rt::TypeInfo* type = TargetType(target);
  if (target.IsNull() || key.empty() || !type) {
    rt::Debug::LogError("Base.Events call info param error");
  } else {
    // The first instance method found wins; further overloads are not tried.
    for (const rt::MethodInfo* m : type->FindMethods(key))
      if (!m->isStatic && !m->isConstructor) {
        e->call._method = m;
        break;
      }
    if (!e->call._method) {
      rt::Debug::LogError("Base.Events can not find CallInfo =" + key + " Type=" + type->fullName());
    } else {
      e->call.valid = true;
      const rt::TypeInfo* result = e->call._method->result;
      // A wrong result type is only logged: the entry stays valid, and CallEntry takes a result
      // that is not a Bool as true.
      if (result != rt::TypeRegistry::Builtin(rt::VariantKind::Bool))
        rt::Debug::LogError("Base.Events MethodInfo return type error ,bool expect but got " +
                            (result ? result->fullName() : std::string("void")));
    }
  }
  e->isValid = e->call.valid;
  slot.list->push_back(std::move(e));
}

void Events::Add(const std::string& ns, const std::string& event_name, BoolFuncN<const rt::Variant&> cb) {
  std::string key = ns + event_name;
  auto e = std::make_shared<EventInfo>();
  e->event_name = key;
  // An empty function makes an invalid entry, which goes at its first firing.
  e->call.valid = bool(cb);
  e->call._delegate = std::move(cb);
  e->isValid = e->call.valid;
  SlotFor(key).list->push_back(std::move(e));
}

void Events::Remove(const rt::Variant& target) {
  for (auto& [key, slot] : _events) {
    for (auto it = slot.list->begin(); it != slot.list->end();) {
      if ((*it)->call._method && SameTarget((*it)->target, target)) {
        (*it)->removed = true;
        // An entry of a key being fired stays linked until that firing moves past it.
        it = slot.firing > 0 ? std::next(it) : slot.list->erase(it);
      } else {
        ++it;
      }
    }
  }
}

void Events::Clear(bool safe) {
  // The map is emptied before any entry goes: a released target may fire into the bus from its
  // destructor, and then finds it empty.
  std::map<std::string, Slot> old;
  old.swap(_events);
  for (auto& [key, slot] : old) {
    // The marks make a firing in progress skip what is left. Its list is not emptied here, as that
    // would free the node the walk stands on.
    for (auto& e : *slot.list) e->removed = true;
    if (safe && slot.firing == 0) slot.list->clear();
  }
}

size_t Events::Count(const std::string& key) const {
  auto it = _events.find(key);
  if (it == _events.end()) return 0;
  size_t n = 0;
  for (auto& e : *it->second.list) n += e->removed ? 0 : 1;
  return n;
}

bool Events::CallEntry(EventInfo& e, Params& params, bool fromLua) {
  if (!e.isValid) return false;
  if (e.call._delegate) {
    // No values give a null argument, one is passed as it is, and more are packed into one array:
    // (5) arrives as 5, (5, 6) as an array of two.
    rt::Variant arg;
    if (params.size() == 1)
      arg = params[0];
    else if (params.size() >= 2)
      arg = rt::Variant::FromArray(params);
    return e.call._delegate(arg);
  }
  const rt::MethodInfo* m = e.call._method;
  if (!m || e.target.IsNull()) return false;
  if (fromLua) {
    // Converts only the positions both sides have. Results go into the firing's own list, so later
    // entries receive them too; a value that fails to convert is logged and passed on unchanged.
    for (size_t i = 0; i < params.size() && i < m->params.size(); ++i) {
      rt::Variant converted;
      std::string error;
      if (params[i].ConvertTo(m->params[i].type, converted, &error))
        params[i] = std::move(converted);
      else
        rt::Debug::LogError("Base.Events.Call type cast error:" + error + "  " + rt::Debug::CurrentStackTrace());
    }
  }
  const rt::TypeInfo* type = TargetType(e.target);
  void* self = e.target.kind() == rt::VariantKind::Object
                   ? m->declaringType->FromObject(e.target.AsObject())
                   : (type ? type->CastTo(e.target.AsPointer(), m->declaringType) : nullptr);
  // Without an object to call, the entry answers false and so leaves the bus.
  if (!self) return false;
  rt::Variant result;
  std::string error;
  // Values the handler cannot take fail the call, and the failure reaches the firer.
  if (!m->Call(self, params, &result, &error))
    throw std::invalid_argument("Base.Events handler " + e.event_name + ": " + error);
  // A handler without a truth result keeps its entry.
  return result.kind() == rt::VariantKind::Bool ? result.AsBool() : true;
}

void Events::FireImpl(const std::string& ns, const std::string& event_name, bool require_receiver, Params& params,
                      bool fromLua) {
  std::string key = ns + event_name;
  auto found = _events.find(key);
  if (found == _events.end() || found->second.list->empty()) {
    if (require_receiver) rt::Debug::LogError("Base.Events.Fire require_revicer can not Fire event=" + key);
    return;
  }
  // Hold the list: a handler may clear the bus while we walk it.
  std::shared_ptr<EntryList> list = found->second.list;
  Slot* slot = &found->second;
  ++slot->firing;
  bool handled = false;
  // Lowers the count even when a handler throws. The slot is looked up again because Clear may
  // have removed it; a key added anew has a different list, and the comparison keeps this firing
  // from lowering that slot's count.
  struct Done {
    Events* self;
    std::string key;
    std::shared_ptr<EntryList> list;
    ~Done() {
      auto it = self->_events.find(key);
      if (it != self->_events.end() && it->second.list == list && --it->second.firing == 0)
        list->remove_if([](const std::shared_ptr<EventInfo>& e) { return e->removed; });
    }
  } done{this, key, list};
  for (auto it = list->begin(); it != list->end();) {
    std::shared_ptr<EventInfo> e = *it;
    if (e->removed) {
      ++it;
      continue;
    }
    // An exception from here ends the firing: this entry is kept and the later ones are not
    // called.
    bool keep = CallEntry(*e, params, fromLua);
    // Taken after the call, so an entry the handler appended to this key is still reached in this
    // firing.
    auto next = std::next(it);
    if (keep) {
      handled = true;
    } else {
      e->removed = true;
    }
    it = next;
  }
  // Entries existed, but none answered true.
  if (!handled && require_receiver) rt::Debug::LogError("Base.Events.Fire require_revicer can not Fire event=" + key);
}

void Events::Fire(const std::string& ns, const std::string& event_name, bool require_receiver, Params params) {
  FireImpl(ns, event_name, require_receiver, params, false);
}

void Events::LuaFire(const std::string& ns, const std::string& event_name, bool require_receiver, Params params) {
  FireImpl(ns, event_name, require_receiver, params, true);
}

void Events::FireLua(const std::string& ns, const std::string& event_name, const Params& params) {
  ScriptHost* host = ScriptHost::Current();
  if (!host) return;
  if (!params.empty())
    host->EventsFireN(ns, event_name, params);
  else
    host->EventsFire0(ns, event_name);
}

void Events::fire2Lua(const std::string& event_name, const Params& params) {
  ins()->FireLua("sdk", event_name, params);
}

}  // namespace Base
