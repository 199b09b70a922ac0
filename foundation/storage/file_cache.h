#pragma once
// A cache of line-split text files read from the application's data folder (DATA.dataPath +
// "/Resources/" + file), and two editor placeholder components.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/core/singleton.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class Files {
 public:
  // Null after the error "open file error " + reason when the file cannot be opened (or the name
  // leaves the folder).
  static std::shared_ptr<Files> Create(const std::string& file);
  // The next line, advancing; nothing when there are no lines left.
  std::optional<std::string> GetNextLine();
  Files* ResetLines() {
    current_index = 0;
    return this;
  }
  int GetCurrentLineIndex() const { return current_index; }
  int GetLineCount() const { return int(lines.size()); }
  const std::string& GetString() const { return str; }

  std::string file;
  std::string str;  // every line, joined with nothing between
  std::vector<std::string> lines;
  int current_index = 0;
};

class FileCache : public Singleton<FileCache> {
 public:
  // f when the name was new, null when an existing entry was replaced.
  std::shared_ptr<Files> AddFiles(const std::string& name, std::shared_ptr<Files> f);
  // The cached entry with its line position back at 0; with auto_add a missing one is read and
  // cached (nothing is cached when that fails).
  std::shared_ptr<Files> GetFiles(const std::string& name, bool auto_add);
  void Clear() { hash.clear(); }
  size_t Count() const { return hash.size(); }
  // "FileCache: <n> in Cache", then "FileCache: <name> Size=<2 x text length>" per entry.
  static void PrintCacheStatus();

  std::map<std::string, std::shared_ptr<Files>> hash;
};

// Placeholders of an editor tool: nothing happens.
class FileSelector : public rt::ScriptBehaviour {
 public:
  void SelectFile() {}
  rt::Ref<rt::InputField> targetInputField;
  std::string intro = "选择文件";
  std::string extension;
};
class FolderSelector : public rt::ScriptBehaviour {
 public:
  void SelectFolder() {}
  rt::Ref<rt::InputField> targetInputField;
};
