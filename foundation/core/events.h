#pragma once
// The process-wide bus of named events: group + event name, handlers on client objects, and
// forwarding of events to the scripts. Game thread only.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/callbacks.h"
#include "foundation/core/singleton.h"
#include "runtime/engine/type_registry.h"
#include "runtime/engine/variant.h"

namespace Base {

class Events : public Singleton<Events> {
 public:
  using Params = std::vector<rt::Variant>;

  struct CallInfo {
    BoolFuncN<const rt::Variant&> _delegate;
    const rt::MethodInfo* _method = nullptr;
    rt::Variant target;
    bool valid = false;
  };
  struct EventInfo {
    rt::Variant target;  // engine objects weakly, plain objects strongly
    std::string event_name;
    CallInfo call;
    bool isValid = false;
    bool removed = false;  // dropped while its key was being fired
  };

  // A method entry: the target's handler named as the key (group + name), found in the type registry.
  void Add(const std::string& ns, const std::string& event_name, const rt::Variant& target);
  void Add(const std::string& ns, const std::string& event_name, rt::Object* target) {
    Add(ns, event_name, rt::Variant::FromObject(target));
  }
  // A delegate entry.
  void Add(const std::string& ns, const std::string& event_name, BoolFuncN<const rt::Variant&> cb);
  // Drops the entries of that target (only its own: delegate entries stay).
  void Remove(const rt::Variant& target);
  void Remove(rt::Object* target) { Remove(rt::Variant::FromObject(target)); }

  // Calls the key's entries with the values unchanged. A handler's exception reaches the caller.
  void Fire(const std::string& ns, const std::string& event_name, bool require_receiver, Params params = {});
  // The same for values from the scripts: method entries get them converted to their parameter types.
  void LuaFire(const std::string& ns, const std::string& event_name, bool require_receiver, Params params = {});
  void Clear(bool safe);
  // Forwards an event to the scripts' `Events.fire` through the script host; nothing without one.
  // A script failure is not caught here (LuaMgr::TryFireLua is the catching form).
  void FireLua(const std::string& ns, const std::string& event_name, const Params& params = {});
  static void fire2Lua(const std::string& event_name, const Params& params = {});

  // Entries under a key (tests and diagnostics).
  size_t Count(const std::string& key) const;

 private:
  using EntryList = std::list<std::shared_ptr<EventInfo>>;
  struct Slot {
    std::shared_ptr<EntryList> list = std::make_shared<EntryList>();
    int firing = 0;
  };
  void FireImpl(const std::string& ns, const std::string& event_name, bool require_receiver, Params& params,
                bool fromLua);
  bool CallEntry(EventInfo& e, Params& params, bool fromLua);
  Slot& SlotFor(const std::string& key);
  std::map<std::string, Slot> _events;
};

}  // namespace Base
