/*
 * Turns the JSON text of a file list into checked entries and adds up their sizes. Reading is all
 * or nothing: entries gather in a local list that replaces the caller's only after the last one
 * has passed, so a failed call leaves the caller's list as it was.
 */
#include "app/patcher/file_version_list.h"

#include <fmt/format.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"

namespace Patches {
bool FileVersionList::FromJson(std::string_view text, FileVersionList& out, std::string& error) {
  rt::Json j;
  std::string why;
  if (!rt::ParseJson(text, j, why) || !j.is_object()) {
    error = why.empty() ? "the file list is not a JSON object" : "the file list is not JSON: " + why;
    return false;
  }
  FileVersionList list;
  const auto files = j.find("files");
  if (files != j.end()) {
    if (!files->is_array()) {
      error = "the file list's 'files' is not an array";
      return false;
    }
    for (size_t i = 0; i < files->size(); ++i) {
      const rt::Json& row = (*files)[i];
      auto entry = std::make_shared<FileVersion>();
      // Returns false itself, so that a check can report and leave in one statement; the index in
      // the text counts from 0.
      const auto bad = [&](const std::string& what) {
        error = fmt::format("file list entry {} ({}): {}", i, row.dump().substr(0, 200), what);
        return false;
      };
      if (!row.is_object()) return bad("not an object");
      for (auto [key, field] : {std::pair{"file", &entry->file}, std::pair{"md5", &entry->md5}}) {
        const auto it = row.find(key);
        if (it == row.end() || it->is_null()) continue;
        if (!it->is_string()) return bad(std::string(key) + " is not a text");
        *field = it->get<std::string>();
      }
      // A null size is refused here, while a null file or md5 above counts as missing.
      if (const auto it = row.find("size"); it != row.end()) {
        if (!it->is_number_integer()) return bad("size is not a whole number");
        // Compared in the type the parser chose, before narrowing: 2147483647 passes, 2147483648
        // does not.
        if (it->is_number_unsigned()
                ? it->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                : (it->get<int64_t>() < 0 || it->get<int64_t>() > std::numeric_limits<int32_t>::max()))
          return bad("size is negative or too large");
        entry->size = int32_t(it->get<int64_t>());
      }
      if (!SafeRelativePath(entry->file)) return bad("the path is not a plain relative path");
      if (!rt::net::IsMd5Hex(entry->md5)) return bad("md5 is not 32 lower-case hex digits");
      list.files.push_back(std::move(entry));
    }
  }
  out = std::move(list);
  return true;
}

int64_t FileVersionList::TotalSize() const {
  // 64 bits, because two entries near the 32-bit limit would already overflow an int32_t.
  int64_t total = 0;
  for (const auto& f : files) total += f->size;
  return total;
}

}  // namespace Patches
