// --list-adverts through the program: each format over the demo home and over hostile
// adverts, and the web page in a real browser (headless Chromium): rendered to a PNG,
// and a page of hostile adverts runs no script and shows their text as it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/platform/shell_command.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/tool_run.hpp"

namespace hgp::tools {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunCommand;
using testing::RunTool;
using testing::TempDirectory;

// Area 1 of the demo home as the text listing gives it, after its first line (the date).
constexpr std::string_view kDemoAreaOne =
    "\r\n"
    "01. Boats, Nets & Marine Gear (3 adverts)\r\n"
    "=========================================\r\n"
    "\r\n"
    "#1\r\n"
    "Date Posted...: 04-28-2024\r\n"
    "Users Alias...: HARBOUR MASTER\r\n"
    "Name Of Item..: 14ft Clinker Dinghy\r\n"
    "Price Of Item.: $450 ONO\r\n"
    "  Larch on oak, rebuilt transom last winter, two pairs of\r\n"
    "  oars and a sprit rig. Trailer not included.\r\n"
    "  Viewing at the slipway most Saturday mornings.\r\n"
    "\r\n"
    "#2\r\n"
    "Date Posted...: 05-03-2024\r\n"
    "Users Alias...: NET MENDER\r\n"
    "Name Of Item..: Gill Net, 50 Fathoms, Monofilament\r\n"
    "Price Of Item.: $60\r\n"
    "  Used one season, no tears. Floats and leads on.\r\n"
    "\r\n"
    "#4\r\n"
    "Date Posted...: 05-09-2024\r\n"
    "Users Alias...: HARBOUR MASTER\r\n"
    "Name Of Item..: Outboard, 4hp Two-Stroke\r\n"
    "Price Of Item.: $180\r\n"
    "  Starts second pull. New plugs and impeller.\r\n"
    "  Comes with a tank and two metres of fuel line.\r\n";

// What callers stored, byte for byte, and what every listing must show of it: control
// bytes as blanks, CP437 letters as themselves, markup as text.
struct Hostile {
  // The bytes as they lie in the home's files, CP437 and control codes included. The text listing
  // is checked against these bytes, the JSON and the page against the UTF-8 form.
  std::string stored;
  std::string shown;  // UTF-8
};
const Hostile kArea = {"<b>Bold & Co</b>", "<b>Bold & Co</b>"};
// Tries to close the element that holds the alias and to open an image whose failed load would run
// script.
const Hostile kAlias = {"</DD><IMG SRC=X ONERROR=ALERT(1)>", "</DD><IMG SRC=X ONERROR=ALERT(1)>"};
// If this ran, it would leave an attribute on the page's body, which the browser test looks for in
// the DOM.
const Hostile kItem = {"<script>document.body.setAttribute('data-pwned','1')</script>",
                       "<script>document.body.setAttribute('data-pwned','1')</script>"};
// Quotes could end an attribute's value, and the closing tag could end the page early.
const Hostile kPrice = {"$5 & \"quotes\" </body>", "$5 & \"quotes\" </body>"};
const std::vector<Hostile> kDescription = {
    {"</pre><script>alert(2)</script>", "</pre><script>alert(2)</script>"},
    {"\x1b[2J\x07\x0c"
     "cleared, rung, fed\x7f",
     " [2J  cleared, rung, fed "},
    {"caf\x82 \x9c"
     "5 \x9b"
     "6n \x9d"
     "0;title\x07",
     "caf\xc3\xa9 \xc2\xa3"
     "5 \xc2\xa2"
     "6n \xc2\xa5"
     "0;title "},
    {"a \\ backslash, &amp; ]]> <!-- -->", "a \\ backslash, &amp; ]]> <!-- -->"},
};

// The demo home in `home` with its adverts replaced by one hostile advert.
void MakeHostileHome(const TempDirectory& home) {
  // The home must already be filled, since the loop below walks its ADDS directory. The area list
  // shrinks to two names, with the hostile one as area 1.
  home.Write("HGPAREAS.CFG", kArea.stored + "\r\nWanted\r\n");
  std::string advert = "05-01-2024\r\n1\r\n" + kAlias.stored + "\r\n002\r\n" + kItem.stored +
                       "\r\n" + kPrice.stored + "\r\n";
  for (const Hostile& line : kDescription) advert += line.stored + "\r\n";
  // The demo's own adverts go first, so that what a listing shows of area 1 comes from the hostile
  // advert alone.
  for (const auto& entry : fs::directory_iterator(home.path() / "ADDS")) fs::remove(entry.path());
  home.Write("ADDS/_001_001.ADD", advert);
}

// Chromium as the tests find it: HGP_CHROMIUM, else chromium on the PATH.
std::string Chromium() {
  // The environment wins over the PATH. An empty answer means there is no browser, which the tests
  // check for before they go on.
  if (const char* named = std::getenv("HGP_CHROMIUM")) return named;
  const std::string found = RunCommand("command -v chromium");
  // The shell's answer ends in a newline, which would break the command line built from it, so it
  // is cut at the first one.
  return found.empty() ? "" : found.substr(0, found.find('\n'));
}

// Runs Chromium headless on the page with `what` (--screenshot=... or --dump-dom), with
// the flags it needs on a machine with no network, and without its sandbox only as root.
std::string RunChromium(const fs::path& page, const std::string& what,
                        const TempDirectory& profile) {
  // Each test passes a temporary profile directory, so a run neither reads nor changes the profile
  // of whoever runs the tests.
  std::string command = "'" + Chromium() +
                        "' --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update --disable-sync"
                        " --hide-scrollbars --user-data-dir='" +
                        profile.str() + "'";
  // Chromium refuses to start as root while its sandbox is on.
  if (::geteuid() == 0) command += " --no-sandbox";
  // Standard error is dropped so that the string returned for --dump-dom holds the DOM and not the
  // browser's messages.
  return RunCommand(command + " " + what + " 'file://" + page.string() + "' 2>/dev/null");
}

// The text a DOM's serialisation shows: tags out, the entities a serialiser writes back.
std::string TextOf(const std::string& dom) {
  // Tags must go before the entities are turned back. The other way round, &lt;b&gt; would first
  // become <b> and then be stripped as though it were markup, and the hostile text would be lost.
  std::string text = std::regex_replace(dom, std::regex("<[^>]*>"), "");
  // The ampersand comes last, so nothing is decoded twice: &amp;lt; becomes &lt; and stays so,
  // where decoding the ampersand first would go on to make it <.
  for (const auto& [entity, character] :
       std::vector<std::pair<std::string, std::string>>{{"&lt;", "<"},
                                                        {"&gt;", ">"},
                                                        {"&quot;", "\""},
                                                        {"&#39;", "'"},
                                                        {"&nbsp;", " "},
                                                        {"&amp;", "&"}}) {
    text = std::regex_replace(text, std::regex(entity), character);
  }
  return text;
}

// Each test starts with an empty temporary directory and fills it itself, since some replace the
// demo's adverts or remove its area list.
class Listing : public ::testing::Test {
 protected:
  TempDirectory home_;
};

TEST_F(Listing, TextIsTheBulletinOfEachAreaInTheDoorsCharacterSetAndLineEndings) {
  testing::MakeDemoHome(home_);
  const testing::ToolRun run = RunTool({"--home=" + home_.str(), "--list-adverts", "--area=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The first line holds the time of the run, so it is matched by its shape and then cut off, with
  // its line ending, before the rest is compared byte for byte.
  EXPECT_THAT(
      run.out.substr(0, run.out.find("\r\n")),
      ::testing::MatchesRegex("Classified adverts, [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}"));
  EXPECT_EQ(run.out.substr(run.out.find("\r\n") + 2), kDemoAreaOne);

  // Here the home is the directory the program starts in and the format is named, which must give
  // the same area text as --home with no format.
  const testing::ToolRun all = RunTool({"--list-adverts", "--format=text"}, home_.str());
  EXPECT_THAT(all.out, HasSubstr(std::string(kDemoAreaOne)));
  // The rule under a heading is as long as the heading: "07. Services & Odd Jobs (0 adverts)" has
  // 35 characters.
  EXPECT_THAT(all.out, HasSubstr("\r\n07. Services & Odd Jobs (0 adverts)\r\n" +
                                 std::string(35, '=') + "\r\nNo adverts in this area.\r\n"));

  MakeHostileHome(home_);
  const std::string hostile = RunTool({"--home=" + home_.str(), "--list-adverts"}).out;
  // Two blanks are the listing's indent and the third stands for the escape byte. The bell and
  // form feed give the two blanks after [2J, and the delete byte the last one.
  EXPECT_THAT(hostile, HasSubstr("  \x20[2J  cleared, rung, fed \r\n"));
  EXPECT_THAT(hostile, HasSubstr("caf\x82 \x9c"
                                 "5 \x9b"
                                 "6n \x9d"
                                 "0;title \r\n"))
      << "CP437 as stored";
  // Searches the whole output, so a control byte let through in a heading or an alias fails as
  // well as one in the description.
  for (const char control : std::string("\x1b\x07\x0c\x7f")) {
    EXPECT_EQ(hostile.find(control), std::string::npos) << "byte " << int(control);
  }
}

TEST_F(Listing, JsonIsOneDocumentWithEveryFieldInUtf8AndIsoDates) {
  // Without this check a missing python3 would show up as an empty answer and look like a fault in
  // the JSON.
  ASSERT_NE(RunCommand("command -v python3"), "")
      << "python3 reads the JSON (scripts/install-deps test)";
  testing::MakeDemoHome(home_);
  const testing::ToolRun run =
      RunTool({"--home=" + home_.str(), "--list-adverts", "--format=json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path document = home_.Write("listing.json", run.out);
  // Python's own reader: the document parses, and the fields are where the schema says.
  const std::string read = RunCommand(
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
      "a=d[\"areas\"]; print(len(a), [x[\"number\"] for x in a[0][\"adverts\"]], a[0][\"name\"]); "
      "v=a[1][\"adverts\"][1]; print(v[\"posted\"], v[\"posted_as_stored\"], v[\"alias\"], "
      "v[\"poster_number\"], v[\"item\"], v[\"price\"], v[\"file\"], len(v[\"description\"])); "
      "print(d[\"generator\"])' '" +
      document.string() + "'");
  // Area 1 has a gap at 3, so its numbers show that adverts keep their own and are not counted
  // anew. The second advert of area 2 gives its date twice, as ISO and as stored, and keeps the
  // poster number's leading zeros.
  EXPECT_EQ(read,
            "7 [1, 2, 4] Boats, Nets & Marine Gear\n"
            "2024-05-05 05-05-2024 NET MENDER 003 486DX2-66, 8 MB RAM, 340 MB Disk $300 or swap "
            "_002_002.ADD 3\n"
            "haggleport 1.41\n");

  MakeHostileHome(home_);
  const fs::path hostile = home_.Write(
      "hostile.json",
      RunTool({"--home=" + home_.str(), "--list-adverts", "--format=json", "--area=1"}).out);
  // No raw < may appear anywhere, so a stored </script> could not end a script element that
  // carried this JSON. The comparison further down shows that the text still reads back unchanged.
  EXPECT_EQ(testing::ReadFileBytes(hostile).find('<'), std::string::npos)
      << "fit to put inside a page";
  // The order is the one the Python line below joins in: area name, alias, item, price, then the
  // description, each followed by a newline.
  std::string expected =
      kArea.shown + "\n" + kAlias.shown + "\n" + kItem.shown + "\n" + kPrice.shown + "\n";
  for (const Hostile& line : kDescription) expected += line.shown + "\n";
  // Python writes encoded bytes straight to its output buffer, so the result does not depend on
  // the locale the tests run under.
  EXPECT_EQ(
      RunCommand("python3 -c 'import json,sys; a=json.load(open(sys.argv[1], encoding=\"utf-8\"))"
                 "[\"areas\"][0]; v=a[\"adverts\"][0]; sys.stdout.buffer.write(\"\\n\".join("
                 "[a[\"name\"], v[\"alias\"], v[\"item\"], v[\"price\"]] + v[\"description\"])"
                 ".encode() + b\"\\n\")' '" +
                 hostile.string() + "'"),
      expected);
}

TEST_F(Listing, HtmlIsOneSelfContainedPageThatChromiumRenders) {
  ASSERT_NE(Chromium(), "") << "Chromium is missing (scripts/install-deps test installs it)";
  testing::MakeDemoHome(home_);
  const testing::ToolRun run =
      RunTool({"--home=" + home_.str(), "--list-adverts", "--format=html"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("<script"))) << "no script";
  // Catches an address that begins with a lower-case scheme, such as https: or file:, in a src or
  // href. Links within the page still pass.
  EXPECT_THAT(run.out, Not(::testing::ContainsRegex("(src|href)=\"[a-z]+:")))
      << "nothing from outside";
  const fs::path page = home_.Write("adverts.html", run.out);

  TempDirectory profile;
  const fs::path picture = home_.path() / "adverts.png";
  RunChromium(page, "--window-size=900,1400 --screenshot='" + picture.string() + "'", profile);
  ASSERT_TRUE(fs::exists(picture)) << "Chromium made no picture";
  const std::string png = testing::ReadFileBytes(picture);
  // The signature takes 8 bytes, the first chunk's length and type 8 more, and width and height 4
  // each, so the reads below need the first 24 bytes to be there.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // PNG stores its integers with the high byte first. Each char goes through uint8_t before it is
  // widened because char may be signed: 900 is 03 84 in hex, and the 84 would otherwise spread its
  // sign over the upper bits.
  const auto big_endian = [&png](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(big_endian(16), 900u);
  EXPECT_EQ(big_endian(20), 1400u);
  EXPECT_GT(png.size(), 20000u) << "a page with text and colour on it, not a blank";
  // Where a developer can look at it.
  if (const char* keep = std::getenv("HGP_KEEP_SCREENSHOT"))
    fs::copy_file(picture, keep, fs::copy_options::overwrite_existing);

  const std::string dom = RunChromium(page, "--dump-dom", profile);
  ASSERT_THAT(dom, HasSubstr("</html>"));
  const std::string text = TextOf(dom);
  // On the page the description lines are joined by bare newlines with no indent, unlike the CR LF
  // and two blanks of the text listing.
  EXPECT_THAT(text, HasSubstr("Larch on oak, rebuilt transom last winter, two pairs of\n"
                              "oars and a sprit rig. Trailer not included."));
  EXPECT_THAT(text, HasSubstr("Boats, Nets & Marine Gear"));
}

TEST_F(Listing, APageOfHostileAdvertsRunsNoScriptAndShowsTheirTextAsItIs) {
  ASSERT_NE(Chromium(), "") << "Chromium is missing (scripts/install-deps test installs it)";
  testing::MakeDemoHome(home_);
  MakeHostileHome(home_);
  const testing::ToolRun run =
      RunTool({"--home=" + home_.str(), "--list-adverts", "--format=html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path page = home_.Write("hostile.html", run.out);
  TempDirectory profile;
  const std::string dom = RunChromium(page, "--dump-dom", profile);
  // Comes before the checks for what must be absent, because an empty dump from a browser that
  // failed to start would pass those.
  ASSERT_THAT(dom, HasSubstr("</html>"));
  // The DOM after the page has run: no element any advert's text could have made.
  EXPECT_THAT(dom, Not(::testing::ContainsRegex("<(script|img|b)[ >]")));
  // The word data-pwned rightly appears in the page as the item's text, so the pattern accepts no
  // match outside the body's own opening tag.
  EXPECT_THAT(dom, Not(::testing::ContainsRegex("<body[^>]*data-pwned")));
  const std::string text = TextOf(dom);
  for (const Hostile* field : {&kArea, &kAlias, &kItem, &kPrice}) {
    EXPECT_THAT(text, HasSubstr(field->shown)) << field->stored;
  }
  // Joined into one block, so the lines must show in order and next to each other, not merely
  // somewhere on the page.
  std::string description;
  for (const Hostile& line : kDescription)
    description += (description.empty() ? "" : "\n") + line.shown;
  EXPECT_THAT(text, HasSubstr(description));
}

TEST_F(Listing, AnAreaThatIsNotThereOrNoHomeFailsWithOneAndABadOptionWithTwo) {
  testing::MakeDemoHome(home_);
  // The demo home lists seven areas, so 8 is the first number past the end.
  testing::ToolRun run = RunTool({"--home=" + home_.str(), "--list-adverts", "--area=8"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("there is no area 8: " + home_.str() + "/HGPAREAS.CFG lists 7"));
  EXPECT_EQ(run.out, "");
  fs::remove(home_.path() / "HGPAREAS.CFG");
  run = RunTool({"--home=" + home_.str(), "--list-adverts"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("there is no area list"));
  // A value that is unknown, malformed or out of range, an option without the command it belongs
  // to, two commands at once, or a command mixed with a door's drop file.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--list-adverts", "--format=pdf"},
           {"--list-adverts", "--area=two"},
           {"--list-adverts", "--area=0"},
           {"--area=1"},
           {"--list-adverts", "--check-home"},
           {"--list-adverts", "DOOR.SYS"},
           {"--expire-adverts"},
           {"--expire-adverts=-1"},
           {"--expire-adverts=36501"},
           {"--check-home", "--dry-run"},
           {"--repair"},
           {"--list-adverts", "--make-home=/tmp/x"},
       }) {
    // The home has lost its area list by now, which alone would end a listing with 1. A status of
    // 2 shows that the options are refused before the home is looked at.
    run = RunTool(bad, home_.str());
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(bad) << run.err;
    EXPECT_THAT(run.err, ::testing::StartsWith("haggleport: ")) << ::testing::PrintToString(bad);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace hgp::tools
