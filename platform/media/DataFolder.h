// The application's persistent data folder: where the preference store and cached
// downloads live. File names that arrive from outside (feeds, saved keys) only ever
// reach the disk through resolve(), which refuses anything but a plain file name.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talon {

class DataFolder {
  public:
    // An explicit root (from --data-dir or the "dataDir" setting).
    explicit DataFolder(std::filesystem::path root);

    // The explicit directory when one is given, otherwise the XDG location:
    // $XDG_DATA_HOME/talon, or ~/.local/share/talon.
    static DataFolder fromEnvironment(std::string_view explicitDir = {});
    static std::filesystem::path defaultRoot();

    const std::filesystem::path& root() const { return root_; }

    // Creates the root (and its parents) if it does not exist yet; logs on failure.
    bool ensureRoot() const;

    // The full path of a plain file name, or nullopt (with one log line) for a name
    // that is empty, absolute, holds a path separator, "..", NUL or control characters,
    // or, in a folder that holds the preference store, one of its own files
    // ("prefs.db...", the lock file).
    std::optional<std::filesystem::path> resolve(std::string_view name) const;

    // Whole-file access by plain name. writeFile goes through a temporary file and a
    // rename, so a crash leaves either the old or the new contents, never a mix.
    std::optional<std::string> readFile(std::string_view name) const;
    bool writeFile(std::string_view name, std::string_view bytes) const;
    bool exists(std::string_view name) const;

    // The folder of this run, set by whoever owns it (the app); may be null.
    static DataFolder* current();
    static void setCurrent(DataFolder* folder);

  private:
    bool reservedHere(std::string_view name) const;
    std::filesystem::path root_;
};

} // namespace talon
