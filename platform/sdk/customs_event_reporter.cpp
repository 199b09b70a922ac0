/*
 * Passes each report on to UmengSDKHost with its arguments unchanged, except for ReportBugly,
 * whose text goes to the error log. No state is kept here, so level starts and ends are not paired
 * or checked in this class.
 */
#include "platform/sdk/customs_event_reporter.h"

#include "platform/sdk/umeng_sdk_host.h"
#include "runtime/engine/log.h"

void CustomsEventReporter::ReportEvent(const std::string& id, const std::string& label) {
  UmengSDKHost::Event(id, label);
}
void CustomsEventReporter::ReportLv(const std::string& lv) { UmengSDKHost::SetUserLevel(lv); }
void CustomsEventReporter::ReportBugly(const std::string& str) { rt::Debug::LogError("-->Reporter CS:" + str); }
void CustomsEventReporter::StartLevel(const std::string& levelName) { UmengSDKHost::StartLevel(levelName); }
void CustomsEventReporter::FinishLevel(const std::string& levelName) { UmengSDKHost::FinishLevel(levelName); }
void CustomsEventReporter::FailLevel(const std::string& levelName) { UmengSDKHost::FailLevel(levelName); }
void CustomsEventReporter::UseItem(const std::string& itemId, int32_t itemCount, double price) {
  UmengSDKHost::UseItem(itemId, itemCount, price);
}
