// Feeds arbitrary bytes to the template/scene reader and the record JSON reader. Whatever the
// template reader accepts must build, write back and parse again; whatever the record reader
// accepts must write back and read again to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_setup.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/template.h"

namespace fuzztpl {

// The letters in RT_ENUM_VALUES below have to match these enumerators.
enum class Mode { A, B, C };

// `next` holds the same type, so an accepted record can nest, and reading, writing and destroying
// it all follow that chain.
struct Row {
  int id = 0;
  std::string text;
  std::vector<float> values;
  std::shared_ptr<Row> next;
};

// The fields mix number widths, an enumeration, math types, bytes, nested records and references
// to components and objects, so one text can reach the reader's handling of each kind.
class Node : public rt::ScriptBehaviour {
 public:
  int count = 0;
  uint8_t small = 0;
  double weight = 0;
  Mode mode = Mode::A;
  rt::Vector3 offset;
  rt::Color tint;
  std::vector<uint8_t> blob;
  Row row;
  rt::Array<Row> rows;
  rt::Ref<Node> peer;
  rt::Ref<rt::GameObject> owner;
  std::vector<rt::Ref<rt::Transform>> bones;
};

}  // namespace fuzztpl

RT_TYPE(fuzztpl::Mode) { RT_ENUM_VALUES(t, fuzztpl::Mode, A, B, C); }
RT_TYPE(fuzztpl::Row) {
  t.Field("id", &fuzztpl::Row::id);
  t.Field("text", &fuzztpl::Row::text);
  t.Field("values", &fuzztpl::Row::values);
  t.Field("next", &fuzztpl::Row::next);
}
RT_TYPE(fuzztpl::Node, rt::ScriptBehaviour) {
  using fuzztpl::Node;
  t.Field("count", &Node::count);
  t.Field("small", &Node::small);
  t.Field("weight", &Node::weight);
  t.Field("mode", &Node::mode);
  t.Field("offset", &Node::offset);
  t.Field("tint", &Node::tint);
  t.Field("blob", &Node::blob);
  t.Field("row", &Node::row);
  t.Field("rows", &Node::rows);
  t.Field("peer", &Node::peer);
  t.Field("owner", &Node::owner);
  t.Field("bones", &Node::bones);
}

namespace {

// Takes one text through parse, build, write and second parse. A refused text ends at once, since
// refusal is a valid outcome.
void CheckTemplate(std::string_view text, bool scene) {
  auto tpl = rt::Template::Parse(text, "fuzz", scene);
  if (!tpl) return;
  std::vector<rt::GameObject*> roots;
  // A scene may give several roots, a template at most one; a null from Instantiate leaves the
  // list empty.
  if (scene) {
    roots = tpl->BuildRoots();
  } else if (rt::GameObject* g = tpl->Instantiate()) {
    roots.push_back(g);
  }
  for (rt::GameObject* g : roots) {
    // Tested on each turn because earlier roots have been destroyed by then; a root that went with
    // them must not be written.
    if (!rt::IsAlive(g)) continue;
    if (!rt::Template::Parse(rt::Template::Write(g), "again")) __builtin_trap();
    rt::Object::DestroyImmediate(g);
  }
  rt::ObjectDB::FlushGraveyard();
}

void CheckRecord(std::string_view text) {
  fuzztpl::Row row;
  if (!rt::RecordJson::Read(text, row)) return;
  std::string written = rt::RecordJson::Write(row);
  fuzztpl::Row back;
  if (!rt::RecordJson::Read(written, back)) __builtin_trap();
  // Compares the written texts instead of the fields, which covers the whole `next` chain without
  // an equality operator on Row.
  if (rt::RecordJson::Write(back) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  // The bytes carry no terminating zero, so the view takes its length from `size`.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTemplate(text, false);
  CheckTemplate(text, true);
  CheckRecord(text);
  return 0;
}
