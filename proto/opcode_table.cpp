/*
 * Links protocol message names to numeric opcodes and to generated protobuf types. No code is
 * stored beside a name: it is kFirst plus the name's position in kNames, so the order of that list
 * is part of the protocol. Of goes from name to code, FindType from name to descriptor, and
 * MessageTypes walks the list to pair codes with prototype messages. The functions share only this
 * constant table and protobuf's own pool, so they can be called in any order.
 */
#include "proto/opcode_table.h"

#include <array>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "account.pb.h"
#include "account_catalogue.pb.h"
#include "battle.pb.h"

namespace OuterOpcode {

namespace {
// Position decides the code, so inserting, removing or moving a name shifts the code of every name
// after it, and the two sides of a connection would no longer agree. New names belong at the end.
// For example, C2C_SwitchDoor has index 4 and thus the code kFirst + 4. The array size must grow
// with the list: a name too many does not compile, while a size too large compiles and leaves
// empty names at the end.
constexpr std::array<std::string_view, 199> kNames = {
    "C2C_Broadcast",
    "SyncObjectData",
    "MP2C_LevelReset",
    "MP2C_LevelCompleted",
    "C2C_SwitchDoor",  // 101
    "MP2C_LevelFailed",
    "C2MP_LevelCompleted",
    "C2MP_LevelSuccess",
    "C2MP_LevelFailed",
    "C2C_ChangeColor",  // 106
    "C2R_VerifyReq",
    "R2C_VerifyAck",
    "C2R_Login",
    "R2C_Login",
    "C2G_LoginGate",  // 111
    "G2C_LoginGate",
    "G2C_SyncRankData",
    "C_RankData",
    "C2D_RenameReq",
    "D2C_RenameAck",  // 116
    "C2D_ChangeAvatarReq",
    "D2C_ChangeAvatarAck",
    "C2D_ChangeSkinColorReq",
    "D2C_ChangeSkinColorAck",
    "C_PlayerData",  // 121
    "G2C_SyncPlayerData",
    "C_BattleData",
    "D2C_InitFriendData",
    "D2C_SyncFriendAdd",
    "D2C_SyncFriendRemove",  // 126
    "C_FriendData",
    "C_NearFriendData",
    "C2G_MakeFriendReq",
    "G2C_MakeFriendAck",
    "C2G_RemoveFriendReq",  // 131
    "G2C_RemoveFriendAck",
    "C2G_SearchPlayerReq",
    "G2C_SearchPlayerAck",
    "C2G_SyncLocalGameState",
    "D2C_SyncFriendPlayerState",  // 136
    "G2C_SyncBattleData",
    "C2G_QueryRankListReq",
    "G2C_QueryRankListAck",
    "C2G_SyncPassTime",
    "C2G_SyncMultiPassTime",  // 141
    "SyncMultiPassGamer",
    "RankListData",
    "C2MP_ReConnnectReq",
    "MP2C_ReConnnectAck",
    "C2MP_LeaveGame",  // 146
    "MP2C_LeaveGame",
    "MP2C_SyncMapServer",
    "C2MP_EnterMapReq",
    "MP2C_EnterMapAck",
    "MP2C_FirstEnterMap",  // 151
    "MP2C_GamerEnterMap",
    "C2MP_HeartBeatReq",
    "MP2C_HeartBeatAck",
    "MP2C_KickGamer",
    "C_MatchGamer",  // 156
    "C2G_AddLike",
    "D2C_HandleAddLike",
    "C2G_SyncLocation",
    "C2G_GetNearByReq",
    "G2C_GetNearByAck",  // 161
    "G2C_ForceUpdate",
    "D2C_SettleRank",
    "GamerInfo",
    "MapInfo",
    "Actor_MatchSucess_Ntt",  // 166
    "C2MP_Actor_SelectTeam_Ntt",
    "C2MP_Actor_SelectMode_Ntt",
    "MP2C_Actor_SyncTeam_Ntt",
    "GameInfo",
    "BattleInfo",  // 171
    "MP2C_Actor_SyncBattleInfo",
    "MP2C_SyncPowerUpGenerate",
    "C2C_PowerUpGet",
    "MP2C_SyncGameState",
    "MP2C_FinalActionStart",  // 176
    "MP2C_GuideSwitchOpen",
    "C2MP_Actor_DashEnd",
    "C2C_Actor_SwitchGoldState",
    "C2MP_Actor_Killed",
    "C2MP_SyncPR",  // 181
    "MP2C_SyncPR",
    "GamerData",
    "SyncGamerData",
    "C2MP_SyncVehicle",
    "MP2C_SyncVehicle",  // 186
    "SyncVehicleData",
    "GamerBundle",
    "C2MP_LoadSceneOver",
    "MP2C_MapChange",
    "C2G_HeartBeat",  // 191
    "G2C_HeartBeat",
    "C2G_SwitchHeartBeatState",
    "C2C_Actor_SwitchFouces",
    "C2G_Feedback_Ntt",
    "G2C_Actor_KickGamer_Ntt",  // 196
    "C2G_TalkTo",
    "D2C_TalkGet",
    "MH2C_Actor_MatchingGamerChange_Ntt",
    "G2C_MatchingGamerChange_Ntt",
    "MP2C_SyncMasterChange",  // 201
    "C2G_StartQuickMatch",
    "C2G_StartPreCreateGameMatch",
    "C2MH_CancleMatch",
    "MatchRoomDetail",
    "CreateMatchRoomConfig",  // 206
    "C2G_CreateMatchRoomReq",
    "G2C_CreateMatchRoomAck",
    "C2G_UpdateMatchRoomConfig",
    "MH2C_MatchRoomConfigChange",
    "C2G_JoinMatchRoomReq",  // 211
    "G2C_JoinMatchRoomAck",
    "MH2C_EnterMatchRoom",
    "MH2C_JoinMatchRoom",
    "C2G_LeaveMatchRoomReq",
    "G2C_LeaveMatchRoomAck",  // 216
    "MH2C_LeaveMatchRoom",
    "C2G_MatchRoomInvite",
    "G2C_HandleMatchRoomInvite",
    "C2G_HandOverMaster",
    "MH2C_SyncMasterChange",  // 221
    "C2G_MatchRoomStartReq",
    "G2C_MatchRoomStartAck",
    "C2G_CancleMatchRoomMatch",
    "MH2C_TalkGet",
    "C2G_GetMatchRoomReq",  // 226
    "G2C_GetMatchRoomAck",
    "G2C_SyncMatchRoomState",
    "GameBaseConfig",
    "C2G_CreateCustomGame",
    "C2G_JoinCustomGameReq",  // 231
    "G2C_JoinCustomGameAck",
    "C2MP_StartCustomGameReq",
    "MP2C_StartCustomGameAck",
    "D2C_CustomGameInvite",
    "C2MP_CustomGameInviteReq",  // 236
    "MP2C_CustomGameInviteAck",
    "PlayerBaseInfo",
    "DataAD",
    "PlayerWelfareInfo",
    "C2D_SwitchGuideState",  // 241
    "A2A_PlumeMsg",
    "C2MP_SwitchHost",
    "MP2C_SwitchHost",
    "MP2C_SyncAllMaps",
    "C2MP_PostBattleStatisticReq",  // 246
    "MP2C_PostBattleStatisticAck",
    "PostBattleStatisticData",
    "C2D_BattleResultDetailReq",
    "D2C_BattleResultDetailAck",
    "BattleResultDetailData",  // 251
    "BattleResultDetailResult",
    "C2D_PPXBuyOneReq",
    "D2C_PPXBuyOneAck",
    "PPXPayCell",
    "PPXPayResult",  // 256
    "Skin",
    "C2D_UpdateSkinListReq",
    "D2C_UpdateSkinListAck",
    "C2D_RequestSkinPackageReq",
    "D2C_RequestSkinPackageAck",  // 261
    "C2D_WelfareInfoReq",
    "D2C_WelfareInfoAck",
    "C2D_PPXAdGetRewardReq",
    "D2C_PPXAdGetRewardAck",
    "GeneralReward",  // 266
    "C2D_PPXUnlockShopReq",
    "D2C_PPXUnlockShopAck",
    "C2D_TreasureChestReq",
    "D2C_TreasureChestAck",
    "C2D_BuySkinBatchReq",  // 271
    "D2C_BuySkinBatchAck",
    "C2D_DivideSkinReq",
    "C2D_DivideSkinAck",
    "C2D_DrawLotteryReq",
    "D2C_DrawLotteryAck",  // 276
    "C2D_SeeAdRewardReq",
    "D2C_SeeAdRewardAck",
    "C2D_Sign7Req",
    "D2C_Sign7Ack",
    "C2D_TickReq",  // 281
    "D2C_TickAck",
    "C2D_GetOnlineRewardReq",
    "D2C_GetOnlineRewardAck",
    "C2D_ModifySexReq",
    "D2C_ModifySexAck",  // 286
    "C2D_ModifyAgeReq",
    "D2C_ModifyAgeAck",
    "C2D_ModifyAvatarReq",
    "D2C_ModifyAvatarAck",
    "C2D_TestMsg",  // 291
    "C2D_GetLevelPassRewardReq",
    "D2C_GetLevelPassRewardAck",  // 296
    // The map service's pair over the gate session.
    "C2G_MapServiceReq",
    "G2C_MapServiceAck",
};
}  // namespace

// A view of the constant table, valid for the whole run. The index of a name in it plus kFirst is
// its code, the same sum Of makes.
std::span<const std::string_view> Names() { return kNames; }

// A linear search with an exact, case-sensitive comparison, so the spelling in kNames is the key:
// a name must be written there just as the caller passes it. Each call may walk the whole table,
// which matters if it is used for every message.
uint16_t Of(std::string_view className) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == className) return uint16_t(kFirst + i);
  // The answer for a name not in the table. Callers have to test for 0 before using the result as
  // an opcode.
  return 0;
}

// Looks for a message by its bare class name, without needing it to be in kNames. Null means that
// none of the packages tried has such a message, so the result must be checked before use. The
// descriptor belongs to protobuf and must not be deleted.
const google::protobuf::Descriptor* FindType(std::string_view className) {
  // Naming one record of each file links its descriptors into the generated pool.
  const google::protobuf::FileDescriptor* files[] = {account::C2R_Login::descriptor()->file(),
                                                     account::G2C_ForceUpdate::descriptor()->file(),
                                                     battle::A2A_PlumeMsg::descriptor()->file()};
  // The files serve to supply package names and the pool. The search covers the whole pool under
  // "package.Name", so a message declared in another linked file of the same package is found too.
  // The first hit wins, which would matter if two packages had a message of the same name.
  for (const auto* file : files)
    if (const auto* type = file->pool()->FindMessageTypeByName(file->package() + "." + std::string(className)))
      return type;
  return nullptr;
}

// The list is built anew on each call, in rising order of code. Its message pointers are
// protobuf's shared default instances: they stay valid after the vector is gone, must not be
// deleted, and serve as patterns from which New() makes a message to fill.
std::vector<std::pair<uint16_t, const google::protobuf::Message*>> MessageTypes() {
  std::vector<std::pair<uint16_t, const google::protobuf::Message*>> out;
  // A name without a generated type is left out, but i still counts it, so the names after it keep
  // their codes. The result can therefore be shorter than kNames, and a position in it is not a
  // code offset: use the number stored in each pair.
  for (size_t i = 0; i < kNames.size(); ++i)
    if (const auto* type = FindType(kNames[i]))
      out.emplace_back(uint16_t(kFirst + i), google::protobuf::MessageFactory::generated_factory()->GetPrototype(type));
  return out;
}

}  // namespace OuterOpcode
