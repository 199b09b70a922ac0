#pragma once
// Whole-file writes that readers never see half done.
#include <string>
#include <string_view>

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
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* whyFailed = nullptr);

}  // namespace rt
