#include "platform/sdk/sdk_butt_joint.h"

#include "runtime/engine/statics.h"

struct SDKButtJointReset {
  static void Run() { SDKButtJoint::_instance.reset(); }
};
RT_STATIC_RESET(SDKButtJoint, { SDKButtJointReset::Run(); });

SDKButtJoint& SDKButtJoint::Instance() {
  if (!_instance) _instance = std::make_unique<SDKButtJoint>();
  return *_instance;
}
