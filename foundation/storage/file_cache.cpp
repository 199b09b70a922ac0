/*
 * Reads text files into line lists, hands the lines out one at a time and caches the files by
 * name. A Files object carries its own read position, so holders of the same cached entry share
 * it, and GetFiles rewinds it for them all. The two selector components are only registered here.
 */
#include "foundation/storage/file_cache.h"

#include <fstream>
#include <iterator>

#include <utf8.h>

#include "foundation/diagnostics/data.h"
#include "foundation/storage/storage_path.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/widgets.h"

std::shared_ptr<Files> Files::Create(const std::string& file) {
  const std::string root = DATA::dataPath() + "/Resources";
  // A refused name is logged as "open file error: refused name ...".
  std::optional<std::string> path = StoragePath::JoinRelative(root, file, "open file error");
  if (!path) return nullptr;
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    rt::Debug::LogError("open file error can not open " + *path);
    return nullptr;
  }
  auto f = std::make_shared<Files>();
  f->file = *path;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Must come before the move below empties the line. Line ends are not kept: "a\r\nb" gives the
    // lines a and b but the joined text ab.
    f->str += line;
    f->lines.push_back(std::move(line));
  }
  return f;
}

std::optional<std::string> Files::GetNextLine() {
  if (current_index < 0 || current_index >= int(lines.size())) return std::nullopt;
  // The index stops at lines.size(), so further calls return nothing until ResetLines.
  return lines[size_t(current_index++)];
}

std::shared_ptr<Files> FileCache::AddFiles(const std::string& name, std::shared_ptr<Files> f) {
  auto [it, added] = hash.insert_or_assign(name, f);
  (void)it;
  // The new entry is stored either way; null only reports that the name was already there.
  return added ? f : nullptr;
}

std::shared_ptr<Files> FileCache::GetFiles(const std::string& name, bool auto_add) {
  if (auto it = hash.find(name); it != hash.end()) {
    // AddFiles can store a null entry; it counts as a hit and is returned as null without reading
    // the file.
    if (it->second) it->second->ResetLines();
    return it->second;
  }
  if (!auto_add) return nullptr;
  std::shared_ptr<Files> f = Files::Create(name);
  if (f) hash[name] = f;
  return f;
}

void FileCache::PrintCacheStatus() {
  const auto& cache = ins();
  rt::Debug::Log("FileCache: " + std::to_string(cache->hash.size()) + " in Cache");
  for (const auto& [name, f] : cache->hash) {
    // Two bytes per UTF-16 unit of the text.
    size_t units = 0;
    if (f) {
      std::string valid;
      // utf8to16 throws on malformed bytes, so they are replaced first. A character above U+FFFF
      // takes two units and so counts as 4 bytes.
      utf8::replace_invalid(f->str.begin(), f->str.end(), std::back_inserter(valid));
      std::u16string u16;
      utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(u16));
      units = u16.size();
    }
    rt::Debug::Log("FileCache: " + name + " Size=" + std::to_string(2 * units));
  }
}

RT_TYPE(FileSelector, rt::ScriptBehaviour) {
  t.Field("targetInputField", &FileSelector::targetInputField);
  t.Field("intro", &FileSelector::intro);
  t.Field("extension", &FileSelector::extension);
  t.Method("SelectFile", &FileSelector::SelectFile);
}
RT_TYPE(FolderSelector, rt::ScriptBehaviour) {
  t.Field("targetInputField", &FolderSelector::targetInputField);
  t.Method("SelectFolder", &FolderSelector::SelectFolder);
}
