#pragma once
// The room endpoint and identity the scripts fill in before a battle scene loads. The battle
// connection does not read them (it goes to the relay of the last match-found push); the battle
// panels pass room_vid on to the scripts.
#include <cstdint>
#include <string>

#include "foundation/core/singleton.h"

class PublicData : public Singleton<PublicData> {
 public:
  int32_t port = 0;
  std::string ip;
  std::string room_vid;
  std::string room_rid;
  int32_t token = 0;
  uint8_t id_in_room = 0;
  std::string openId;
  std::string userId;

  // Stores ip, port, rid (room_rid), vid (room_vid) and token in the shared instance; the other
  // fields keep their values.
  static void SetBaseData(const std::string& ip, int32_t port, const std::string& rid, const std::string& vid,
                          int32_t token);
};
