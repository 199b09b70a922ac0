#pragma once
// The local account servers: the realm (login by device id, handing out the gate address and a
// one-time key; the verify request), the gate (login with that key answered with the player's
// profile, heartbeats, matchmaking into rooms of the battle relay, feedback), the data service's
// profile requests (rename, sex, age, skin colour, guide step: kept per account and shown by the
// next login), the skin list, an account's skins and batch purchases from the skin shop (paid
// with the account's coins), the welfare state, chests, lottery, ad and sign-in rewards, the
// online-reward clock and claims, level-pass rewards, dividing skins, the four-cell shop and the
// battle result (kept per account, paid from and credited to its coins), requests answered by scripted handlers (a
// request class -> an answer class with JSON fields), and pushes to a player's gate session. Runs on a PeerHost.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/netfw/framework.h"
#include "tools/peers/random_ids.h"

namespace peers {

class BattleRelay;

struct AccountConfig {
  // Profile fields (PlayerBaseInfo, JSON) by device id; `defaultProfile` under them for all.
  std::map<std::string, nlohmann::ordered_json> profiles;
  nlohmann::ordered_json defaultProfile = nlohmann::ordered_json::object();
  int64_t firstAccount = 10001;
  int verifyResult = 0;
  // The verify request passes only with a token this server issued at an SDK login.
  bool requireSdkToken = false;
  // An Error the realm answers its logins with (0: none; below 200001 the client's call fails).
  int realmError = 0;
  bool answerHeartbeats = true;
  // Players per match, and seats each match fills with bots.
  int matchPlayers = 1;
  int matchBots = 0;
  // The skin shop: shop id -> {"skin": id, "coin": price, "skinCoin": price} (prices default to 0).
  std::map<int32_t, nlohmann::ordered_json> skinShop;
  // The welfare state every account has (PlayerWelfareInfo, JSON).
  nlohmann::ordered_json welfare = nlohmann::ordered_json::object();
  // What the reward requests give and cost: "chests", "lottery", "ad", "sign", "online",
  // "levelPass", "divideSkinCoin", "ppxShop", "ppxUnlockCoin", "ppxMaxLv", "battle" (docs/peers.md).
  nlohmann::ordered_json rewards = nlohmann::ordered_json::object();
  // The seed of the rooms matches make (their random levels); none: the relay's own.
  std::optional<uint32_t> matchSeed;
  // Scripted answers: request class -> {"answer": class, "fields": {...}, "pushes": [{"type", "fields"}]};
  // an "answer" of "" leaves the request unanswered. They replace the built-in data handlers.
  std::map<std::string, nlohmann::ordered_json> handlers;

  // Keys as the member names. Throws std::invalid_argument for a number that is not whole or does
  // not fit its member and for fewer than 1 player per match, and the JSON library's errors for
  // values of another kind.
  static AccountConfig FromJson(const nlohmann::ordered_json& j);
};

class AccountServer {
 public:
  using MessagePtr = rt::net::Session::MessagePtr;
  using Handler = std::function<MessagePtr(rt::net::Session&, const google::protobuf::Message& request)>;

  AccountServer(rt::net::Framework& fw, AccountConfig config, BattleRelay* relay = nullptr,
                std::string realmAddress = "127.0.0.1:0", std::string gateAddress = "127.0.0.1:0");
  ~AccountServer();

  std::string realmAddress() const;
  std::string gateAddress() const;

  // Answers `requestType` (a class name) on the gate with what `handler` returns (null: no
  // answer); the RPC id is copied from the request. Replaces an earlier handler of that class.
  void SetHandler(const std::string& requestType, Handler handler);
  // The same from a JSON description (see AccountConfig::handlers). Throws std::invalid_argument
  // for an unknown class or fields that do not fit it.
  void SetScriptedHandler(const std::string& requestType, const nlohmann::ordered_json& script);

  // Pushes a message to the gate session of `account` (0: every gate session); returns how many.
  int Push(int64_t account, const google::protobuf::Message& message);
  int Push(int64_t account, const std::string& type, const nlohmann::ordered_json& fields);

  // The maker SDK's login of `device`: its account (made on first use), a fresh token, and the
  // account id; the token passes the verify request from then on.
  struct SdkLogin {
    std::string account, token, accid;
  };
  SdkLogin IssueSdkLogin(const std::string& device);

  // 0 until the device logged in once.
  int64_t AccountOf(const std::string& device) const;
  bool GateConnected(int64_t account) const;
  // The accounts waiting for a match of `gameMode`, in their order.
  std::vector<int64_t> Waiting(int gameMode) const;
  // Drops the gate session of `account`.
  void Disconnect(int64_t account);

  struct Counters {
    int realmLogins = 0;
    int gateLogins = 0;
    int heartbeats = 0;
    int matches = 0;
    std::vector<std::string> feedback;                                         // suggestions received
    std::vector<std::shared_ptr<google::protobuf::Message>> feedbackMessages;  // the whole messages
    std::vector<std::string> verifyKeys;                                       // texts of the verify requests
    // Every request a gate handler of SetHandler's took, and the one-way data messages, in order.
    std::vector<std::shared_ptr<google::protobuf::Message>> requests;
  };
  const Counters& counters() const { return counters_; }

  // A message of a class of proto/ made from JSON fields. Throws std::invalid_argument.
  static MessagePtr MakeMessage(const std::string& type, const nlohmann::ordered_json& fields);

 private:
  struct GateLink;
  int64_t AccountFor(const std::string& device);
  // The data service: profile changes kept per account (shown by the next gate login).
  void ServeData();
  int64_t AccountOf(const rt::net::Session& s) const;
  // The account's profile as its next gate login gives it (Uuid aside).
  nlohmann::ordered_json ProfileOf(int64_t account) const;
  void Match(rt::net::Session& s, int gameMode, int matchType);
  // The reward, shop-cell and battle-result requests, from `rewards` and the stored account.
  void ServeRewards();
  // `answerType` of the request class, made by `fill` (false: none is sent); a fixture value of
  // the wrong kind answers the Error 1 naming it.
  void ServeData(
      const std::string& requestType, const std::string& answerType,
      std::function<void(int64_t account, const google::protobuf::Message& request, google::protobuf::Message& answer)>
          fill);
  void Keep(int64_t account, const std::string& field, nlohmann::ordered_json value);
  // The account's welfare state: `welfare`, then what its requests changed.
  nlohmann::ordered_json WelfareOf(int64_t account) const;
  void KeepWelfare(int64_t account, const std::string& field, int64_t value);

  rt::net::Framework& fw_;
  AccountConfig config_;
  BattleRelay* relay_;
  std::shared_ptr<rt::net::Listener> realm_;
  std::shared_ptr<rt::net::Listener> gate_;
  std::vector<int> tokens_;
  std::map<std::string, int> handlerTokens_;
  std::map<int64_t, std::string> keys_;      // gate key -> device
  std::map<std::string, int64_t> accounts_;  // device -> account
  std::map<int64_t, std::weak_ptr<rt::net::Session>> gates_;
  std::set<std::string> sdkTokens_;
  std::map<int, std::vector<int64_t>> queues_;               // game mode -> waiting accounts
  std::map<int64_t, nlohmann::ordered_json> stored_;         // account -> profile fields the requests changed
  std::map<int64_t, nlohmann::ordered_json> welfare_;        // account -> welfare fields the requests changed
  std::map<int64_t, std::map<std::string, int64_t>> marks_;  // account -> lottery draws, level-pass words
  IdSequence keyIds_{0x6b6579ULL};
  Counters counters_;
};

}  // namespace peers
