// The gateway bridge's profile requests: rename, skin colour, sex, age and the new-guide step.
#include "account_catalogue.pb.h"
#include "account/bridge/data_request.h"
#include "net/battle/et_gate_bridge.h"

namespace {

using namespace data_request;

// A name is sent as its first 20 UTF-16 units.
constexpr size_t kNameUnits = 20;
// Type and id must both match for the step to be reported to the gate: type 2 with id 8 only gets
// the answer with ret 0.
constexpr int32_t kGuideType = 2;
constexpr int32_t kGuideId = 9;

}  // namespace

// The request builder and the answer builder are separate callbacks, so the cut name travels
// between them in a shared string that both hold. The string outlives this method, which may
// return before the answer comes.
void ETGateBridge::ReName(const std::string& json, RequestCallback cb) {
  auto sent = std::make_shared<std::string>();
  CallData<account::D2C_RenameAck>(
      json, std::move(cb), {},
      [sent](const Json& j) {
        *sent = FirstUnits(Text(j, "name"), kNameUnits);
        account::C2D_RenameReq req;
        req.set_name(*sent);
        return req;
      },
      [sent](const account::D2C_RenameAck& ack) {
        // The name is the one that was sent, after cutting, and it goes back with any result. A
        // reader must look at ret before taking it as the new name.
        return Json{{"ret", ack.result()}, {"name", *sent}};
      });
}

// Works like ReName, with the request's type as the value kept for the answer, since the answer
// builder needs it to decide whether a brought skin is reported.
void ETGateBridge::ChagneColor(const std::string& json, RequestCallback cb) {
  auto type = std::make_shared<int32_t>(0);
  CallData<account::D2C_ChangeSkinColorAck>(
      json, std::move(cb), {.failure = {}, .logAnswer = true},
      [type](const Json& j) {
        account::C2D_ChangeSkinColorReq req;
        req.set_color(Int(j, "colorId"));
        *type = Int(j, "type");
        req.set_type(*type);
        return req;
      },
      [type](const account::D2C_ChangeSkinColorAck& ack) {
        Json a{{"ret", ack.result()}, {"colorId", ack.color()}, {"role_lock", ack.rolelock()}};
        // The colour of a first skin: the skin it brings, the first one only.
        if (*type == 1 && ack.has_reward() && ack.reward().skins_size() > 0) {
          // The two ids differ in source: with shopid 40 and id 12, skin_id is 40 while skin.id is
          // 12 and skin_list is [12]. Here skin_list is a real array, whereas the profile object
          // carries it as text.
          const account::Skin& skin = ack.reward().skins(0);
          a["general_reward"] = Json{{"skin_id", skin.shopid()},
                                     {"skin", Json{{"id", skin.id()}, {"num", skin.num()}, {"expire", skin.expire()}}}};
          a["skin_list"] = Json::array({skin.id()});
        }
        return a;
      });
}

// The value goes out as the request gives it, and the answer carries the server's value, not the
// requested one.
void ETGateBridge::ModifySex(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_ModifySexAck>(
      json, std::move(cb), {.failure = {}, .logAnswer = true},
      [](const Json& j) {
        account::C2D_ModifySexReq req;
        req.set_sex(Int(j, "sex"));
        return req;
      },
      [](const account::D2C_ModifySexAck& ack) {
        return Json{{"ret", ack.ret()}, {"sex", ack.sex()}};
      });
}

// Same course as ModifySex, with the age returned by the server.
void ETGateBridge::ModifyAge(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_ModifyAgeAck>(
      json, std::move(cb), {.failure = {}, .logAnswer = true},
      [](const Json& j) {
        account::C2D_ModifyAgeReq req;
        req.set_age(Int(j, "age"));
        return req;
      },
      [](const account::D2C_ModifyAgeAck& ack) {
        return Json{{"ret", ack.ret()}, {"age", ack.age()}};
      });
}

// Does not go through CallData, because no reply is awaited: the message is sent one way and the
// answer is made up here at once. Text that cannot be read ends in the catch block, while a
// readable but different type or id is a normal answer with ret 0.
void ETGateBridge::SwitchGuideState(const std::string& json, RequestCallback cb) {
  auto resp = NewAnswer();
  resp->ok = true;
  try {
    const Json j = Object(json);
    const int32_t type = Int(j, "type");
    const int32_t id = Int(j, "id");
    if (type == kGuideType && id == kGuideId) {
      account::C2D_SwitchGuideState msg;
      msg.set_state(1);
      // The target is set on the message itself, so this has to come before the send.
      ClientActorTargetHelper::SetActorTarget(msg, ClientActorTarget::Data);
      // Dropped while the gate is down; the answer is the same.
      SendMsgToGate(msg);
      resp->protocol->set_json(Write(Json{{"ret", 1}, {"guide_", 0}}));
    } else {
      resp->protocol->set_json(Write(Json{{"ret", 0}}));
    }
  } catch (const std::exception& e) {
    SetFailure(*resp, {}, e);
  }
  // Placed after the try block so that an exception from the callback is not taken for a bad
  // request and answered a second time.
  Answer(cb, resp);
}
