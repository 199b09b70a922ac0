#pragma once
// Whole-file writes that readers never see half done.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Replaces `path` with `bytes`: a temporary file with a unique name in the same folder is written,
// flushed to disk and renamed over the target, then the folder itself is synced so the rename
// survives a power cut. Missing parent folders are created. Several processes may save one path at
// once; the file then holds exactly one writer's bytes. An existing file keeps its permission bits,
// a new one gets 0644.
// On failure the old file stays whole, the temporary is removed, and `whyFailed` (if given) says
// which step failed and the system's reason, e.g. "cannot create a temporary file in /x: Permission denied".
// The one exception to "old file stays whole": when only the final folder sync fails, the new bytes
// are in place but may not survive a crash; that is reported as a failure too ("written, but ...").
// A writer holds a lock on its temporary until the rename. At the first save of a path in a process,
// temporaries of that path that no writer holds (left by a killed process) are removed: regular
// files named exactly ".<name>.XXXXXX" in the target's folder, nothing else.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* whyFailed = nullptr);

// Reads a whole regular file of at most `maxBytes` into `out`. On failure `out` is empty and
// `whyFailed` says why in words a user can act on: the system's reason ("No such file or
// directory", "Permission denied"), "a folder, not a file", "a named pipe, not a file" (never
// waited on), or the size against the limit.
// `missing` (if given) tells a file that does not exist apart from other failures.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out,
                   std::string* whyFailed = nullptr, bool* missing = nullptr);

}  // namespace rt
