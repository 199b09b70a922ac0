// The server's file list: a list that reads gives only plain relative paths below the patch
// folder, 32 lower-case hex digests and sizes that are not negative; anything else is refused
// with a reason and leaves the output as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/patcher/file_version_list.h"
#include "fuzz/fuzz_setup.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Patches::FileVersionList list;
  list.files.push_back(std::make_shared<Patches::FileVersion>());
  std::string error;
  if (!Patches::FileVersionList::FromJson(text, list, error)) {
    Check(!error.empty());
    Check(list.files.size() == 1);
    return 0;
  }
  int64_t total = 0;
  for (const auto& f : list.files) {
    Check(f && !f->file.empty() && f->file.front() != '/' && f->file.back() != '/');
    Check(f->file.find('\\') == std::string::npos && f->file.find("//") == std::string::npos);
    Check(f->file != ".." && f->file.rfind("../", 0) != 0 && f->file.find("/../") == std::string::npos &&
          (f->file.size() < 3 || f->file.compare(f->file.size() - 3, 3, "/..") != 0));
    Check(f->md5.size() == 32);
    for (char c : f->md5) Check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    Check(f->size >= 0);
    total += f->size;
  }
  Check(total == list.TotalSize());
  return 0;
}
