// The inner editor's batch tools and the stacking of map pictures. The batch tools take their
// paths from scripts that may have been downloaded, so they act only inside the application's own
// data folders.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "editor/core/map_editor_utils.h"
#include "foundation/storage/local_storage.h"
#include "foundation/storage/storage_path.h"
#include "runtime/engine/application.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/render/texture.h"

namespace fs = std::filesystem;

namespace {

// Stands between the two ids of a result line: local id 7 published as 901 gives "7    >>>>>>>>
// 901".
constexpr std::string_view kPublishLine = "    >>>>>>>>    ";
// Largest file ReadStringFromFile hands to a script.
constexpr size_t kMaxReadBytes = 16u << 20;

// Compares whole path pieces, split at either kind of slash: "a/../b" and "a\.." are caught, while
// "a..b/c" passes because ".." is only part of a name there. The last piece is compared before the
// loop ends.
bool HasParentStep(std::string_view path) {
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/\\", start);
    if (path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

void LogFailure(const std::string& what, const std::string& path, const std::error_code& ec) {
  rt::Debug::LogError(what + ": " + path + ": " + ec.message());
}

// Copies `from` over `to`; false (logged) when it fails.
bool CopyOver(const std::string& from, const std::string& to, const char* what) {
  std::error_code ec;
  // Without overwrite_existing a second export to the same folder would fail on the file already
  // there.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) LogFailure(what, to, ec);
  return !ec;
}

bool MakeFolder(const std::string& dir, const char* what) {
  std::error_code ec;
  // A folder that already exists is no error, so the result is taken from ec; the function's own
  // return value would be false in that case.
  fs::create_directories(dir, ec);
  if (ec) LogFailure(what, dir, ec);
  return !ec;
}

}  // namespace

// Gate for the paths handed in by scripts. The text must be non-empty, without a NUL character and
// without a ".." step, and must lie inside one of the two roots. A NUL matters because file calls
// may stop reading there and open a different path from the one checked. A refusal is logged under
// the caller's name in `what`.
bool MapEditorUtils::IsBatchPathAllowed(const std::string& path, const char* what) {
  if (!path.empty() && path.find('\0') == std::string::npos && !HasParentStep(path)) {
    for (const std::string& root : {rt::Application::persistentDataPath(), rt::Application::temporaryCachePath()})
      if (!root.empty() && StoragePath::IsInside(root, path)) return true;
  }
  rt::Debug::LogError(std::string(what) + ": refused path '" + path +
                      "' (only paths inside the application's data and cache folders)");
  return false;
}

std::string MapEditorUtils::BatchPublishInfoFile() {
  return LocalStorageMgr::GetCacheRootDirectory() + "/InnerEditorData/map_publish_result.txt";
}

void MapEditorUtils::ClearBatchPublishInfo() {
  const std::string file = BatchPublishInfoFile();
  // The folder may not exist yet on a first run, and the write needs it.
  if (!MakeFolder(fs::path(file).parent_path().string(), "ClearBatchPublishInfo")) return;
  std::string why;
  if (!rt::WriteFileAtomically(file, "", &why)) rt::Debug::LogError("ClearBatchPublishInfo: " + why);
}

void MapEditorUtils::ExportBatchPublishInfo(const std::string& localMapId, const std::string& publishMapId) {
  if (localMapId.empty() || publishMapId.empty()) return;
  const std::string file = BatchPublishInfoFile();
  if (!MakeFolder(fs::path(file).parent_path().string(), "ExportBatchPublishInfo")) return;
  // Append mode keeps the lines of earlier publishes until ClearBatchPublishInfo empties the file;
  // binary mode keeps the line end a single byte.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << localMapId << kPublishLine << publishMapId << '\n';
  // A failed open or write leaves the stream in a failed state, so this one check covers opening,
  // writing and flushing.
  if (!out.flush()) rt::Debug::LogError("ExportBatchPublishInfo: cannot write " + file);
}

// Returns the path of the copy, or an empty string when nothing was copied. Id "42" with
// showWeapon reads MapCapture/42_284_160_weapon.jpg and writes dir/42.jpg. The target name does
// not carry the variant, so saving both variants to one folder keeps the later one.
std::string MapEditorUtils::SaveMapToDir(const std::string& mapId, const std::string& dir, bool showWeapon) {
  if (mapId.empty() || dir.empty()) return {};
  // The id names the copy inside `dir`: a plain name only.
  if (!StoragePath::IsSafeName(mapId)) {
    rt::Debug::LogError("SaveMapToDir: refused map id '" + mapId + "'");
    return {};
  }
  // The path is checked first, so a refused folder is not created.
  if (!IsBatchPathAllowed(dir, "SaveMapToDir") || !MakeFolder(dir, "SaveMapToDir")) return {};
  const std::string picture = LocalStorageMgr::GetCacheRootDirectory() + "/MapCapture/" + mapId + "_284_160" +
                              (showWeapon ? "_weapon" : "") + ".jpg";
  std::error_code ec;
  // A map without a captured picture is an ordinary case and gives an empty result without a log
  // entry.
  if (!fs::is_regular_file(picture, ec)) return {};
  const std::string target = dir + "/" + mapId + ".jpg";
  return CopyOver(picture, target, "SaveMapToDir") ? target : std::string();
}

void MapEditorUtils::SaveMapJsonToDir(const std::string& mapId, const std::string& dir) {
  if (mapId.empty() || dir.empty()) return;
  // The id becomes part of both the source and the target path, so it has to be a plain name
  // before either is built.
  if (!StoragePath::IsSafeName(mapId)) {
    rt::Debug::LogError("SaveMapJsonToDir: refused map id '" + mapId + "'");
    return;
  }
  if (!IsBatchPathAllowed(dir, "SaveMapJsonToDir") || !MakeFolder(dir, "SaveMapJsonToDir")) return;
  const std::string source = LocalStorageMgr::GetCacheRootDirectory() + "/Map/" + mapId + ".json";
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return;
  CopyOver(source, dir + "/" + mapId + ".json", "SaveMapJsonToDir");
}

void MapEditorUtils::DeleteDir(const std::string& dir) {
  if (!IsBatchPathAllowed(dir, "DeleteDir")) return;
  std::error_code ec;
  // symlink_status looks at the entry itself, so a link to a folder does not count as a folder and
  // is left alone. A missing path also ends here, without a log entry.
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  fs::remove_all(dir, ec);
  if (ec) LogFailure("DeleteDir", dir, ec);
}

// An empty result can mean a refused path, a missing file, a failed read or an empty file; the log
// tells some of these apart, but a missing file is not logged.
std::string MapEditorUtils::ReadStringFromFile(const std::string& fileName) {
  if (fileName.empty() || !IsBatchPathAllowed(fileName, "ReadStringFromFile")) return {};
  std::vector<uint8_t> bytes;
  std::string why;
  bool missing = false;
  if (!rt::ReadWholeFile(fileName, kMaxReadBytes, bytes, &why, &missing)) {
    if (!missing) rt::Debug::LogError("ReadStringFromFile: " + fileName + ": " + why);
    return {};
  }
  return std::string(bytes.begin(), bytes.end());
}

bool MapEditorUtils::CreateMapCommentsTargetFile(const std::string&, const std::vector<std::string>&) { return false; }
bool MapEditorUtils::ExportOneMapComment(const std::string&, int, const std::vector<std::string>&) { return false; }
void MapEditorUtils::ExportWeaponInfo(const std::string&, const std::string&, int, int) {}
void MapEditorUtils::ExportLuaMapConfig(const std::string&, const std::string&) {}

// Stacks the pictures with the first at the bottom, using the width of the last. For 100 x 50
// followed by 80 x 30 the result is 80 x 80: the first fills rows 0 to 49, cut to 80 columns, and
// the second rows 50 to 79. Narrower pictures leave transparent pixels on their right.
rt::Texture2D* MapEditorUtils::MergeImage(const std::vector<rt::Texture2D*>& textures) {
  if (textures.empty()) return nullptr;
  // Summed in 64 bits so that many tall pictures cannot overflow before the size check; after it
  // the height fits an int.
  int64_t height = 0;
  for (const rt::Texture2D* t : textures) {
    if (!t) {
      rt::Debug::LogError("MergeImage: a texture is missing");
      return nullptr;
    }
    height += t->height();
  }
  const int width = textures.back()->width();
  if (width <= 0 || height <= 0 || width > rt::Texture2D::kMaxImageSide || height > rt::Texture2D::kMaxImageSide) {
    rt::Debug::LogError("MergeImage: a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                        " cannot be made");
    return nullptr;
  }
  // Rows run from the bottom, as the textures keep them.
  std::vector<rt::Color32> out(size_t(width) * size_t(height), rt::Color32(0, 0, 0, 0));
  // Runs on across the pictures, so each one starts where the one before ended.
  size_t row = 0;
  for (const rt::Texture2D* t : textures) {
    const std::vector<rt::Color32> px = t->GetPixels32();
    const int w = t->width(), h = t->height();
    const int copy = std::min(w, width);
    // Fewer pixels than the stated size would make the copy read past the end. The merged texture
    // does not exist yet, so nothing has to be released.
    if (px.size() < size_t(w) * size_t(h)) return nullptr;
    for (int y = 0; y < h; ++y, ++row)
      std::copy_n(px.begin() + ptrdiff_t(y) * w, copy, out.begin() + ptrdiff_t(row) * width);
  }
  auto* merged = rt::Object::New<rt::Texture2D>(width, int(height));
  merged->SetPixels32(out);
  merged->Apply();
  return merged;
}
