/*
 * Keeps a home directory in a memory file system and makes the record of a caller to go with it.
 * The constructor fills the home with two directories, a configuration and two screens. The other
 * methods turn a bare name into a path under kHome, and FilesIn hands the door's file layer the
 * same file system the tests fill and read.
 */
#include "support/call/door_home.hpp"

namespace hgp::testing {

DoorHome::DoorHome() {
  host_.AddDirectory(std::string(kHome));
  host_.AddDirectory(PathOf("ADDS"));
  host_.AddDirectory(PathOf("MESSAGES"));
  Add("HGP-CONF.CFG",
      "/SRV/BBS/HGPORT\r\nJOHN SMITH\r\n\r\nLine 1: Path To Haggleport Version 1.41\r\n"
      "Line 2: SysOp's Full Name For Password Override\r\nLine 3: [Blank]\r\n");
  Add("HGP-MENU.ANS", kMenuPicture);
  Add("HGP-HELP.ANS", kHelpPicture);
}

// The name is joined as given: "DOOR.SYS" becomes "/srv/bbs/hgport/DOOR.SYS".
std::string DoorHome::PathOf(std::string_view name) const {
  return std::string(kHome) + "/" + std::string(name);
}

void DoorHome::Add(std::string_view name, std::string_view bytes) {
  host_.AddFile(PathOf(name), std::string(bytes));
}

void DoorHome::Remove(std::string_view name) {
  host_.Remove(PathOf(name));
}

bool DoorHome::Has(std::string_view name) const {
  return host_.Exists(PathOf(name));
}

std::string DoorHome::Contents(std::string_view name) const {
  return host_.Contents(PathOf(name));
}

platform::Files DoorHome::FilesIn(std::string_view start_directory) {
  return platform::Files(host_, platform::DriveMap{}, std::string(start_directory));
}

// CallerNumber is not set here; ScreenRig fills in its own.
call::CallerRecord CallerNamed(std::string_view name) {
  call::CallerRecord caller;
  caller.DropFilePath = "DOOR.SYS";
  caller.DropFileKind = call::DropFileFormat::kDoorSys;
  caller.CallerName = std::string(name);
  caller.Alias = std::string(name);
  caller.PortText = "1";
  caller.BaudText = "38400 Baud";
  caller.MinutesLeft = "60";
  caller.SecurityLevel = "100";
  caller.Location = "";
  return caller;
}

}  // namespace hgp::testing
