// Claims of the file layer and the commands tried the way a doubting
// sysop would: a dry run that must say what the real run then does, on a
// board whose LORD directory the user cannot write in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/cli_board.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

using cli_board::Board;

// Board files of mode 0666 in a LORD directory of root's, mode 0755, run
// by another user: appends may be made, no name created beside the files.
class DirectoryOfRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a directory of root's";
    ::chmod(root_.path().c_str(), 0755);
    board_.emplace(root_.path());
    ::chmod((root_.path() + "/igm").c_str(), 0777);
    ::chmod(board_->lord().c_str(), 0755);
    for (const char* name : {"3RDPARTY.DAT", "LOGNOW.TXT"}) {
      ::chmod((board_->lord() + name).c_str(), 0666);
    }
  }
  // The status of `args` run by the other user; its JSON in *out.
  int run_as_other(const std::vector<std::string>& args, std::string* out = nullptr) {
    TempDir said;
    const std::string path = said.path() + "/out";
    ::chmod(said.path().c_str(), 0777);
    const int status = run_in_child(
        [&] {
          const auto r = board_->run(args);
          write_file(path, r.out + r.err);
          return r.status;
        },
        true);
    if (out != nullptr) *out = read_file(path);
    return status;
  }
  TempDir root_;
  std::optional<Board> board_;
};

// The install's appends need no journal there, so the dry run passes as
// the real install does; an uninstall, a rewrite, needs one, and both the
// dry run and the real run refuse it.
TEST_F(DirectoryOfRoots, TheDryRunSaysWhatTheRealRunThenDoes) {
  const Board& b = *board_;
  const std::vector<std::string> install = {"install", "--lord-dir", b.lord(), "--module-dir",
                                            b.work(),  "--sysop",    "Jo",     "--bbs",
                                            "Board",   "--json"};
  std::vector<std::string> check = install;
  check.push_back("--check");
  std::string said;
  EXPECT_EQ(run_as_other(check, &said), 0) << said;
  EXPECT_EQ(b.registry(), cli_board::kOldRegistry);
  EXPECT_EQ(run_as_other(install, &said), 0) << said;
  EXPECT_EQ(b.registry(), cli_board::kOtherEntry + b.entry());

  EXPECT_NE(run_as_other({"uninstall", "--check", "--json"}, &said), 0) << said;
  EXPECT_NE(said.find("\"failed\":true"), std::string::npos) << said;
  EXPECT_NE(run_as_other({"uninstall", "--json"}, &said), 0) << said;
  EXPECT_EQ(b.registry(), cli_board::kOtherEntry + b.entry());
}

}  // namespace
