#pragma once
// The process-wide latch that ends a battle once a character's physics state has become invalid.
#include <cstdint>

class GlobalError {
 public:
  enum class ErrorCode : int32_t {
    None = 0,
    UnKnown = 1,
    ErrorCodePhysics = 10000,
    ErrorCodePhysics_SyncPlayer1 = 10001,
    ErrorCodePhysics_SyncPlayer2 = 10002,
    ErrorCodePhysics_GameMgrForceSync1 = 10005,
    ErrorCodePhysics_GameMgrForceSync2 = 10006,
    ErrorCodePhysics_GameMgrParkour = 10007,
    ErrorCodePhysics_GameMgrMulti = 10008,
  };

  // True latches the code and handles it (once per latch); false clears the latch.
  static void SetIsErrorPhysicsCharacter(bool IsError, ErrorCode error_code);
  // Once per latch: drops the battle connection and tells the scripts (or goes back to the menu).
  static void CheckIsErrorPhysicsCharacter();

  static inline ErrorCode _ErrorCodePhysicsNow = ErrorCode::None;
  static inline bool _IsErrorPhysicsCharacter = false;
  static inline bool _HasCheckIsErrorPhysicsCharacter = false;
};
