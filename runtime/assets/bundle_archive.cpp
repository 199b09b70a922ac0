/*
 * Turns the bytes of a zip bundle into a checked, in-memory asset table and back again. Opening
 * moves the bytes into the archive object, lets libzip read that buffer in place, then parses the
 * table and resolves each asset to a zip index, so a later read needs just a position in the
 * table. A refusal while opening logs a line and returns null, so callers do not see a half-filled
 * archive. Writing only gathers assets at first; the checks, the sorting and the compression
 * happen in Finish.
 */
#include "runtime/assets/bundle_archive.h"

#include <zip.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"

namespace rt {
namespace {

constexpr const char* kTableEntry = "bundle.json";
constexpr int kFormat = 1;
// 1980-01-01 00:00:00 in DOS form: packed bundles do not depend on when they were packed.
constexpr zip_uint16_t kDosTime = 0;
// A DOS date holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
// bits 0 to 4: 0, 1 and 1 give 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

// The prefix keeps assets apart from the table: an asset with the path bundle.json is stored as
// data/bundle.json.
std::string DataEntryName(std::string_view path) { return "data/" + std::string(path); }

// Reads one archive entry completely, checking the declared size and the CRC.
bool ReadEntry(zip_t* za, zip_uint64_t index, size_t cap, std::vector<uint8_t>& out, std::string& why) {
  zip_stat_t st;
  zip_stat_init(&st);
  // The call can succeed without knowing the size, so the valid mask is tested before st.size is
  // used.
  if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    why = "entry has no size";
    return false;
  }
  if (st.size > cap) {
    why = fmt::format("entry is {} bytes, over the limit of {} bytes", uint64_t(st.size), cap);
    return false;
  }
  zip_file_t* f = zip_fopen_index(za, index, 0);
  if (!f) {
    why = zip_error_strerror(zip_get_error(za));
    return false;
  }
  out.resize(size_t(st.size));
  size_t got = 0;
  bool ok = true;
  // zip_fread may return fewer bytes than asked for, so each pass continues at got. An entry of
  // size zero skips the loop and goes straight to the final read.
  while (got < out.size()) {
    zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
    if (n < 0) {
      why = zip_error_strerror(zip_file_get_error(f));
      ok = false;
      break;
    }
    if (n == 0) {  // the data ended early, which the archive library does not call an error
      why = fmt::format("cut short: {} of its {} bytes", got, out.size());
      ok = false;
      break;
    }
    got += size_t(n);
  }
  // One more read reaches the end of the entry, where the CRC is checked.
  uint8_t extra;
  if (ok) {
    const zip_int64_t n = zip_fread(f, &extra, 1);
    if (n < 0)
      why = zip_error_strerror(zip_file_get_error(f));
    else if (n > 0)
      why = fmt::format("longer than its {} bytes", out.size());
    ok = n == 0;
  }
  zip_fclose(f);
  // A failure while reading empties out, so the part already read cannot be taken for the whole
  // entry.
  if (!ok) out.clear();
  return ok;
}

}  // namespace

bool IsSafeBundleName(std::string_view name) { return IsSafeAssetPath(name); }

std::unique_ptr<BundleArchive> BundleArchive::OpenFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(path, kMaxFileBytes, bytes, &why)) {
    Debug::LogErrorFormat("Unable to open bundle file {}: {}", path, why);
    return nullptr;
  }
  return Open(std::move(bytes), path);
}

std::unique_ptr<BundleArchive> BundleArchive::Open(std::vector<uint8_t> bytes, std::string label) {
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<BundleArchive> a(new BundleArchive());
  // The bytes must be in their final place before libzip sees them: the source made below points
  // into bytes_, which has to stay unchanged while zip_ is open.
  a->bytes_ = std::move(bytes);
  a->label_ = std::move(label);
  // Returning null destroys a, and its destructor discards zip_ if that was already open, so the
  // checks further down need no clean-up of their own.
  auto fail = [&](std::string_view why) {
    Debug::LogErrorFormat("Unable to open bundle {}: {}", a->label_, why);
    return nullptr;
  };
  if (a->bytes_.empty()) return fail("the file is empty");

  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(a->bytes_.data(), a->bytes_.size(), 0, &ze);
  if (!src) {
    // The message belongs to ze, so it is copied before zip_error_fini releases it.
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return fail(why);
  }
  // On success the archive takes over src; on failure src still belongs to this function and is
  // freed in the branch below.
  a->zip_ = zip_open_from_source(src, ZIP_RDONLY, &ze);
  if (!a->zip_) {
    std::string why = std::string("not a bundle archive (") + zip_error_strerror(&ze) + ")";
    zip_error_fini(&ze);
    zip_source_free(src);
    return fail(why);
  }
  zip_error_fini(&ze);

  zip_int64_t tableIndex = zip_name_locate(a->zip_, kTableEntry, 0);
  if (tableIndex < 0) return fail("no asset table");
  std::vector<uint8_t> tableBytes;
  std::string why;
  if (!ReadEntry(a->zip_, zip_uint64_t(tableIndex), kMaxTableBytes, tableBytes, why))
    return fail("asset table unreadable: " + why);

  Json table;
  if (!ParseJson(std::string_view(reinterpret_cast<const char*>(tableBytes.data()), tableBytes.size()), table, why))
    return fail("the asset table bundle.json is not valid JSON: " + why);
  if (!table.is_object()) return fail("the asset table bundle.json is not a JSON object");
  auto format = table.find("format");
  // The integer test comes before get, so a format given as text is reported as unsupported
  // instead of throwing.
  if (format == table.end() || !format->is_number_integer() || format->get<int64_t>() != kFormat)
    return fail(fmt::format("unsupported bundle format {} (this client reads format {})",
                            format == table.end() ? std::string("(none)") : DescribeJson(*format), kFormat));
  auto name = table.find("name");
  if (name == table.end() || !name->is_string() || !IsSafeBundleName(name->get_ref<const std::string&>()))
    return fail("bad bundle name " + (name == table.end() ? std::string("(none)") : DescribeJson(*name)));
  a->name_ = name->get<std::string>();

  if (auto deps = table.find("dependencies"); deps != table.end()) {
    if (!deps->is_array()) return fail("dependencies are not a list");
    for (const auto& d : *deps) {
      if (!d.is_string() || !IsSafeBundleName(d.get_ref<const std::string&>()))
        return fail("bad dependency name " + DescribeJson(d));
      a->dependencies_.push_back(d.get<std::string>());
    }
  }

  auto assets = table.find("assets");
  if (assets == table.end() || !assets->is_array()) return fail("asset list missing");
  a->assets_.reserve(assets->size());
  for (auto& row : *assets) {
    if (!row.is_object()) return fail("asset row is not an object");
    auto path = row.find("path");
    auto kind = row.find("kind");
    if (path == row.end() || !path->is_string() || !IsSafeAssetPath(path->get_ref<const std::string&>()))
      return fail("bad asset path " + (path == row.end() ? std::string("(none)") : DescribeJson(*path)));
    if (kind == row.end() || !kind->is_string() || kind->get_ref<const std::string&>().empty())
      return fail("bad asset kind for " + path->get<std::string>());
    AssetEntry e;
    e.path = path->get<std::string>();
    e.kind = kind->get<std::string>();
    // Both branches leave meta as an object, so users of an entry need not handle other JSON
    // types.
    if (auto meta = row.find("meta"); meta != row.end()) {
      if (!meta->is_object()) return fail("asset settings are not an object for " + e.path);
      *e.meta = std::move(*meta);
    } else {
      *e.meta = nlohmann::ordered_json::object();
    }
    // Resolving the data entry now makes a missing one fail the whole open rather than a later
    // Read.
    zip_int64_t idx = zip_name_locate(a->zip_, DataEntryName(e.path).c_str(), 0);
    if (idx < 0) return fail("no data entry " + DataEntryName(e.path) + " for asset " + e.path);
    // The index this asset gets from the push_back at the end of the loop. The maps store it and
    // zipIndex_ is read by it, so both vectors must grow together.
    int position = int(a->assets_.size());
    if (!a->byPath_.emplace(e.path, position).second) return fail("asset listed twice: " + e.path);
    size_t slash = e.path.rfind('/');
    // emplace keeps an existing key: with a/icon.png at 0 and b/icon.png at 3, icon.png stays at
    // 0.
    a->byFileName_.emplace(slash == std::string::npos ? e.path : e.path.substr(slash + 1), position);
    a->zipIndex_.push_back(zip_uint64_t(idx));
    a->assets_.push_back(std::move(e));
  }
  return a;
}

BundleArchive::~BundleArchive() {
  // The destructor body runs before the members are destroyed, so libzip lets go of the buffer
  // while bytes_ is still alive.
  if (zip_) zip_discard(zip_);
}

int BundleArchive::IndexOf(std::string_view path) const {
  // A full path wins over a file name: icon.png at the root is found before ui/icon.png, whatever
  // their order.
  if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
  if (path.empty() || path.find('/') != std::string_view::npos) return -1;
  auto it = byFileName_.find(path);
  return it == byFileName_.end() ? -1 : it->second;
}

bool BundleArchive::Read(int index, std::vector<uint8_t>& out) const {
  // An index out of range, such as the -1 from IndexOf, gives false without a log line.
  if (index < 0 || size_t(index) >= assets_.size()) return false;
  std::string why;
  if (ReadEntry(zip_, zipIndex_[size_t(index)], kMaxAssetBytes, out, why)) return true;
  Debug::LogErrorFormat("Bundle {} is damaged: asset {} unreadable ({})", label_, assets_[size_t(index)].path, why);
  return false;
}

void BundleWriter::AddAsset(AssetEntry entry, std::vector<uint8_t> bytes) {
  // Finish leaves an empty object out of the row, and Open puts an empty object back.
  if (!entry.meta->is_object()) *entry.meta = nlohmann::ordered_json::object();
  assets_.emplace_back(std::move(entry), std::move(bytes));
}

std::vector<uint8_t> BundleWriter::Finish(std::string* error) const {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::vector<uint8_t>{};
  };
  if (!IsSafeBundleName(name_)) return fail("bad bundle name '" + name_ + "'");
  // Pointers are sorted instead of the assets, which avoids copying their bytes in a const method.
  std::vector<const std::pair<AssetEntry, std::vector<uint8_t>>*> order;
  for (const auto& a : assets_) {
    if (!IsSafeAssetPath(a.first.path)) return fail("unsafe asset path '" + a.first.path + "'");
    if (a.first.kind.empty()) return fail("asset '" + a.first.path + "' has no kind");
    order.push_back(&a);
  }
  std::sort(order.begin(), order.end(), [](auto* x, auto* y) { return x->first.path < y->first.path; });
  // Sorting has put equal paths side by side, so comparing neighbours finds each duplicate.
  for (size_t i = 1; i < order.size(); ++i)
    if (order[i]->first.path == order[i - 1]->first.path) return fail("asset listed twice: " + order[i]->first.path);
  // The set sorts the names and merges repeats, so the order of AddDependency calls does not show
  // in the output.
  std::set<std::string> deps;
  for (const auto& d : dependencies_) {
    if (!IsSafeBundleName(d)) return fail("bad dependency name '" + d + "'");
    deps.insert(d);
  }

  // ordered_json writes keys in the order they were added, so moving these assignments changes the
  // bytes of the bundles.
  nlohmann::ordered_json table;
  table["format"] = kFormat;
  table["name"] = name_;
  table["dependencies"] = nlohmann::ordered_json::array();
  for (const auto& d : deps) table["dependencies"].push_back(d);
  table["assets"] = nlohmann::ordered_json::array();
  for (auto* a : order) {
    nlohmann::ordered_json row;
    row["path"] = a->first.path;
    row["kind"] = a->first.kind;
    if (!a->first.meta->empty()) row["meta"] = *a->first.meta;
    table["assets"].push_back(std::move(row));
  }
  std::string tableText = table.dump(1) + "\n";

  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!out) return fail(zip_error_strerror(&ze));
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
  if (!za) {
    std::string why = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    zip_source_free(out);
    return fail(why);
  }
  zip_error_fini(&ze);
  // zip_close and zip_discard give up the archive's own reference to the source. This extra one
  // keeps it alive for reading the result back, and each return below releases it.
  zip_source_keep(out);

  std::string failure;
  // libzip reads the data when zip_close runs, not here, so tableText and the asset vectors must
  // live until then. After a first failure further calls do nothing, which keeps the first reason.
  auto add = [&](const std::string& entryName, const void* data, size_t size) {
    if (!failure.empty()) return;
    zip_source_t* s = zip_source_buffer(za, data, size, 0);
    zip_int64_t idx = s ? zip_file_add(za, entryName.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      // zip_file_add takes over the source only when it succeeds.
      if (s) zip_source_free(s);
      failure = zip_strerror(za);
      return;
    }
    auto i = zip_uint64_t(idx);
    // 0100644 is the Unix mode of a regular file with rw-r--r--; zip keeps it in the upper 16 bits
    // of the attributes.
    if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_dostime(za, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, zip_uint32_t(0100644) << 16) != 0)
      failure = zip_strerror(za);
  };
  add(kTableEntry, tableText.data(), tableText.size());
  for (auto* a : order) add(DataEntryName(a->first.path), a->second.data(), a->second.size());
  if (!failure.empty()) {
    zip_discard(za);
    zip_source_free(out);
    return fail(failure);
  }
  // A failed zip_close leaves the archive open, so it still has to be discarded.
  if (zip_close(za) != 0) {
    failure = zip_strerror(za);
    zip_discard(za);
    zip_source_free(out);
    return fail(failure);
  }

  std::vector<uint8_t> bytes;
  if (zip_source_open(out) == 0) {
    zip_source_seek(out, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(size_t(size));
      // A short read clears bytes and so ends in the same error return as a source that could not
      // be opened.
      if (zip_source_read(out, bytes.data(), zip_uint64_t(size)) != size) bytes.clear();
    }
    zip_source_close(out);
  }
  zip_source_free(out);
  if (bytes.empty()) return fail("could not collect the archive");
  return bytes;
}

}  // namespace rt
