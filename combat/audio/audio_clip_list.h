#pragma once
// A data asset holding an ordered array of clips (the index of a clip is its id), and the reader
// of the packed form: WAVE records back to back, each record's size field (offset 4) giving the
// distance from its first byte to the next record's. Samples are 16-bit integers (divided by
// 32767), 32-bit floats or 64-bit floats (narrowed).
//
// The bytes come from outside: every size and count is checked before it is used, and one bad
// record refuses the whole list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/assets/data_asset.h"
#include "runtime/engine/fwd.h"

class AudioClipList : public rt::DataAsset {
 public:
  std::vector<rt::Ref<rt::AudioClip>> audioClips;

  // Replaces `audioClips` with one clip per record, in order. On a bad record nothing changes,
  // the clips read so far are released and false comes back with an error line.
  bool Load(const std::vector<uint8_t>& data);
  bool Load(const uint8_t* data, size_t size);
  // Every entry is a live clip (true for none).
  bool isAvailable() const;
};
