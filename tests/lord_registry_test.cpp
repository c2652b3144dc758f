// SPDX-License-Identifier: MIT
// The IGM's entries among 3RDPARTY.DAT's bytes: which line pairs are
// entries of this IGM, which are current, stale or hidden behind a Ctrl-Z,
// and what an install or an uninstall does to the bytes.
#include "rules/lord_registry.h"

#include <gtest/gtest.h>

#include <ostream>

#include "files/file_edit.h"
#include "files/text_file.h"
#include "support/lord_bytes.h"
#include "support/temp_dir.h"
#include "text/byte_edits.h"

namespace {

const std::string kEntry = expected_entry("/igm/", "/lord/");
const std::string& kName = kModuleName;
const std::string kOther = "OTHER.EXE * C:\\LORD\\\r\n`2Other\r\n";

struct ScanCase {
  const char* name;
  std::string bytes;
  std::size_t current, stale, hidden;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.name;
}

class RegistryScanCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(RegistryScanCases, CountsEachKind) {
  const ScanCase& c = GetParam();
  const RegistryScan scan = scan_registry(c.bytes, kEntry);
  EXPECT_EQ(scan.current, c.current);
  EXPECT_EQ(scan.stale, c.stale);
  EXPECT_EQ(scan.hidden, c.hidden);
  EXPECT_EQ(scan.entries.size(), c.current + c.stale + c.hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryScanCases,
    ::testing::Values(
        ScanCase{"Empty", "", 0, 0, 0}, ScanCase{"TheEntry", kEntry, 1, 0, 0},
        ScanCase{"AmongOthers", kOther + kEntry + kOther + kEntry, 2, 0, 0},
        // Line ends converted to LF, as editors and dos2unix leave them.
        ScanCase{"LineEndsLf", "/igm/ORVEK.EXE * /lord/\n" + kName + "\n", 1, 0, 0},
        ScanCase{"MixedLineEnds", "/igm/ORVEK.EXE * /lord/\n" + kName + "\r\n", 1, 0, 0},
        ScanCase{"ProgramInAnyLetterCase", "/igm/orvek.exe * /lord/\r\n" + kName + "\r\n", 1, 0, 0},
        ScanCase{"OtherDirectories", "C:\\DOORS\\ORVEK.EXE * C:\\LORD\\\r\n" + kName + "\r\n", 0, 1,
                 0},
        ScanCase{"ProgramAtTheLineStart", "ORVEK.EXE * /lord/\r\n" + kName + "\r\n", 0, 1, 0},
        // Another program whose name only ends the same way is not this IGM.
        ScanCase{"LongerProgramName", "/igm/XORVEK.EXE * /lord/\r\n" + kName + "\r\n", 0, 0, 0},
        ScanCase{"AfterABlank", "REM ORVEK.EXE * /lord/\r\n" + kName + "\r\n", 0, 0, 0},
        ScanCase{"RightAfterACtrlZ", "\x1a" + kEntry, 0, 0, 1},
        ScanCase{"WithoutItsNameLine", "/igm/ORVEK.EXE * /lord/\r\n`2Other\r\n", 0, 0, 0},
        // The name line may end the text: at the file's end, or at a Ctrl-Z.
        ScanCase{"NameLineEndsTheFile", kEntry.substr(0, kEntry.size() - 2), 1, 0, 0},
        ScanCase{"NameLineEndsAtACtrlZ", kEntry.substr(0, kEntry.size() - 2) + "\x1a", 1, 0, 0},
        ScanCase{"ProgramLineEndsTheFile", "/igm/ORVEK.EXE * /lord/", 0, 0, 0},
        ScanCase{"CtrlZInTheDirectory", "/igm/ORVEK.EXE * /lo\x1ard/\r\n" + kName + "\r\n", 0, 0,
                 0},
        ScanCase{"NameLineCarriesMore", "/igm/ORVEK.EXE * /lord/\r\n" + kName + " \r\n", 0, 0, 0},
        // LORD stops at the first Ctrl-Z: what stands after it is hidden.
        ScanCase{"AfterACtrlZ", kOther + "\x1a" + kEntry + kEntry, 0, 0, 2},
        ScanCase{"BeforeACtrlZ", kEntry + "\x1a", 1, 0, 0},
        // A directory that itself holds " * " is still one directory.
        ScanCase{"StarInTheDirectory", "/a * b/ORVEK.EXE * /lord/\r\n" + kName + "\r\n", 0, 1, 0}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

// An entry in DOS form, as LORD under DOS has it: the same directories in
// another letter case are the same to DOS, so the entry is this
// installation's; host paths stay byte for byte.
TEST(LordRegistry, DosPathsNameTheSameDirectoriesInAnyLetterCase) {
  const std::string dos = expected_entry("C:\\DOORS\\ORVEK\\", "C:\\LORD\\");
  struct Case {
    const char* line;
    std::size_t current, stale;
  } cases[] = {
      {"C:\\DOORS\\ORVEK\\ORVEK.EXE * C:\\LORD\\", 1, 0},
      {"c:\\doors\\orvek\\orvek.exe * c:\\Lord\\", 1, 0},
      {"C:\\DOORS\\ORVEK\\ORVEK.EXE * D:\\LORD\\", 0, 1},
      {"C:\\DOORS\\ORVEK\\ORVEK.EXE * C:\\LORD\\X", 0, 1},
      {"C:\\DOORS\\ORVEK\\ORVEK.EXE *  C:\\LORD\\", 0, 1},
      {"C:/DOORS/ORVEK/ORVEK.EXE * C:/LORD/", 0, 1},
  };
  for (const Case& c : cases) {
    const RegistryScan scan = scan_registry(std::string(c.line) + "\r\n" + kName + "\r\n", dos);
    EXPECT_EQ(scan.current, c.current) << c.line;
    EXPECT_EQ(scan.stale, c.stale) << c.line;
  }
  const RegistryScan host = scan_registry("/IGM/ORVEK.EXE * /LORD/\r\n" + kName + "\r\n", kEntry);
  EXPECT_EQ(host.stale, 1u) << "a host path is not a DOS one";
  // Installed already: kept as it stands.
  const std::string lower = "c:\\doors\\orvek\\ORVEK.EXE * c:\\lord\\\r\n" + kName + "\r\n";
  EXPECT_EQ(plan_install(kOther + lower, dos, false).action, EntryAction::Present);
}

TEST(LordRegistry, UninstallTakesOutEveryEntryOfThisIgmAndKeepsEveryOtherByte) {
  const std::string stale = "C:\\OLD\\ORVEK.EXE * C:\\LORD\\\n" + kName + "\n";
  const std::string b = "B.EXE * C:\\LORD\\\r\n`2B \xfa\r\n";
  const std::string bytes = kOther + kEntry + b + stale + kEntry + "\x1a" + kEntry + "tail";
  EXPECT_EQ(apply_edits(bytes, removal_edits(scan_registry(bytes, kEntry))),
            kOther + b + "\x1atail");
}

struct PlanCase {
  const char* name;
  std::string before;
  bool again;
  EntryAction action;
  std::string after;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class InstallPlanCases : public ::testing::TestWithParam<PlanCase> {};

TEST_P(InstallPlanCases, ConvergesOnOneCurrentEntry) {
  const PlanCase& c = GetParam();
  const InstallPlan plan = plan_install(c.before, kEntry, c.again);
  EXPECT_EQ(plan.action, c.action);
  EXPECT_EQ(apply_edits(c.before, plan.edits()), c.after);
  if (c.action == EntryAction::Refused) return;
  // A second install changes nothing.
  EXPECT_TRUE(plan_install(c.after, kEntry, false).edits().empty());
}

const std::string kStale = "/old/ORVEK.EXE * /lord/\r\n" + kName + "\r\n";
const std::string kFar = std::string(200, 'x') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallPlanCases,
    ::testing::Values(
        PlanCase{"IntoAnEmptyFile", "", false, EntryAction::Added, kEntry},
        PlanCase{"OverACtrlZInTheWindow", kOther + "\x1a", false, EntryAction::Added,
                 kOther + kEntry},
        PlanCase{"PresentIsLeftAsItStands", kOther + "/igm/ORVEK.EXE * /lord/\n" + kName + "\n",
                 false, EntryAction::Present, kOther + "/igm/ORVEK.EXE * /lord/\n" + kName + "\n"},
        PlanCase{"StaleReplacedInPlace", kOther + kStale + kOther, false, EntryAction::Replaced,
                 kOther + kEntry + kOther},
        PlanCase{"FurtherStaleOnesRemoved", kStale + kOther + kStale, false, EntryAction::Replaced,
                 kEntry + kOther},
        PlanCase{"StaleBesidePresentRemoved", kStale + kEntry, false, EntryAction::Present, kEntry},
        PlanCase{"AgainAppendsAll", kEntry, true, EntryAction::AddedAgain, kEntry + kEntry},
        // Taking the second stale entry out brings the program line before it
        // and the name line after it together: that new pair goes too.
        PlanCase{"RemovalBringsAPairTogether",
                 kStale + "/old2/ORVEK.EXE * /lord/\r\n" + kStale + kName + "\r\n", false,
                 EntryAction::Replaced, kEntry},
        // A stale entry ending the text is replaced, its Ctrl-Z kept after it.
        PlanCase{"StaleEndingTheText", kStale.substr(0, kStale.size() - 2) + "\x1a", false,
                 EntryAction::Replaced, kEntry + "\x1a"},
        // The last line without its end would run into the entry's first.
        PlanCase{"LastLineWithoutItsEnd", "A.EXE * C:\\\r\n`2A", false, EntryAction::Added,
                 "A.EXE * C:\\\r\n`2A\r\n" + kEntry},
        // A Ctrl-Z LORD stops at, too far from the end to be overwritten.
        PlanCase{"AfterAFarCtrlZ", "\x1a" + kFar, false, EntryAction::Refused,
                 "\x1a" + kFar + kEntry},
        PlanCase{"OnlyHiddenOnes", kOther + "\x1a" + kEntry + kFar, false, EntryAction::Refused,
                 kOther + "\x1a" + kEntry + kFar + kEntry}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

// An append stated on the bytes seen, as an install plans it, foretells
// what the file layer's append writes, a line end put first where the last
// line has none.
TEST(LordRegistry, AfterAppendIsWhatTheFileLayerAppends) {
  const std::string text = "NEW\r\n";
  for (const std::string& before :
       {std::string(), std::string("A\r\n"), std::string("A\r\n\x1a"), std::string("A"),
        std::string("A\x1a"), std::string("A\r\n\x1a\x1a junk"), std::string("\x1a" + kFar),
        kFar + "\x1a" + kFar, kFar + "\x1a", kFar + "A"}) {
    SCOPED_TRACE(testing::PrintToString(before));
    TempDir dir;
    dir.write("F.DAT", before);
    TextFile f;
    text_bind(f, dir / "F.DAT");
    text_open_change(f);
    FileEdit edit;
    ASSERT_EQ(state_append(f.fd, f.name, text, &edit), 0);
    EditWritten written;
    ASSERT_EQ(write_edit(edit, &written), 0);
    EXPECT_FALSE(written.moved);
    text_close(f);
    const std::string after = dir.read("F.DAT");
    EXPECT_EQ(after.find(std::string(1, '\0')), std::string::npos);
    EXPECT_NE(after.find("\nNEW\r\n"), before.empty() ? 0 : std::string::npos);
    EXPECT_EQ(
        apply_edits(before,
                    edits_from(append_edit(static_cast<off_t>(before.size()), before, text), 0)),
        dir.read("F.DAT"));
  }
}

}  // namespace
