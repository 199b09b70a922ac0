// The packed clip list: 16-, 32- and 64-bit records, the format extension, and every truncated
// or inconsistent input refused whole without reading outside the bytes (run under ASan).
#include <climits>
#include <cstring>
#include <functional>

#include "combat/audio/audio_clip_list.h"
#include "combat/audio/gun_sound_setting.h"
#include "tests/combat/combat_audio_fixture.h"

namespace {

using combattest::AudioTest;

// Describes one record for Record() to write. The size fields default to INT_MIN, meaning that the
// true length is computed; a test sets one to make the header disagree with the bytes.
struct Wave {
  int bits = 16, channels = 1, rate = 8000;
  std::vector<uint8_t> samples;
  // A value of 18 adds a two-byte extension size and then the extension. The extension bytes are
  // not counted here, so the field stays 18 even with six of them.
  int formatSize = 16;
  std::vector<uint8_t> extension;  // written after its size when formatSize is 18
  int size = INT_MIN;              // the record size field; INT_MIN: the record's true length
  int dataSize = INT_MIN;          // INT_MIN: the sample bytes' length
  int extensionSize = INT_MIN;     // INT_MIN: the extension's length
};

// Writes the low byte first, as WAVE files do. A negative int cast to uint32_t keeps its bit
// pattern, so -44 reads back as -44 in a signed field.
void Put32(std::vector<uint8_t>& w, uint32_t v) {
  for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& w, uint16_t v) {
  w.push_back(uint8_t(v));
  w.push_back(uint8_t(v >> 8));
}

// Declared ahead of its body because the overload below, which fills a Wave from samples and an
// edit, ends by calling it.
std::vector<uint8_t> Record(const Wave& s);
// A record of `samples` (16-bit mono at 8 kHz unless `edit` says otherwise).
std::vector<uint8_t> Record(std::vector<uint8_t> samples, const std::function<void(Wave&)>& edit = {}) {
  Wave s;
  s.samples = std::move(samples);
  if (edit) edit(s);
  return Record(s);
}

// Writes the bytes in file order: 44 bytes before the samples with a 16-byte format, or 46 plus
// the extension with an 18-byte one. Nothing is validated, so inconsistent records can be built.
std::vector<uint8_t> Record(const Wave& s) {
  std::vector<uint8_t> w;
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  Put32(w, 0);  // patched below
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(w, uint32_t(s.formatSize));
  // Format tag 1 is integer PCM and 3 is IEEE float. Every width other than 16 gets tag 3,
  // including the 8- and 24-bit cases that must be refused.
  Put16(w, s.bits == 16 ? 1 : 3);
  Put16(w, uint16_t(s.channels));
  Put32(w, uint32_t(s.rate));
  Put32(w, uint32_t(s.rate * s.channels * s.bits / 8));
  Put16(w, uint16_t(s.channels * s.bits / 8));
  Put16(w, uint16_t(s.bits));
  if (s.formatSize == 18) {
    Put16(w, uint16_t(s.extensionSize == INT_MIN ? int(s.extension.size()) : s.extensionSize));
    w.insert(w.end(), s.extension.begin(), s.extension.end());
  }
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put32(w, uint32_t(s.dataSize == INT_MIN ? int(s.samples.size()) : s.dataSize));
  w.insert(w.end(), s.samples.begin(), s.samples.end());
  // The length field counts the whole record, including its first eight bytes, unlike a standard
  // WAVE file. It is known only now, so it is patched in at offset 4, after the four-letter tag.
  uint32_t size = uint32_t(s.size == INT_MIN ? int(w.size()) : s.size);
  for (int i = 0; i < 4; ++i) w[4 + size_t(i)] = uint8_t(size >> (8 * i));
  return w;
}

std::vector<uint8_t> Int16s(std::initializer_list<int16_t> v) {
  std::vector<uint8_t> out;
  for (int16_t x : v) Put16(out, uint16_t(x));
  return out;
}
// Copies the floats in the machine's own byte order, which matches the low-byte-first layout of
// Put32 on little-endian hosts.
std::vector<uint8_t> Floats(std::initializer_list<float> v) {
  std::vector<uint8_t> out(v.size() * 4);
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}
std::vector<uint8_t> Doubles(std::initializer_list<double> v) {
  std::vector<uint8_t> out(v.size() * 8);
  std::memcpy(out.data(), std::data(v), out.size());
  return out;
}
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ClipListTest : public AudioTest {
 protected:
  // Each test gets a fresh fixture and so its own list, which starts without clips.
  AudioClipList* list = rt::DataAsset::CreateInstance<AudioClipList>();
};

TEST_F(ClipListTest, RecordsOfEachWidthDecodeInOrder) {
  // Four records back to back: plain 16-bit, 16-bit with an empty extension, 32-bit stereo, and
  // 64-bit with six extension bytes. If one length were misread, every later record would start at
  // the wrong offset.
  auto bytes = Concat({Record(Int16s({16384, -32767, 0})), Record(Int16s({32767}), [](Wave& s) { s.formatSize = 18; }),
                       Record(Floats({0.5f, -0.5f, 1, -1, 0.25f, 0, 0.125f, 2}),
                              [](Wave& s) { s.bits = 32, s.channels = 2, s.rate = 44100; }),
                       Record(Doubles({0.1, -1e-3}), [](Wave& s) {
                         s.bits = 64, s.rate = 22050, s.formatSize = 18;
                         s.extension = {1, 2, 3, 4, 5, 6};
                       })});
  ASSERT_TRUE(list->Load(bytes));
  ASSERT_EQ(list->audioClips.size(), 4u);
  rt::AudioClip* a = list->audioClips[0].get();
  EXPECT_EQ(a->name(), "");
  EXPECT_EQ(a->channels(), 1);
  EXPECT_EQ(a->frequency(), 8000);
  EXPECT_EQ(a->data(), (std::vector<float>{16384 / 32767.0f, -1, 0})) << "divided by 32767";
  EXPECT_EQ(list->audioClips[1]->data(), std::vector<float>{1}) << "an empty extension is skipped";
  rt::AudioClip* stereo = list->audioClips[2].get();
  EXPECT_EQ(stereo->channels(), 2);
  EXPECT_EQ(stereo->samples(), 4) << "32 bytes: four frames of two channels";
  EXPECT_EQ(stereo->data(), (std::vector<float>{0.5f, -0.5f, 1, -1, 0.25f, 0, 0.125f, 2}));
  // The doubles become floats, so the comparison is with 0.1f and not with the double 0.1.
  EXPECT_EQ(list->audioClips[3]->data(), (std::vector<float>{0.1f, -1e-3f})) << "narrowed";
  EXPECT_EQ(list->audioClips[3]->frequency(), 22050);
  EXPECT_TRUE(list->isAvailable());

  // The gun layers index into the list; missing indexes leave empty slots.
  AimSound::GunSoundSetting::GunSoundElement layer;
  // With four clips loaded, valid indexes are 0 to 3, so -1 and 4 both miss. Their slots stay in
  // place as nulls, which keeps loopClips aligned with loopClipIDs.
  layer.loopClipIDs = {2, -1, 4};
  layer.endClipIDs = {0};
  layer.Load(list);
  ASSERT_EQ(layer.loopClips.size(), 3u);
  EXPECT_EQ(layer.loopClips[0].get(), stereo);
  EXPECT_FALSE(layer.loopClips[1]);
  EXPECT_FALSE(layer.loopClips[2]);
  EXPECT_EQ(layer.endClips[0].get(), a);

  // Destroying a single clip makes the list unavailable although its entry is still there. Loading
  // again replaces the contents and restores availability.
  rt::Object::DestroyImmediate(a);
  EXPECT_FALSE(list->isAvailable());
  ASSERT_TRUE(list->Load(std::vector<uint8_t>{}));
  EXPECT_TRUE(list->audioClips.empty()) << "an empty array: an empty list";
  EXPECT_TRUE(list->isAvailable());
}

TEST_F(ClipListTest, EveryTruncationIsRefusedWholeAndKeepsTheEarlierClips) {
  // Four 16-bit samples make this record 44 + 8 = 52 bytes. The second takes 46 + 2 + 16 = 64, so
  // the whole input is 116 bytes.
  auto first = Record(Int16s({1, 2, 3, 4}));
  auto bytes = Concat({first, Record(Floats({1, 2, 3, 4}), [](Wave& s) {
                         s.bits = 32, s.channels = 2, s.formatSize = 18;
                         s.extension = {9, 9};
                       })});
  // Puts one known clip in the list, so each refusal can be checked for leaving it untouched.
  ASSERT_TRUE(list->Load(Record(Int16s({7}))));
  rt::Ref<rt::AudioClip> earlier = list->audioClips[0];
  // Starts at 1 because empty input is a valid empty list, and stops before the full size because
  // the complete input would load. That leaves cuts 1 to 115.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    // A copy of exactly `cut` bytes, so reading past them is an ASan error.
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    combattest::Logs logs;
    bool ok = list->Load(part);
    // Only the cut at 52 leaves whole records. That load succeeds and replaces the clips, so the
    // baseline is loaded again and its new pointer remembered for the following cuts.
    if (cut == first.size()) {
      EXPECT_TRUE(ok) << "cut at the record boundary: one whole record";
      ASSERT_TRUE(list->Load(Record(Int16s({7}))));
      earlier = list->audioClips[0];
      continue;
    }
    EXPECT_FALSE(ok) << cut;
    EXPECT_EQ(logs.ErrorCount(), 1u) << cut;
    ASSERT_EQ(list->audioClips.size(), 1u) << cut;
    // Compares the object itself, so a list that was cleared and rebuilt with equal samples would
    // fail.
    EXPECT_EQ(list->audioClips[0].get(), earlier.get()) << cut;
  }
}

TEST_F(ClipListTest, InconsistentSizesAndCountsAreRefused) {
  auto good = Int16s({1, 2, 3, 4});
  // Each edit spoils one valid 52-byte record. A size of 46 ends two bytes into the samples, 60
  // runs eight bytes beyond the input, and 44 is the length without the first eight bytes.
  struct Case {
    const char* what;
    std::function<void(Wave&)> edit;
  } cases[] = {
      {"record size 0 (would never move on)", [](Wave& s) { s.size = 0; }},
      {"negative record size", [](Wave& s) { s.size = -44; }},
      {"record size inside its own samples", [](Wave& s) { s.size = 46; }},
      {"record size past the end", [](Wave& s) { s.size = 60; }},
      {"plain WAVE length (total - 8)", [](Wave& s) { s.size = 44; }},
      {"negative data size", [](Wave& s) { s.dataSize = -2; }},
      {"data size past the end", [](Wave& s) { s.dataSize = 100; }},
      {"no channels", [](Wave& s) { s.channels = 0; }},
      {"negative channels", [](Wave& s) { s.channels = -1; }},
      {"too many channels", [](Wave& s) { s.channels = 9; }},
      {"sample rate 0", [](Wave& s) { s.rate = 0; }},
      {"negative sample rate", [](Wave& s) { s.rate = -8000; }},
      {"8-bit samples", [](Wave& s) { s.bits = 8; }},
      {"24-bit samples",
       [](Wave& s) {
         // Three bytes are exactly one 24-bit mono sample, so the sizes agree and the width is
         // what is being tested.
         s.bits = 24, s.samples = {1, 2, 3};
       }},
      {"negative extension size", [](Wave& s) { s.formatSize = 18, s.extensionSize = -1; }},
      {"extension past the end", [](Wave& s) { s.formatSize = 18, s.extensionSize = 400; }},
  };
  // Taken before the loop, so a clip created from a good first record and then forgotten would
  // raise the count.
  size_t live = rt::ObjectDB::liveCount();
  for (const auto& c : cases) {
    // A valid record first: the bad second one refuses the whole list.
    auto bytes = Concat({Record(good), Record(good, c.edit)});
    combattest::Logs logs;
    EXPECT_FALSE(list->Load(bytes)) << c.what;
    EXPECT_TRUE(list->audioClips.empty()) << c.what;
    ASSERT_EQ(logs.ErrorCount(), 1u) << c.what;
    // Records are numbered from 0 in the message, so the spoiled second one is record 1.
    EXPECT_NE(logs.Errors()[0].find("record 1"), std::string::npos) << logs.Errors()[0];
  }
  EXPECT_EQ(rt::ObjectDB::liveCount(), live) << "the first record's clip went with each refusal";
  // A null pointer with a non-zero length is refused, whereas the empty vector in the first test
  // is accepted.
  EXPECT_FALSE(list->Load(nullptr, 10));
}

}  // namespace
