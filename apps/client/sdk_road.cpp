#include "apps/client/sdk_road.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "platform/sdk/brask_sdk.h"
#include "platform/sdk/gt_push_binding.h"
#include "platform/sdk/photo_manager.h"
#include "platform/sdk/sdk_butt_joint.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/application.h"
#include "runtime/render/texture.h"
#include "tools/command_line/command_line.h"
#include "tools/fake_sdk/fake_brask_sdk.h"
#include "tools/fake_sdk/fake_device_services.h"

namespace {

// The library's workers, then the frame that delivers what they posted.
bool Settle(double frameTime) {
  // If the workers do not come to rest, no frame runs and the callers count the step as failed.
  if (!fakesdk::FakeBraskSDK::WaitIdle()) return false;
  rt::Engine::Tick(frameTime);
  return true;
}

// A small picture as the screen capture would write it.
std::filesystem::path WritePicture(const std::string& dir) {
  // The process id keeps the default folders of runs side by side apart; a given folder is used as
  // it is.
  const std::filesystem::path folder =
      dir.empty() ? std::filesystem::temp_directory_path() / ("sdk-demo-" + std::to_string(::getpid()))
                  : std::filesystem::path(dir);
  std::filesystem::create_directories(folder);
  rt::Texture2D picture(32, 32, rt::TextureFormat::RGB24, false);
  // Dividing by 31, the last index, makes the gradient reach exactly 1: pixel (31, 0) is (1, 0,
  // 0.5).
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) picture.SetPixel(x, y, rt::Color(x / 31.0f, y / 31.0f, 0.5f, 1));
  const auto bytes = picture.EncodeToJPG();
  const auto path = folder / "sdk_demo_capture.jpg";
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is handed on.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

}  // namespace

int RunSdkDemo(const SdkDemoOptions& options) {
  fakesdk::SdkScript script;
  script.loginUrl = options.loginUrl;
  script.device = options.device;
  fakesdk::FakeBraskSDK::Install(script);
  fakesdk::FakeDeviceServices::Install();

  // Stays -1 until the event fires, so a login that never reports cannot pass for code 0.
  int loginCode = -1;
  BraskSDKEngine::OnLoginComplete.Add([&](int code, const std::string&) { loginCode = code; });
  SDKButtJoint& joint = SDKButtJoint::Instance();
  if (!joint.m_gameInfo) joint.m_gameInfo = std::make_shared<QXSDK::GameInfo>("0", "client", "1", "S1");
  // The first login initialises the SDK; the scripts log in again once the init said 0.
  joint.Login(false, "");
  if (!Settle(options.frameTime) || joint.InitCode() != 0) {
    std::printf("sdk init %d\n", joint.InitCode());
    return 1;
  }
  joint.Login(false, "");
  if (!Settle(options.frameTime) || !joint.m_loginRet) {
    std::printf("sdk login: no answer\n");
    return 1;
  }
  const std::string account = joint.m_loginRet->account;
  std::printf("sdk login %d account=%s\n", loginCode, account.c_str());
  if (loginCode != 0 || account.empty()) return 1;

  QMVSDKMgr::Instance();
  QMVSDKMgr::BindUUID(account);
  const auto aliases = fakesdk::FakeDeviceServices::aliases();
  // Exactly one alias must be bound: a second one beside the right account also counts as not
  // bound.
  const bool bound = aliases.size() == 1 && aliases[0] == account;
  std::printf("sdk push alias %s%s\n", account.c_str(), bound ? "" : " not bound");

  const auto picture = WritePicture(options.pictureDir);
  PhotoManager::SavePicToPhoto(picture.string());
  const auto gallery = fakesdk::FakeDeviceServices::gallery();
  if (gallery.empty()) {
    std::printf("sdk photo not saved\n");
    return 1;
  }
  std::printf("sdk photo %s\n", gallery.back().string().c_str());
  std::fflush(stdout);
  return bound ? 0 : 1;
}

int RunSdkRoad(const RoadRun& run) {
  SdkDemoOptions options;
  options.frameTime = run.opt.frameTime;
  options.device = run.opt.device.empty() ? rt::SystemInfo::deviceUniqueIdentifier() : run.opt.device;
  if (!run.opt.netSettings.empty()) {
    std::ifstream in(run.opt.netSettings, std::ios::binary);
    // With exceptions off, a missing or malformed file gives a discarded value, which is no
    // object, so loginUrl keeps its empty default.
    const auto settings = nlohmann::json::parse(in, nullptr, false);
    if (settings.is_object() && settings.contains("SdkLoginUrl") && settings["SdkLoginUrl"].is_string())
      options.loginUrl = settings["SdkLoginUrl"].get<std::string>();
  }
  return RunSdkDemo(options);
}
