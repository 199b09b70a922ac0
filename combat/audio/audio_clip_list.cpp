#include "combat/audio/audio_clip_list.h"

#include <cstring>
#include <string>

#include "runtime/audio/audio.h"
#include "runtime/engine/log.h"

namespace {

// A little-endian reader over a byte range that never steps past its end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t position() const { return pos_; }
  size_t length() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  const uint8_t* here() const { return data_ + pos_; }
  bool Skip(size_t n) {
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  bool Seek(size_t at) {
    if (at > size_) return false;
    pos_ = at;
    return true;
  }
  bool I16(int16_t& v) { return Read(v); }
  bool I32(int32_t& v) { return Read(v); }

 private:
  template <class T>
  bool Read(T& v) {
    if (sizeof(T) > remaining()) return false;
    uint64_t u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= uint64_t(data_[pos_ + i]) << (8 * i);
    v = T(u);
    pos_ += sizeof(T);
    return true;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

uint64_t LittleEndian(const uint8_t* p, size_t width) {
  uint64_t u = 0;
  for (size_t b = 0; b < width; ++b) u |= uint64_t(p[b]) << (8 * b);
  return u;
}

// The samples of one record, converted to floats.
struct Record {
  int channels = 0, frequency = 0;
  std::vector<float> samples;
};

// Reads the record at the reader's position and leaves the reader at the next one. On a fault
// `why` names it and the reader's position is undefined.
bool ReadAudio(Reader& r, Record& out, std::string& why) {
  const size_t start = r.position();
  int32_t size = 0, formatSize = 0, rate = 0;
  int16_t channels = 0, bits = 0;
  // Chunk id, size, form type, format id, format size, audio format, channels, rate, byte rate,
  // block align, bits per sample.
  if (!(r.Skip(4) && r.I32(size) && r.Skip(8) && r.I32(formatSize) && r.Skip(2) && r.I16(channels) && r.I32(rate) &&
        r.Skip(6) && r.I16(bits)))
    return why = "the header is cut short", false;
  if (formatSize == 18) {
    int16_t extension = 0;
    if (!r.I16(extension) || extension < 0 || !r.Skip(size_t(extension)))
      return why = "the format extension is cut short or negative", false;
  }
  int32_t dataSize = 0;
  if (!(r.Skip(4) && r.I32(dataSize))) return why = "the data header is cut short", false;
  if (channels < 1 || channels > 8) return why = "channel count " + std::to_string(channels), false;
  if (rate <= 0) return why = "sample rate " + std::to_string(rate), false;
  if (bits != 16 && bits != 32 && bits != 64) return why = "sample width " + std::to_string(bits), false;
  if (dataSize < 0 || size_t(dataSize) > r.remaining()) return why = "data size " + std::to_string(dataSize), false;
  // The next record starts after this one's samples and no later than the end of the bytes, so
  // every record moves the reader on.
  const size_t next = start + size_t(size > 0 ? size : 0);
  if (size <= 0 || next < r.position() + size_t(dataSize) || next > r.length())
    return why = "record size " + std::to_string(size), false;

  const size_t width = size_t(bits) / 8;
  const size_t count = size_t(dataSize) / width;
  const uint8_t* p = r.here();
  out.channels = channels;
  out.frequency = rate;
  out.samples.resize(count);
  for (size_t i = 0; i < count; ++i, p += width) {
    uint64_t u = LittleEndian(p, width);
    if (bits == 16) {
      out.samples[i] = float(int16_t(uint16_t(u))) / 32767.0f;
    } else if (bits == 32) {
      uint32_t u32 = uint32_t(u);
      std::memcpy(&out.samples[i], &u32, 4);
    } else {
      double d;
      std::memcpy(&d, &u, 8);
      out.samples[i] = float(d);
    }
  }
  return r.Seek(next);
}

}  // namespace

bool AudioClipList::Load(const std::vector<uint8_t>& data) { return Load(data.data(), data.size()); }

bool AudioClipList::Load(const uint8_t* data, size_t size) {
  if (!data && size > 0) {
    rt::Debug::LogError("AudioClipList: no bytes to read");
    return false;
  }
  Reader r(data, size);
  std::vector<rt::Ref<rt::AudioClip>> clips;
  auto fail = [&](const std::string& why) {
    for (auto& c : clips)
      if (rt::AudioClip* clip = c.get()) rt::Object::DestroyImmediate(clip);
    rt::Debug::LogError("AudioClipList: record " + std::to_string(clips.size()) + " at byte " +
                        std::to_string(r.position()) + " is refused: " + why);
    return false;
  };
  Record rec;
  std::string why;
  while (r.position() < r.length()) {
    size_t at = r.position();
    if (!ReadAudio(r, rec, why)) {
      r.Seek(at);
      return fail(why);
    }
    int frames = int(rec.samples.size() / size_t(rec.channels));
    rt::AudioClip* clip = rt::AudioClip::Create("", frames, rec.channels, rec.frequency, false);
    if (!clip) {
      r.Seek(at);
      return fail("the clip cannot be made");
    }
    clip->SetData(rec.samples, 0);
    clips.push_back(clip);
  }
  audioClips = std::move(clips);
  return true;
}

bool AudioClipList::isAvailable() const {
  for (const auto& c : audioClips)
    if (!c) return false;
  return true;
}
