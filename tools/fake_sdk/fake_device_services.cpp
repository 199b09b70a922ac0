/*
 * Installs scripted fake Java classes for activity permissions, push, insight, attribution,
 * package installing, phone identity and media scanning, so code calling them gets answers without
 * an Android device. Install stores the script in one shared state and then registers the classes;
 * the handlers read that state when called, so a later change through script() usually shows on
 * the next call. Exceptions are pushMissing and insightMissing, read only during Install, and
 * galleryDir, fixed once the gallery folder has been resolved. Handlers record grants, aliases and
 * copied files in the same state, where the accessors read them. Permission and update answers are
 * posted as engine messages rather than returned.
 */
#include "tools/fake_sdk/fake_device_services.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "runtime/android/android_java.h"
#include "runtime/android/java_fakes.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/statics.h"

namespace fakesdk {
namespace {

using rt::JavaInstance;
using rt::JavaValue;
using Args = std::vector<JavaValue>;

// Install replaces `script` and clears `gallery`, but leaves `copied`, `aliases` and `granted` as
// they are, so these carry over a second Install until the static reset below.
struct State {
  DeviceScript script;
  std::filesystem::path gallery;
  std::vector<std::filesystem::path> copied;
  std::vector<std::string> aliases;
  std::set<std::string> granted;
};

State& St() {
  static State s;
  return s;
}

// Overwrites the whole state with a default one; files already copied stay on disk.
RT_STATIC_RESET(FakeDeviceServices, { St() = State(); });

// A missing argument, or one that is not a string, reads as empty, so handlers need no checks of
// their own.
std::string TextArg(const Args& a, size_t i) {
  return i < a.size() && a[i].is<std::string>() ? a[i].as<std::string>() : std::string();
}

// `what` may be any JSON value: permission results send an object, the update query a plain
// string.
void Notify(const std::string& callbackName, const nlohmann::ordered_json& what) {
  rt::Engine::PostObjectMessage("PT_ThirdNoticer", "ThirdListener",
                                nlohmann::ordered_json{{"callbackName", callbackName}, {"what", what}}.dump());
}

// The elements of a String[] as the bridge passes it.
std::vector<std::string> Strings(const JavaValue& v) {
  std::vector<std::string> out;
  if (!v.is<std::shared_ptr<JavaInstance>>()) return out;
  const auto& a = v.as<std::shared_ptr<JavaInstance>>();
  // An array is an instance with an int "length" field and its elements in fields "0", "1" and so
  // on; without a usable length the result is empty.
  auto n = a->fields.find("length");
  if (n == a->fields.end() || !n->second.is<int32_t>()) return out;
  for (int32_t i = 0; i < n->second.as<int32_t>(); ++i) {
    auto e = a->fields.find(std::to_string(i));
    // A missing or non-string element becomes an empty text, which keeps the positions equal to
    // those in the array.
    out.push_back(e != a->fields.end() && e->second.is<std::string>() ? e->second.as<std::string>() : "");
  }
  return out;
}

// Resolves the folder on first use and caches it until the next Install. Without a scripted folder
// the process id goes into the name, so test processes running side by side do not share one:
// process 4321 gets "sdk-gallery-4321".
std::filesystem::path Gallery() {
  State& s = St();
  if (s.gallery.empty()) {
    s.gallery = s.script.galleryDir.empty()
                    ? std::filesystem::temp_directory_path() / ("sdk-gallery-" + std::to_string(::getpid()))
                    : s.script.galleryDir;
    std::filesystem::create_directories(s.gallery);
  }
  return s.gallery;
}

void InstallActivity() {
  if (!rt::JavaFakes::Find(rt::kJavaPlayerClass)) rt::JavaFakes::InstallPlayerWithActivity();
  rt::FakeJavaClass* activity = rt::JavaFakes::Find(rt::kJavaActivityClass);
  // A player installed earlier may have come without an activity, so the class is added here if it
  // is still absent.
  if (!activity) activity = &rt::JavaFakes::Install(rt::kJavaActivityClass);
  activity->InstanceMethod("hasGetPermission", [](JavaInstance*, const Args& a) {
    return JavaValue(St().granted.count(TextArg(a, 0)) > 0);
  });
  // Returns whether the request was shown; the user's decision goes out separately in a message,
  // posted before this returns. With requestShown false no message is sent and nothing is granted.
  activity->InstanceMethod("requestGetPermission", [](JavaInstance*, const Args& a) {
    const std::string names = TextArg(a, 0);
    const int32_t code = a.size() > 1 && a[1].is<int32_t>() ? a[1].as<int32_t>() : -1;
    if (!St().script.requestShown) return JavaValue(false);
    // The user answers: every asked permission must be among the grants.
    bool all = true;
    size_t from = 0;
    // Splits the comma-separated names. For "A,B" `from` goes 0, 2, 4 and stops, as 4 is past the
    // size 3. The `<=` lets the last name through, and an empty text still counts as one empty
    // name.
    while (from <= names.size()) {
      const size_t comma = std::min(names.find(',', from), names.size());
      const std::string one = names.substr(from, comma - from);
      const auto& g = St().script.grants;
      // A granted name is kept even when another in the same request is denied: with grants {A},
      // asking "A,B" records A but reports ret -1.
      if (std::find(g.begin(), g.end(), one) != g.end())
        St().granted.insert(one);
      else
        all = false;
      from = comma + 1;
    }
    Notify("android_request_permission_result", {{"requestCode", code}, {"ret", all ? 0 : -1}});
    return JavaValue(true);
  });
  activity->InstanceMethod("setNoRemind", [](JavaInstance*, const Args&) { return JavaValue(); });
  activity->InstanceMethod("LebianQueryUpdate", [](JavaInstance*, const Args&) {
    Notify("lebian_queryupdate_callback", St().script.lebianAnswer);
    return JavaValue();
  });
}

void InstallPush() {
  // The class is removed, not just left out, so one from an earlier Install does not remain.
  if (St().script.pushMissing) {
    rt::JavaFakes::Remove(FakeDeviceServices::kPushBridge);
    return;
  }
  rt::FakeJavaClass& c = rt::JavaFakes::Install(FakeDeviceServices::kPushBridge);
  // Every call makes a new instance. Aliases live in the shared state, not in the instance, so the
  // instances act as one bridge.
  c.StaticMethod("getInstance", [](JavaInstance*, const Args&) {
    return JavaValue(rt::JavaFakes::NewInstance(FakeDeviceServices::kPushBridge));
  });
  for (const char* name : {"initPush", "setPushMode", "turnOnPush", "turnOffPush"})
    c.InstanceMethod(name, [](JavaInstance*, const Args&) { return JavaValue(); });
  c.InstanceReturns("getVersion", "fake-push-1.0");
  c.InstanceReturns("getClientId", "fake-push-client");
  c.InstanceReturns("isPushTurnOn", true);
  c.InstanceMethod("setTag", [](JavaInstance*, const Args&) { return JavaValue(St().script.setTagAnswer); });
  c.InstanceMethod("bindAlias", [](JavaInstance*, const Args& a) {
    if (!St().script.aliasAccepted) return JavaValue(false);
    // Binding the same alias twice stores it twice; unBindAlias then takes out one entry per call
    // and answers false when none is left.
    St().aliases.push_back(TextArg(a, 0));
    return JavaValue(true);
  });
  c.InstanceMethod("unBindAlias", [](JavaInstance*, const Args& a) {
    auto& al = St().aliases;
    auto it = std::find(al.begin(), al.end(), TextArg(a, 0));
    if (it == al.end()) return JavaValue(false);
    al.erase(it);
    return JavaValue(true);
  });
}

void InstallInsight() {
  if (St().script.insightMissing) {
    rt::JavaFakes::Remove(FakeDeviceServices::kInsightBridge);
    return;
  }
  rt::FakeJavaClass& c = rt::JavaFakes::Install(FakeDeviceServices::kInsightBridge);
  c.StaticMethod("getInstance", [](JavaInstance*, const Args&) {
    return JavaValue(rt::JavaFakes::NewInstance(FakeDeviceServices::kInsightBridge));
  });
  c.InstanceMethod("init", [](JavaInstance*, const Args&) { return JavaValue(); });
}

void InstallDevice() {
  rt::FakeJavaClass& attribution = rt::JavaFakes::Install(FakeDeviceServices::kAttribution);
  for (const char* name : {"setRegister", "setUserUniqueID", "setPurchase"})
    attribution.StaticMethod(name, [](JavaInstance*, const Args&) { return JavaValue(); });

  rt::JavaFakes::Install(FakeDeviceServices::kInstaller).StaticMethod("install", [](JavaInstance*, const Args&) {
    const DeviceScript& s = St().script;
    // The exception takes precedence over any scripted answer.
    if (s.installThrows) throw rt::AndroidJavaException("java.lang.SecurityException: install refused");
    return JavaValue(s.installAnswer.value_or(false));  // no package installer on this host
  });

  rt::JavaFakes::Install(FakeDeviceServices::kMobileInfo).StaticMethod("getIMEI", [](JavaInstance*, const Args&) {
    if (St().script.imeiThrows)
      throw rt::AndroidJavaException("java.lang.SecurityException: no phone state permission");
    return JavaValue(St().script.imei);
  });

  rt::FakeJavaClass& scanner = rt::JavaFakes::Install(FakeDeviceServices::kScanner);
  scanner.Constructor([](JavaInstance&, const Args&) {});
  scanner.StaticMethod("scanFile", [](JavaInstance*, const Args& a) {
    if (a.size() < 2)
      throw rt::AndroidJavaException("java.lang.IllegalArgumentException: scanFile(context, paths, ...)");
    // Files are copied one by one. A failure throws at that path, while the earlier copies stay in
    // the folder and in the `copied` list.
    for (const std::string& path : Strings(a[1])) {
      const std::filesystem::path from(path);
      // Only the file name is kept, so sources of the same name from different folders overwrite
      // each other, yet each copy adds its own entry to `copied`.
      const std::filesystem::path to = Gallery() / from.filename();
      std::error_code ec;
      // The error_code form reports failure without a C++ filesystem exception, so the caller gets
      // a Java exception instead.
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) throw rt::AndroidJavaException("java.io.FileNotFoundException: " + path);
      St().copied.push_back(to);
    }
    return JavaValue();
  });
}

}  // namespace

void FakeDeviceServices::Install(DeviceScript script) {
  // The script must be in place first: InstallPush and InstallInsight read their missing flags at
  // once.
  St().script = std::move(script);
  St().gallery.clear();
  InstallActivity();
  InstallPush();
  InstallInsight();
  InstallDevice();
}

DeviceScript& FakeDeviceServices::script() { return St().script; }
// Asking for the folder also creates it if nothing has been scanned yet.
std::filesystem::path FakeDeviceServices::galleryDir() { return Gallery(); }
std::vector<std::filesystem::path> FakeDeviceServices::gallery() { return St().copied; }
std::vector<std::string> FakeDeviceServices::aliases() { return St().aliases; }
bool FakeDeviceServices::granted(const std::string& permission) { return St().granted.count(permission) > 0; }

}  // namespace fakesdk
