#include "platform/sdk/customs_event_reporter.h"

#include "platform/sdk/umeng_sdk_host.h"

void CustomsEventReporter::ReportEvent(const std::string& id, const std::string& label) {
  UmengSDKHost::Event(id, label);
}
