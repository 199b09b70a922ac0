#pragma once
// The programs' shared command-line conventions, over CLI11: `--help` lists every option with its
// value and default, `--version` prints the build's version, `--opt=value` and `--opt value` both
// work, and a program exits 0 when done, 1 when it failed and 2 on a bad command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace cmdline {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadUsage = 2;

// The build's version (the package's version file).
const char* Version();

// Gives `app` the --version flag, the help layout and the wording of a bad command line
// ("<program>: <what is wrong>", then where to read the usage). Call before adding options.
void Prepare(CLI::App& app);

// Parses the arguments after the program name. Returns nothing when the program should go on, or
// the code to exit with: kDone after printing the help or the version (on `out`), kBadUsage after
// saying what is wrong (on `err`).
std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out = std::cout,
                         std::ostream& err = std::cerr);
std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out = std::cout,
                         std::ostream& err = std::cerr);

// A whole decimal number in [min, max], every character of it ("12abc" and "1e3" are refused).
CLI::Validator WholeNumber(int64_t min, int64_t max);
// A folder that exists: the programs never create the folder they are pointed at.
CLI::Validator ExistingFolder();
// A file name ending in `extension` (".png") whose folder exists; the file itself may not.
CLI::Validator NewFileIn(const std::string& extension);

// A required argument `name` naming a folder that exists (shown as DIR), read into `into`.
CLI::Option* AddFolderArgument(CLI::App& app, const std::string& name, std::string& into,
                               const std::string& description);

}  // namespace cmdline
