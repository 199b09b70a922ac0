/*
 * Plays the realm, the gate and the data service of an account backend through two listeners that
 * share one dispatcher. A realm login gives the device an account and stores a one-use key; the
 * gate login trades that key for the profile and ties the session to the account with a GateLink.
 * Later gate requests find their account through that link, and profile changes go to stored_,
 * which ProfileOf lays over the configured profile. Quick-match requests queue per game mode until
 * the relay can make a room. Typed handlers sit in tokens_, while those set by class name sit in
 * handlerTokens_ and can be replaced.
 */
#include "tools/peers/account_server.h"

#include <algorithm>
#include <random>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>

#include "account.pb.h"
#include "account_catalogue.pb.h"
#include "battle.pb.h"
#include "proto/opcode_table.h"
#include "runtime/engine/log.h"
#include "runtime/netfw/rpc_fields.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/json_numbers.h"

namespace peers {

namespace {

using rt::net::Session;

// Empty markers that the listeners put on each accepted session. Both listeners feed the same
// dispatcher, so a handler looks for the marker to ignore a message that came in on the other
// server's connection.
class RealmConnection final : public rt::net::SessionComponent {};
class GateConnection final : public rt::net::SessionComponent {};

// Error codes of refused logins (below 200001: the client's call fails).
constexpr int kErrUnknownKey = 120001;
// A verify result below 0: the client's verify fails.
constexpr int kVerifyRefused = -1;

// 32 hexadecimal digits from the system's random source.
std::string NewToken() {
  // Four 32-bit draws give eight digits each. The low half of each byte is written first, so a
  // draw of 0x12345678 becomes "87654321"; the order does not matter as long as the token is only
  // compared as text.
  std::random_device rd;
  std::string t;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = rd();
    for (int k = 0; k < 4; ++k) t += kHex[(v >> (k * 8)) & 0xf], t += kHex[(v >> (k * 8 + 4)) & 0xf];
  }
  return t;
}

const google::protobuf::Descriptor* FindType(const std::string& name) { return OuterOpcode::FindType(name); }

}  // namespace

// Ties a gate session to the account that logged in on it. A session without this component has
// not passed the gate login, and AccountOf reports 0 for it.
struct AccountServer::GateLink final : rt::net::SessionComponent {
  explicit GateLink(int64_t a) : account(a) {}
  int64_t account;
};

// A key that is absent leaves the member at its default, so an empty object gives a valid
// configuration. Handler scripts and welfare fields are only stored here; whether they fit their
// message classes is checked when the server is constructed.
AccountConfig AccountConfig::FromJson(const nlohmann::ordered_json& j) {
  if (!j.is_object()) throw std::invalid_argument("the account configuration is not a JSON object");
  AccountConfig c;
  if (j.contains("profiles"))
    for (const auto& [device, profile] : j.at("profiles").items()) c.profiles[device] = profile;
  if (j.contains("defaultProfile")) c.defaultProfile = j.at("defaultProfile");
  c.firstAccount = WholeNumberOr(j, "firstAccount", c.firstAccount);
  c.verifyResult = WholeNumberOr(j, "verifyResult", c.verifyResult);
  c.requireSdkToken = j.value("requireSdkToken", c.requireSdkToken);
  c.realmError = WholeNumberOr(j, "realmError", c.realmError);
  c.answerHeartbeats = j.value("answerHeartbeats", c.answerHeartbeats);
  c.matchPlayers = WholeNumberOr(j, "matchPlayers", c.matchPlayers);
  c.matchBots = WholeNumberOr(j, "matchBots", c.matchBots);
  if (j.contains("skinShop"))
    for (const auto& [id, cell] : j.at("skinShop").items()) {
      if (!cell.is_object()) throw std::invalid_argument("skinShop " + id + " is not an object");
      // JSON object keys are text, so the id is parsed as a JSON value first and then checked as a
      // whole number: "12" becomes 12, while a key that is not JSON throws.
      c.skinShop[WholeNumber<int32_t>(nlohmann::ordered_json::parse(id), "skinShop id")] = cell;
    }
  if (j.contains("welfare")) c.welfare = j.at("welfare");
  if (j.contains("rewards")) {
    if (!j.at("rewards").is_object()) throw std::invalid_argument("rewards is not an object");
    c.rewards = j.at("rewards");
  }
  if (j.contains("matchSeed")) c.matchSeed = WholeNumber<uint32_t>(j.at("matchSeed"), "matchSeed");
  if (j.contains("handlers"))
    for (const auto& [type, script] : j.at("handlers").items()) c.handlers[type] = script;
  // Match fires once the queue holds matchPlayers accounts and cuts that many off its front. With
  // 0 every request would make an empty room, and a negative count would step before the start of
  // the queue.
  if (c.matchPlayers < 1) throw std::invalid_argument("matchPlayers must be at least 1");
  return c;
}

// Builds a message from its class name and JSON. Null fields skip the parsing and give an empty
// message; a field the class does not have makes the parser fail, which is turned into an
// exception naming the class.
AccountServer::MessagePtr AccountServer::MakeMessage(const std::string& type, const nlohmann::ordered_json& fields) {
  const auto* d = FindType(type);
  if (!d) throw std::invalid_argument("no message class " + type);
  // The factory keeps ownership of the prototype; New() makes a separate instance that the
  // returned pointer owns.
  MessagePtr m(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
  if (!fields.is_null()) {
    const auto status = google::protobuf::util::JsonStringToMessage(fields.dump(), m.get());
    if (!status.ok()) throw std::invalid_argument("fields of " + type + ": " + status.ToString());
  }
  return m;
}

// Registers all handlers first and opens the listeners last, so that a session finds its handlers
// in place. The lambdas keep `this`, which is why the destructor has to take them out of the
// dispatcher again.
AccountServer::AccountServer(rt::net::Framework& fw, AccountConfig config, BattleRelay* relay, std::string realmAddress,
                             std::string gateAddress)
    : fw_(fw), config_(std::move(config)), relay_(relay) {
  auto& d = fw_.dispatcher();
  // Realm login: the request's account field is used as the device id. The login is counted before
  // the configured refusal, so refused logins show in realmLogins too, but they create neither an
  // account nor a key.
  tokens_.push_back(d.Add<account::C2R_Login>([this](Session& s, const account::C2R_Login& m) {
    if (!s.GetComponent<RealmConnection>()) return;
    ++counters_.realmLogins;
    if (config_.realmError != 0) {
      account::R2C_Login refused;
      refused.set_error(config_.realmError);
      refused.set_message("refused");
      return s.Reply(m, refused);
    }
    AccountFor(m.account());
    int64_t key;
    // Draws again while the key is still pending for another login; otherwise the assignment below
    // would hand that login's key to this device.
    do key = keyIds_.Next();
    while (keys_.count(key));
    keys_[key] = m.account();
    account::R2C_Login answer;
    answer.set_address(gate_->address());
    answer.set_key(key);
    s.Reply(m, answer);
  }));
  // The text is recorded before it is judged, so verifyKeys also holds refused ones. Without
  // requireSdkToken any text gets verifyResult; with it, a text that IssueSdkLogin did not hand
  // out gets kVerifyRefused.
  tokens_.push_back(d.Add<account::C2R_VerifyReq>([this](Session& s, const account::C2R_VerifyReq& m) {
    if (!s.GetComponent<RealmConnection>()) return;
    counters_.verifyKeys.push_back(m.key());
    account::R2C_VerifyAck answer;
    const bool known = !config_.requireSdkToken || sdkTokens_.count(m.key());
    answer.set_result(known ? config_.verifyResult : kVerifyRefused);
    s.Reply(m, answer);
  }));
  // Gate login: finds the device by the key from the realm, answers with its profile and makes the
  // session reachable for pushes. An unknown key gets an error answer and leaves the session
  // without a GateLink.
  tokens_.push_back(d.Add<account::C2G_LoginGate>([this](Session& s, const account::C2G_LoginGate& m) {
    if (!s.GetComponent<GateConnection>()) return;
    account::G2C_LoginGate answer;
    auto k = keys_.find(m.key());
    if (k == keys_.end()) {
      answer.set_error(kErrUnknownKey);
      answer.set_message("unknown key");
      return s.Reply(m, answer);
    }
    // Copied before the erase, which destroys the string that k points to. Erasing makes the key
    // good for one login: a second try with it ends in kErrUnknownKey.
    const std::string device = k->second;
    keys_.erase(k);
    const int64_t account = AccountFor(device);
    const nlohmann::ordered_json profile = ProfileOf(account);
    // A profile that does not fit PlayerBaseInfo only costs the profile: the problem is logged and
    // the login goes on with an info that carries just the uuid set below.
    try {
      auto info = MakeMessage("PlayerBaseInfo", profile);
      answer.mutable_info()->CopyFrom(*info);
    } catch (const std::exception& e) {
      rt::Debug::LogWarning(std::string("gate: profile of ") + device + ": " + e.what());
    }
    // A profile may name its own uuid (a test of a bad one); otherwise it is the account id.
    if (!profile.contains("Uuid")) answer.mutable_info()->set_uuid(std::to_string(account));
    // A repeated login on the same session changes the existing link instead of adding a second
    // component.
    if (auto* link = s.GetComponent<GateLink>())
      link->account = account;
    else
      s.AddComponent<GateLink>(account);
    // The map holds the session weakly, so it does not keep a closed connection alive; users must
    // lock the pointer and check it. A newer login of the same account takes over the entry and
    // with it the pushes.
    gates_[account] = s.shared_from_this();
    ++counters_.gateLogins;
    s.Reply(m, answer);
  }));
  tokens_.push_back(d.Add<account::C2G_HeartBeat>([this](Session& s, const account::C2G_HeartBeat& m) {
    if (!s.GetComponent<GateConnection>()) return;
    // Counted before the switch is looked at, so a test that turns answers off can still see the
    // heartbeats arrive.
    ++counters_.heartbeats;
    if (!config_.answerHeartbeats) return;
    account::G2C_HeartBeat answer;
    s.Reply(m, answer);
  }));
  tokens_.push_back(d.Add<account::C2G_Feedback_Ntt>([this](Session& s, const account::C2G_Feedback_Ntt& m) {
    if (!s.GetComponent<GateConnection>()) return;
    counters_.feedback.push_back(m.suggestion());
    counters_.feedbackMessages.push_back(std::make_shared<account::C2G_Feedback_Ntt>(m));
  }));
  tokens_.push_back(d.Add<battle::C2G_StartQuickMatch>([this](Session& s, const battle::C2G_StartQuickMatch& m) {
    if (s.GetComponent<GateConnection>()) Match(s, m.config().gamemode(), m.config().matchtype());
  }));
  tokens_.push_back(d.Add<battle::C2MH_CancleMatch>([this](Session& s, const battle::C2MH_CancleMatch&) {
    auto* link = s.GetComponent<GateLink>();
    if (!link) return;
    // The cancel request is handled without a game mode, so the account is taken out of the queue
    // of every mode.
    for (auto& [mode, queue] : queues_)
      queue.erase(std::remove(queue.begin(), queue.end(), link->account), queue.end());
  }));
  // The built-in handlers go in before the scripted ones, because SetHandler replaces by class
  // name and the later call wins. In the other order the built-in handlers would overwrite the
  // configured scripts.
  ServeData();
  for (const auto& [type, script] : config_.handlers) SetScriptedHandler(type, script);
  realm_ = fw_.network().Listen(realmAddress, [](std::shared_ptr<Session> s) { s->AddComponent<RealmConnection>(); });
  gate_ = fw_.network().Listen(gateAddress, [](std::shared_ptr<Session> s) { s->AddComponent<GateConnection>(); });
}

// Handlers go first, since their lambdas point to this object. Then the listeners close so that no
// new session arrives, and last the gate sessions that still exist are disposed.
AccountServer::~AccountServer() {
  for (int t : tokens_) fw_.dispatcher().Remove(t);
  for (auto& [type, t] : handlerTokens_) fw_.dispatcher().Remove(t);
  realm_->Close();
  gate_->Close();
  for (auto& [account, weak] : gates_)
    if (auto s = weak.lock()) s->Dispose();
}

std::string AccountServer::realmAddress() const { return realm_->address(); }
std::string AccountServer::gateAddress() const { return gate_->address(); }

// Returns the device's account, making it on first use. The number is firstAccount plus the count
// of accounts so far: with the default the first device gets 10001 and the second 10002. This
// stays unique only as long as nothing is erased from accounts_.
int64_t AccountServer::AccountFor(const std::string& device) {
  auto it = accounts_.find(device);
  if (it != accounts_.end()) return it->second;
  const int64_t account = config_.firstAccount + int64_t(accounts_.size());
  accounts_[device] = account;
  return account;
}

// Creates the account if needed, so a device may come here before its first realm login and will
// get the same account there. The account and accid texts are equal.
AccountServer::SdkLogin AccountServer::IssueSdkLogin(const std::string& device) {
  const std::string id = std::to_string(AccountFor(device));
  SdkLogin login{id, NewToken(), id};
  sdkTokens_.insert(login.token);
  return login;
}

// Only looks up; unlike AccountFor it does not create an account, so asking about an unknown
// device changes nothing.
int64_t AccountServer::AccountOf(const std::string& device) const {
  auto it = accounts_.find(device);
  return it == accounts_.end() ? 0 : it->second;
}

bool AccountServer::GateConnected(int64_t account) const {
  auto it = gates_.find(account);
  if (it == gates_.end()) return false;
  // Both checks are needed: a disposed session can still be held by someone else, in which case
  // lock() succeeds although the connection is gone.
  auto s = it->second.lock();
  return s && !s->IsDisposed();
}

std::vector<int64_t> AccountServer::Waiting(int gameMode) const {
  auto it = queues_.find(gameMode);
  return it == queues_.end() ? std::vector<int64_t>{} : it->second;
}

void AccountServer::Disconnect(int64_t account) {
  auto it = gates_.find(account);
  if (it == gates_.end()) return;
  if (auto s = it->second.lock()) s->Dispose();
  gates_.erase(it);
}

// An empty handler just removes the current one. Only handlers set through this method are
// replaced; the typed ones in tokens_, such as the gate login, stay registered.
void AccountServer::SetHandler(const std::string& requestType, Handler handler) {
  if (auto old = handlerTokens_.find(requestType); old != handlerTokens_.end()) {
    fw_.dispatcher().Remove(old->second);
    handlerTokens_.erase(old);
  }
  if (!handler) return;
  handlerTokens_[requestType] =
      fw_.dispatcher().Add(requestType, [this, handler = std::move(handler)](Session& s, const MessagePtr& request) {
        if (!s.GetComponent<GateConnection>()) return;
        // Recorded before the handler runs, so requests also lists those that get no answer.
        counters_.requests.push_back(request);
        if (MessagePtr answer = handler(s, *request)) s.Reply(*request, *answer);
      });
}

// Everything that can throw runs before SetHandler is called, so a bad script leaves the previous
// handler of the class working.
void AccountServer::SetScriptedHandler(const std::string& requestType, const nlohmann::ordered_json& script) {
  if (!FindType(requestType)) throw std::invalid_argument("no message class " + requestType);
  const std::string answerType = script.value("answer", std::string());
  if (answerType.empty()) {
    // Returning null keeps the request unanswered, yet SetHandler still records it.
    SetHandler(requestType, [](Session&, const google::protobuf::Message&) { return MessagePtr(); });
    return;
  }
  // Made once here, so that a wrong description fails at once and not on the first request.
  MessagePtr prototype = MakeMessage(answerType, script.value("fields", nlohmann::ordered_json::object()));
  std::vector<MessagePtr> pushes;
  if (script.contains("pushes"))
    for (const auto& p : script.at("pushes"))
      pushes.push_back(MakeMessage(p.at("type").get<std::string>(), p.value("fields", nlohmann::ordered_json())));
  // Each request gets its own copy of the answer, because replying writes the request's RPC id
  // into the message and the shared prototype must stay as it was described.
  SetHandler(requestType, [this, prototype, pushes](Session& s, const google::protobuf::Message&) -> MessagePtr {
    MessagePtr answer(prototype->New());
    answer->CopyFrom(*prototype);
    // The answer is sent only after this lambda returns, so the pushes are posted to run later.
    // The posted task holds the session weakly and drops the pushes if it has gone by then.
    if (!pushes.empty()) {
      // Pushes go out after the answer.
      fw_.context().Post([weak = std::weak_ptr<Session>(s.shared_from_this()), pushes] {
        if (auto session = weak.lock())
          for (const auto& p : pushes) session->Send(*p);
      });
    }
    return answer;
  });
}

// Dead entries stay in gates_ but are neither sent to nor counted: with three entries of which one
// is closed, account 0 returns 2. Since 0 means everybody, a caller must not pass on the 0 that
// AccountOf gives for an unknown account.
int AccountServer::Push(int64_t account, const google::protobuf::Message& message) {
  int n = 0;
  for (auto& [a, weak] : gates_) {
    if (account != 0 && a != account) continue;
    if (auto s = weak.lock(); s && !s->IsDisposed()) {
      s->Send(message);
      ++n;
    }
  }
  return n;
}

// The message is built first, so a wrong type or field throws even when no session would receive
// it.
int AccountServer::Push(int64_t account, const std::string& type, const nlohmann::ordered_json& fields) {
  return Push(account, *MakeMessage(type, fields));
}

int64_t AccountServer::AccountOf(const Session& s) const {
  const auto* link = s.GetComponent<GateLink>();
  return link ? link->account : 0;
}

// Lays three layers over each other, later ones winning field by field: the default profile, the
// device's configured profile, then the stored changes. With Name "A" by default, "B" for the
// device and a rename to "C", the result has "C". accounts_ maps device to account, so the device
// is found by a scan.
nlohmann::ordered_json AccountServer::ProfileOf(int64_t account) const {
  nlohmann::ordered_json profile = config_.defaultProfile;
  for (const auto& [device, a] : accounts_)
    if (a == account)
      if (auto p = config_.profiles.find(device); p != config_.profiles.end())
        for (const auto& [key, value] : p->second.items()) profile[key] = value;
  if (auto c = stored_.find(account); c != stored_.end())
    for (const auto& [key, value] : c->second.items()) profile[key] = value;
  return profile;
}

void AccountServer::ServeData() {
  // A change of the account's profile; the answer says it was taken.
  auto keep = [this](Session& s, const char* field, nlohmann::ordered_json value) {
    // A session that has not logged in has account 0, and its change is dropped; the handlers
    // below still send their answer.
    if (const int64_t account = AccountOf(s)) stored_[account][field] = std::move(value);
  };
  // `keep` is captured by value here and below, because it is a local of this method while the
  // handlers live on in the dispatcher.
  SetHandler("C2D_RenameReq", [keep](Session& s, const google::protobuf::Message& m) -> MessagePtr {
    const auto& req = static_cast<const account::C2D_RenameReq&>(m);
    keep(s, "Name", req.name());
    auto ack = std::make_shared<account::D2C_RenameAck>();
    ack->set_result(1);
    return ack;
  });
  SetHandler("C2D_ModifySexReq", [keep](Session& s, const google::protobuf::Message& m) -> MessagePtr {
    const auto& req = static_cast<const account::C2D_ModifySexReq&>(m);
    keep(s, "Sex", req.sex());
    auto ack = std::make_shared<account::D2C_ModifySexAck>();
    ack->set_ret(1);
    ack->set_sex(req.sex());
    return ack;
  });
  SetHandler("C2D_ModifyAgeReq", [keep](Session& s, const google::protobuf::Message& m) -> MessagePtr {
    const auto& req = static_cast<const account::C2D_ModifyAgeReq&>(m);
    keep(s, "Age", req.age());
    auto ack = std::make_shared<account::D2C_ModifyAgeAck>();
    ack->set_ret(1);
    ack->set_age(req.age());
    return ack;
  });
  SetHandler("C2D_ChangeSkinColorReq", [keep](Session& s, const google::protobuf::Message& m) -> MessagePtr {
    const auto& req = static_cast<const account::C2D_ChangeSkinColorReq&>(m);
    keep(s, "ColorId", req.color());
    auto ack = std::make_shared<account::D2C_ChangeSkinColorAck>();
    ack->set_result(1);
    ack->set_color(req.color());
    return ack;
  });
  SetHandler("C2D_UpdateSkinListReq", [keep](Session& s, const google::protobuf::Message& m) -> MessagePtr {
    const auto& req = static_cast<const account::C2D_UpdateSkinListReq&>(m);
    // The repeated field is turned into a vector that the JSON library can store as an array. The
    // new list replaces the old one as a whole.
    keep(s, "SkinList", std::vector<int32_t>(req.skinlist().begin(), req.skinlist().end()));
    auto ack = std::make_shared<account::D2C_UpdateSkinListAck>();
    *ack->mutable_skinlist() = req.skinlist();
    return ack;
  });
  SetHandler("C2D_RequestSkinPackageReq", [this](Session&, const google::protobuf::Message& m) -> MessagePtr {
    const auto& req = static_cast<const account::C2D_RequestSkinPackageReq&>(m);
    auto ack = std::make_shared<account::D2C_RequestSkinPackageAck>();
    // Reads the account named in the request, not the one of the session, so one player can ask
    // for another's skins.
    const auto profile = ProfileOf(req.accountid());
    if (profile.contains("SkinList"))
      for (const auto& id : profile.at("SkinList")) {
        account::Skin* skin = ack->add_skins();
        skin->set_id(id.get<int32_t>());
        skin->set_num(1);
      }
    return ack;
  });
  // Paid with the account's coins and skin coins: all the cells or none (Ret 1 short of coins,
  // 3 short of skin coins, 2 an unknown cell).
  SetHandler("C2D_BuySkinBatchReq", [this, keep](Session& s, const google::protobuf::Message& m) -> MessagePtr {
    const auto& req = static_cast<const account::C2D_BuySkinBatchReq&>(m);
    auto ack = std::make_shared<account::D2C_BuySkinBatchAck>();
    // Works on copies of the balances and the skin list; nothing is stored until every cell is
    // known and both balances have proved sufficient, so a refused purchase leaves the account
    // unchanged.
    const auto profile = ProfileOf(AccountOf(s));
    int64_t coin = profile.value("Coin", 0), skinCoin = profile.value("SkinCoin", 0);
    nlohmann::ordered_json skins = profile.value("SkinList", nlohmann::ordered_json::array());
    for (int32_t id : req.ids()) {
      auto cell = config_.skinShop.find(id);
      if (cell == config_.skinShop.end()) {
        ack->set_ret(2);
        return ack;
      }
      // Prices add up over the whole batch before the check: 100 coins and two cells of 60 leave
      // -20, so neither cell is bought. An id listed twice is paid and added twice.
      coin -= cell->second.value("coin", 0);
      skinCoin -= cell->second.value("skinCoin", 0);
      const int32_t skin = cell->second.value("skin", 0);
      skins.push_back(skin);
      account::Skin* bought = ack->add_skins();
      bought->set_id(skin);
      bought->set_num(1);
      bought->set_shopid(id);
    }
    if (coin < 0 || skinCoin < 0) {
      // A fresh answer drops the skins that the loop has already listed. When both balances fall
      // short, the coins are reported, as they are tested first.
      ack = std::make_shared<account::D2C_BuySkinBatchAck>();
      ack->set_ret(coin < 0 ? 1 : 3);
      return ack;
    }
    keep(s, "Coin", coin);
    keep(s, "SkinCoin", skinCoin);
    keep(s, "SkinList", skins);
    ack->set_coin(int32_t(coin));
    ack->set_skincoin(int32_t(skinCoin));
    return ack;
  });
  (void)MakeMessage("PlayerWelfareInfo", config_.welfare);  // a wrong state stops the start
  // The answer is built anew for each request, so it shows the welfare fields that other requests
  // have changed since the start.
  SetHandler("C2D_WelfareInfoReq", [this](Session& s, const google::protobuf::Message&) -> MessagePtr {
    auto ack = std::make_shared<account::D2C_WelfareInfoAck>();
    ack->mutable_info()->CopyFrom(*MakeMessage("PlayerWelfareInfo", WelfareOf(AccountOf(s))));
    return ack;
  });
  // This message gets no answer, so it is registered with the dispatcher directly instead of
  // through SetHandler. That is why it does the gate check and the recording in requests itself.
  tokens_.push_back(fw_.dispatcher().Add<account::C2D_SwitchGuideState>(
      [this, keep](Session& s, const account::C2D_SwitchGuideState& m) {
        if (!s.GetComponent<GateConnection>()) return;
        counters_.requests.push_back(std::make_shared<account::C2D_SwitchGuideState>(m));
        keep(s, "Guide1", m.state());
      }));
  ServeRewards();
}

// Puts the session's account in the queue of its mode and, once enough wait, makes a room for the
// longest waiting. With matchPlayers 2, account 10001 waits; the request of 10002 then empties the
// queue and both get a push.
void AccountServer::Match(Session& s, int gameMode, int matchType) {
  auto* link = s.GetComponent<GateLink>();
  if (!link) return;
  auto& queue = queues_[gameMode];
  // A repeated request keeps the place already held; a second entry could fill two seats of a
  // match with one player.
  if (std::find(queue.begin(), queue.end(), link->account) == queue.end()) queue.push_back(link->account);
  // Without a relay the accounts simply stay queued, where Waiting can list them.
  if (int(queue.size()) < config_.matchPlayers || !relay_) return;
  // The accounts are copied out before the erase, and their order counts from here on: tickets[i]
  // is used as the ticket of matched[i].
  std::vector<int64_t> matched(queue.begin(), queue.begin() + config_.matchPlayers);
  queue.erase(queue.begin(), queue.begin() + config_.matchPlayers);
  std::vector<RelayPlayer> players;
  for (size_t i = 0; i < matched.size(); ++i)
    players.push_back({matched[i], "Player " + std::to_string(matched[i]), int(i + 1)});
  int64_t room = 0;
  // CreateRoom fills in `room`, which the request for the bots needs, so it has to come first.
  const auto tickets = relay_->CreateRoom(players, config_.matchBots, &room, config_.matchSeed);
  const auto bots = relay_->Bots(room);
  ++counters_.matches;
  for (size_t i = 0; i < matched.size(); ++i) {
    battle::MP2C_SyncMapServer push;
    push.set_mapadress(relay_->address());
    push.set_realmid(tickets[i]);
    push.mutable_config()->set_gamemode(gameMode);
    push.mutable_config()->set_matchtype(matchType);
    for (const auto& b : bots) *push.add_bots() = b;
    // Sent through the account rather than through `s`, because the match usually includes players
    // other than the one whose request completed it.
    Push(matched[i], push);
  }
}

}  // namespace peers
