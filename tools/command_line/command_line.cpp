/*
 * Puts shared conventions on top of CLI11. Prepare sets an app's help layout, flags and error
 * wording; options are added after it, and Parse then turns CLI11's exceptions into an optional
 * exit code. The validators run during that parse: an empty string accepts the value, and any
 * other text is the complaint that Parse prints through the failure message set in Prepare.
 */
#include "tools/command_line/command_line.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace cmdline {
namespace {

namespace fs = std::filesystem;

// Shows an option's value and, after its description, its default: "--frames N   frames to run
// (default: 9000)". CLI11's own layout glues validator texts and defaults onto the value name.
class Layout : public CLI::Formatter {
 public:
  // A type size of 0 marks a flag, which takes no value, so nothing follows its name.
  std::string make_option_opts(const CLI::Option* opt) const override {
    if (opt->get_type_size() == 0) return "";
    std::string out;
    if (!opt->get_type_name().empty()) out += " " + opt->get_type_name();
    // A list given in one value ("a,b") needs no "..." after its value name.
    if (opt->get_expected_max() == CLI::detail::expected_max_vector_size && opt->get_delimiter() == '\0') out += " ...";
    if (opt->get_required()) out += " (required)";
    return out;
  }
  std::string make_option_desc(const CLI::Option* opt) const override {
    std::string desc = opt->get_description();
    // Flags are left out, as they have no value to show. The space before "(default: " is added
    // only when there is a description to part it from.
    if (opt->get_type_size() != 0 && !opt->get_default_str().empty())
      desc += (desc.empty() ? "" : " ") + std::string("(default: ") + opt->get_default_str() + ")";
    return desc;
  }
};

// A bare name such as "out.png" has an empty parent path; "." gives the caller a folder it can
// look up and name in its message.
std::string Folder(const fs::path& file) {
  const fs::path parent = file.parent_path();
  return parent.empty() ? "." : parent.string();
}

}  // namespace

const char* Version() { return RT_VERSION; }

void Prepare(CLI::App& app) {
  app.formatter(std::make_shared<Layout>());
  app.set_version_flag("--version", std::string(Version()), "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  // CLI11 calls this when Parse hands a failed parse to app.exit. The app's name starts both
  // lines, so the app needs one for the text to read well.
  app.failure_message([](const CLI::App* a, const CLI::Error& e) {
    return a->get_name() + ": " + e.what() + "\n" + a->get_name() + ": see " + a->get_name() + " --help\n";
  });
  // Every option shows the value it starts with.
  app.option_defaults()->always_capture_default();
}

std::optional<int> Parse(CLI::App& app, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // CLI11 takes a vector's arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Success derives from ParseError in CLI11, so it has to be caught first; the other way round,
  // --help would end as a bad command line.
  try {
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    app.exit(e, out, err);
    return kDone;
  } catch (const CLI::ParseError& e) {
    app.exit(e, out, err);
    return kBadUsage;
  }
  return std::nullopt;
}

std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // The program name is skipped only if there is one: with argc 0 the range is empty instead of
  // starting past its end.
  return Parse(app, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), out, err);
}

CLI::Validator WholeNumber(int64_t min, int64_t max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        int64_t value = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        // from_chars stops at the first character it can't use: "12abc" leaves ptr at 'a' and is
        // refused here. It skips no leading spaces and takes no '+', so those fail too.
        if (text.empty() || ec == std::errc::invalid_argument || ptr != end)
          return "'" + text + "' is not a whole number";
        // On overflow from_chars leaves value at 0, which may well lie within the limits, so the
        // error code is tested as well as the range.
        if (ec == std::errc::result_out_of_range || value < min || value > max)
          return text + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
        return {};
      },
      "");
}

CLI::Validator ExistingFolder() {
  return CLI::Validator(
      [](std::string& path) -> std::string {
        // The error_code form reports a failed lookup through the status instead of throwing out
        // of the parse.
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (path.empty()) return "needs a folder";
        if (!fs::exists(st)) return "the folder " + path + " does not exist";
        if (!fs::is_directory(st)) return path + " is not a folder";
        return {};
      },
      "");
}

CLI::Validator NewFileIn(const std::string& extension) {
  return CLI::Validator(
      [extension](std::string& path) -> std::string {
        const fs::path p(path);
        // The comparison is exact, case included: with ".png", "a.PNG" is refused. So is a bare
        // ".png", which std::filesystem takes as a stem without an extension.
        if (p.extension().string() != extension || p.stem().empty())
          return "'" + path + "' is not a " + extension + " file name";
        std::error_code ec;
        // An existing file passes, while a folder of that name is refused before its parent is
        // looked at.
        if (fs::is_directory(p, ec)) return path + " is a folder";
        const std::string folder = Folder(p);
        const fs::file_status st = fs::status(folder, ec);
        if (!fs::exists(st)) return "the folder " + folder + " does not exist";
        if (!fs::is_directory(st)) return folder + " is not a folder";
        return {};
      },
      "");
}

CLI::Option* AddFolderArgument(CLI::App& app, const std::string& name, std::string& into,
                               const std::string& description) {
  // CLI11 keeps a reference to `into` and writes it during the parse, so the string must live
  // until then.
  return app.add_option(name, into, description)->required()->type_name("DIR")->check(ExistingFolder());
}

}  // namespace cmdline
