#pragma once
// Crash-safe apply of a patch: verified files wait in a staging folder below "PatchStorage"; once
// all are there a journal (the files and the version) is written whole, each staged file is
// renamed over its place in the patch folder, the version is saved and the journal deleted. A
// kill at any moment leaves the old or the new content: a journal left behind is finished before
// any bundle opens, staging without a journal is thrown away.
#include <string>
#include <vector>

namespace Patches {

class PatchStaging {
 public:
  // Folders and files below the persistent data folder.
  static std::string StagingDir();
  static std::string JournalFile();
  // Where a file of the list waits.
  static std::string StagedPath(const std::string& file);

  // Moves a verified download into staging (replacing an earlier copy). False with `why` set.
  static bool Stage(const std::string& from, const std::string& file, std::string& why);
  // Writes the journal of `files` and `version`, moves each staged file into the patch folder,
  // saves `version` as the client's and deletes the journal and staging. False with `why` set
  // when the journal could not be written (nothing moved then) or a move failed (the journal
  // stays, so the next start finishes the apply).
  static bool Apply(const std::vector<std::string>& files, const std::string& version, std::string& why);
  // At start-up: finishes a left journal, else deletes staging. Returns true when a journal was
  // finished.
  static bool Recover();
  // Deletes staging and a journal without applying anything.
  static void Discard();

 private:
  static bool Finish(const std::vector<std::string>& files, const std::string& version, std::string& why);
};

}  // namespace Patches
