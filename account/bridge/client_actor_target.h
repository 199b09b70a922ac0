#pragma once
// Where the gate routes an actor request or actor message: by its ActorId field.
#include <cstdint>

enum class ClientActorTarget : int32_t { Map = 0, Data = 1 };

class ClientActorTargetHelper {
 public:
  // Writes the target, widened to int64, into the message's ActorId (requests and one-way
  // messages alike: every actor record of the set has the field).
  template <class M>
  static void SetActorTarget(M& message, ClientActorTarget target) {
    message.set_actorid(int64_t(target));
  }
};
