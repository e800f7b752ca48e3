// Making a home: directories on the way, MESSAGES and ADDS, the shipped files, and the
// configuration, each only when it is not there yet.
#include "startup/make_home.hpp"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

#include "platform/files/linux_file_system.hpp"
#include "platform/text/text.hpp"
#include "startup/door_config.hpp"

namespace hgp::startup {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The home as the set-up would have been answered: a full path. A relative one is taken
// from the current directory, as the sysop typing it meant.
std::string FullPath(std::string_view typed, const std::string& current_directory) {
  // The trimmed text decides what kind of path this is and is what a relative one is joined from;
  // a full path goes back as typed, blanks included. With /home/bbs as the current directory,
  // "doors/../hgp" becomes /home/bbs/hgp, worked out on the text alone without asking the disk.
  const std::string_view trimmed = platform::TrimBlanks(typed);
  if (trimmed.empty() || IsSeparator(trimmed[0]) || platform::StartsWithDrive(trimmed))
    return std::string(typed);
  return (std::filesystem::path(current_directory) / std::string(trimmed))
      .lexically_normal()
      .string();
}

// Each directory on the way to `home`, outermost first, not `home` itself and not the
// root or drive it starts from.
std::vector<std::string> Ancestors(const std::string& home) {
  // Skips the drive and the leading separators, so that neither "C:" nor the root is listed. As
  // home[start] is then no separator, the look back at home[at - 1] below is never made at index
  // 0.
  size_t start = platform::StartsWithDrive(home) ? 2 : 0;
  while (start < home.size() && IsSeparator(home[start])) ++start;
  std::vector<std::string> ancestors;
  for (size_t at = start; at < home.size(); ++at) {
    // Only the first separator of a run ends a name. "C:\BBS\\DOORS\HGP" gives "C:\BBS" and then
    // "C:\BBS\\DOORS"; the second backslash of the pair adds nothing.
    if (IsSeparator(home[at]) && !IsSeparator(home[at - 1]))
      ancestors.push_back(home.substr(0, at));
  }
  return ancestors;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and a name with
    // accented letters would be refused as holding control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') return true;
  }
  return false;
}

// Carries out single steps and files each outcome in the shared result as made, left or an error.
// A step answers false only through Fail, so a caller that sees false can return the result as it
// stands. It holds references, so the files and the result must outlive it.
class HomeMaker {
 public:
  HomeMaker(platform::Files& files, MakeHomeResult& result) : files_(files), result_(result) {}

  // Makes the directory unless it is there; `report` says whether an existing one is
  // worth a line. False, with the error set, when it cannot be had.
  bool Directory(const std::string& path, bool report) {
    const platform::EntryInfo info = files_.Stat(path);
    const std::string host = files_.HostPath(path);
    if (info.kind == platform::EntryKind::kDirectory) {
      if (report) result_.left.push_back({host, "already there"});
      return true;
    }
    if (info.kind != platform::EntryKind::kNone) {
      return Fail(host + " is in the way: it is a file, not a directory");
    }
    try {
      files_.MakeDirectory(path);
    } catch (const platform::DoorError& failure) {
      return Fail(std::string("cannot make the directory ") + failure.what());
    }
    // The host path is asked for again now that the directory exists, so the report does not rest
    // on the answer from before it was made.
    result_.made.push_back({files_.HostPath(path), ""});
    return true;
  }

  // Writes the file unless a non-empty one is there; `write` fills a new one.
  bool File(const std::string& path, const std::function<void(platform::FileWriter&)>& write,
            std::string_view note, const std::function<std::string()>& describe_existing) {
    const platform::EntryInfo info = files_.Stat(path);
    const std::string host = files_.HostPath(path);
    if (info.kind == platform::EntryKind::kFile && info.size > 0) {
      result_.left.push_back({host, describe_existing()});
      return true;
    }
    // Unlike a file in a directory's place, this does not stop the run: the entry is noted as left
    // and the next step goes on.
    if (info.kind != platform::EntryKind::kNone && info.kind != platform::EntryKind::kFile) {
      result_.left.push_back({host, "something other than a file is there"});
      return true;
    }
    std::string made_note(note);
    try {
      if (info.kind == platform::EntryKind::kFile) {
        // The empty file has to go first, since CreateNew below only makes a file whose name is
        // free.
        files_.Delete(path);  // empty: to the door it is no file at all
        made_note = made_note.empty() ? "in place of an empty file"
                                      : made_note + "; in place of an empty file";
      }
      // No writer means the name was taken after the Stat above. The other party's file stays, and
      // this counts as left alone, not as a failure.
      std::optional<platform::FileWriter> writer = files_.CreateNew(path);
      if (!writer) {
        result_.left.push_back({host, "made by someone else meanwhile"});
        return true;
      }
      write(*writer);
      // Closed inside the try, so that a DoorError raised on closing is reported as a failed write
      // and the file is not listed as made.
      writer->Close();
    } catch (const platform::DoorError& failure) {
      return Fail(std::string("cannot write ") + failure.what());
    }
    result_.made.push_back({files_.HostPath(path), made_note});
    return true;
  }

  bool Fail(std::string error) {
    result_.error = std::move(error);
    return false;
  }

 private:
  platform::Files& files_;
  MakeHomeResult& result_;
};

// An existing HGP-CONF.CFG must name the home it lies in, as a call reads it: a call
// finds its files under line 1 (through the drive letters), so one naming another
// directory sends every call there, or to Error Code 76 when it does not exist. What is
// wrong and how to mend it; nothing when the file names this home, or there is none yet.
std::optional<std::string> ConfigNamingAnotherHome(platform::Files& files, const std::string& home,
                                                   const std::string& home_host,
                                                   const std::string& door_path) {
  const std::string config_path = home + "\\" + std::string(kConfigFile);
  const platform::EntryInfo config = files.Stat(config_path);
  if (config.kind != platform::EntryKind::kFile || config.size == 0) return {};
  std::string named;
  try {
    platform::LineReader lines =
        files.OpenForReading(config_path, platform::LineBreaks::kCrLfOrLf, kConfigReadLimit);
    named = lines.AtEnd() ? "" : lines.ReadLine();
  } catch (const platform::DoorError& failure) {
    return std::string("cannot read the configuration: ") + failure.what();
  }
  // The call's own path to its configuration, from line 1, is this same file or the
  // line names another home. A call runs in its home, so a line 1 with no root (no
  // leading separator, no drive) is taken from there.
  const bool rooted = named.empty() || IsSeparator(named[0]) || platform::StartsWithDrive(named);
  const std::string from = rooted ? named : home + "\\" + named;
  const platform::FoundEntry found = files.Find(from + "\\" + std::string(kConfigFile));
  if (found.entry.kind == platform::EntryKind::kFile && found.entry.device == config.device &&
      found.entry.inode == config.inode) {
    return {};
  }
  const std::string other = platform::HostDirectoryOf(found.host);
  const std::string outcome =
      found.directory_exists
          ? "every call started there would use " + other + " instead"
          : "every call started there would end on Error Code 76 (" + other + " does not exist)";
  return files.HostPath(config_path) + " names the home \"" + named + "\", not " + home_host +
         ": " + outcome + ". Correct its first line to " + door_path +
         " (or remove the file and run --make-home again); nothing was changed";
}

// What an existing HGP-CONF.CFG says, for the line that leaves it alone.
std::string DescribeConfig(platform::Files& files, const std::string& path) {
  try {
    platform::LineReader config =
        files.OpenForReading(path, platform::LineBreaks::kCrLfOrLf, kConfigReadLimit);
    // A file of fewer than two lines gives empty answers here instead of a read past its end.
    const std::string home = config.AtEnd() ? "" : config.ReadLine();
    const std::string sysop = config.AtEnd() ? "" : config.ReadLine();
    return "already there: home " + home + ", sysop " + sysop;
  } catch (const platform::DoorError&) {
    // A configuration that cannot be read is still there and still left alone; only the note gets
    // shorter.
    return "already there";
  }
}

}  // namespace

MakeHomeResult MakeHome(platform::Files& files, const MakeHomeRequest& request,
                        const std::vector<ShippedFile>& shipped) {
  MakeHomeResult result;
  HomeMaker maker(files, result);
  const std::string sysop(platform::TrimBlanks(request.sysop));
  if (sysop.empty()) {
    maker.Fail(
        "--make-home needs --sysop=NAME (or HGP_SYSOP): your name as the board's drop "
        "file gives it");
    return result;
  }
  if (HasControlCharacter(request.directory) || HasControlCharacter(sysop)) {
    maker.Fail("the directory and the sysop's name may not hold control characters");
    return result;
  }
  const std::string home = HomeAnswer(FullPath(request.directory, files.CurrentDirectory()));
  if (home.empty()) {
    maker.Fail("--make-home=" + request.directory + " cannot be the door's home: give a directory");
    return result;
  }
  result.door_path = platform::UpperCase(home);
  result.home = files.HostPath(home);
  if (std::optional<std::string> problem =
          ConfigNamingAnotherHome(files, home, result.home, result.door_path)) {
    maker.Fail(std::move(*problem));
    return result;
  }

  for (const std::string& ancestor : Ancestors(home)) {
    if (!maker.Directory(ancestor, false)) return result;
  }
  for (const std::string& directory : HomeDirectories(home)) {
    if (!maker.Directory(directory, true)) return result;
  }
  result.home = files.HostPath(home);

  const auto already_there = [] { return std::string("already there"); };
  for (const ShippedFile& file : shipped) {
    const auto copy = [&file](platform::FileWriter& writer) { writer.Write(file.bytes); };
    if (!maker.File(home + "\\" + file.name, copy, "", already_there)) return result;
  }

  const std::string config_path = home + "\\" + std::string(kConfigFile);
  maker.File(
      config_path, [&](platform::FileWriter& writer) { WriteDoorConfig(writer, home, sysop); },
      "home " + result.door_path + ", sysop " + platform::UpperCase(sysop),
      [&] { return DescribeConfig(files, config_path); });
  return result;
}

int MakeHomeCommand(const CommandLine& options, const std::string& current_directory,
                    std::ostream& out, std::ostream& err) {
  platform::LinuxFileSystem host;
  const std::variant<ShippedFiles, ShippedFilesError> read =
      ReadShippedFiles(host, DataDirectoryCandidates(RunningProgramPath()));
  if (const auto* error = std::get_if<ShippedFilesError>(&read)) {
    err << "haggleport: " << error->message << '\n';
    return 1;
  }
  const ShippedFiles& shipped = std::get<ShippedFiles>(read);
  platform::Files files(host, options.drives, current_directory);
  const MakeHomeResult result = MakeHome(
      files, MakeHomeRequest{*options.make_home, options.sysop.value_or("")}, shipped.files);

  for (const MakeHomeStep& step : result.made) {
    out << "made " << step.path << (step.note.empty() ? "" : " (" + step.note + ")") << '\n';
  }
  for (const MakeHomeStep& step : result.left) {
    out << "left " << step.path << " (" << step.note << ")\n";
  }
  if (!result.error.empty()) {
    out << std::flush;
    err << "haggleport: " << result.error << '\n';
    return 1;
  }
  if (result.made.empty()) {
    out << "Nothing changed: " << result.home << " is a home for the door already.\n";
  } else {
    out << "The home " << result.home << " is ready, with the screens from " << shipped.directory
        << ".\nStart the door there, or give it --home=" << result.home << ".\n";
    if (geteuid() == 0) {
      out << "It belongs to root: give it to the user the board runs doors as, for example\n"
             "chown -R bbs: "
          << result.home << "\n";
    }
  }
  return 0;
}

}  // namespace hgp::startup
