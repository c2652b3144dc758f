// SPDX-License-Identifier: MIT
// Runs the real installer in an emulated 80x25 terminal through a sysop's
// first visit and draws four of its screens as SVG pictures: the main menu,
// the configuration screen, the directory dialogue with a path typed, and
// the message after an install. The README shows them; a test draws them
// again and compares them with the committed ones.
//
// Usage: screen_pictures DIR     writes DIR/<screen>.svg
//        screen_pictures --text  prints each screen as text instead
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "e2e/orvek_binary.h"
#include "pty/pty_terminal.h"
#include "screens/screen_svg.h"
#include "support/screen_texts.h"
#include "support/temp_dir.h"

namespace {

ScreenShot snapshot(const PtyTerminal& t) {
  ScreenShot shot;
  shot.cols = t.cols();
  shot.rows = t.rows();
  for (int row = 1; row <= shot.rows; ++row) {
    for (int col = 1; col <= shot.cols; ++col) {
      const CellInfo c = t.cell(col, row);
      shot.cells.push_back({c.text, c.fg, c.bold});
    }
  }
  shot.cursor_col = t.cursor_col();
  shot.cursor_row = t.cursor_row();
  return shot;
}

class Visit {
 public:
  Visit(PtyTerminal& t, std::string out_dir) : t_(t), out_dir_(std::move(out_dir)) {}

  // Waits for the screen to stand as `ready` says, then lets the program
  // finish drawing.
  void wait(const std::string& what, const std::function<bool()>& ready) {
    if (!t_.wait_for(ready, 10000)) {
      throw std::runtime_error("the screen never showed " + what + "; it shows:\n" +
                               t_.screen_text());
    }
    t_.wait_for([] { return false; }, 200);
    // A screen shown for a while only (the install message stands for two
    // seconds) may have gone on a machine too loaded to draw it in time.
    if (!ready()) {
      throw std::runtime_error("the screen moved on from " + what + " before it was pictured");
    }
  }

  void picture(const std::string& name, const std::string& title) {
    if (out_dir_.empty()) {
      std::printf("---- %s\n%s", name.c_str(), t_.screen_text().c_str());
      return;
    }
    const std::string path = out_dir_ + "/" + name + ".svg";
    std::ofstream file(path, std::ios::binary);
    file << screen_svg(snapshot(t_), title);
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
  }

 private:
  PtyTerminal& t_;
  std::string out_dir_;
};

void visit(const std::string& out_dir) {
  TempDir box;
  box.mkdir("lord");
  box.write("lord/3RDPARTY.DAT", "OTHER.EXE * /bbs/lord/\r\n`2Other\r\n");
  box.write("lord/LOGNOW.TXT", "`2Day 1\r\n");
  box.write("ORVEKCFG.EXE", "MZ");

  PtyOptions options;
  options.argv = {orvek_binary()};
  options.env = {"PATH=/usr/bin:/bin", "HOME=" + box.path(), "TERM=xterm-256color", "LANG=C.UTF-8",
                 "LC_ALL=C.UTF-8"};
  options.cwd = box.path();
  // A terminal that says its background is black, as the PC's screen was:
  // the screens in the PC's own colours.
  options.background = "rgb:0000/0000/0000";
  PtyTerminal t(options);
  Visit v(t, out_dir);

  auto menu = [&] {
    return t.row_text(6) == "[Q] Quit" && t.row_text(10).empty() && t.cursor_row() == 8 &&
           t.cursor_col() == 1;
  };
  v.wait("the main menu", menu);
  v.picture("main-menu", "The main menu");

  t.send("c");
  v.wait("the configuration screen", [&] { return t.row_text(8).find("[Q] Quit & Save") == 0; });
  v.picture("configuration", "The configuration screen");

  // The directories are given relative to the installer's own, so that the
  // pictures do not depend on where the run's temporary folder is.
  t.send("L");
  v.wait("the LORD directory dialogue",
         [&] { return t.shows("Please enter full path to your LORD dir"); });
  t.send("/bbs/lord/");
  v.wait("the typed directory", [&] { return t.shows("/bbs/lord/"); });
  v.picture("dialogue", "The LORD directory dialogue");
  t.send("\x01lord/\r");
  v.wait("the configuration screen again",
         [&] { return t.row_text(10).empty() && t.cursor_row() == 9; });
  t.send("M./\rSjo sysop\rBthe board\rQ");
  v.wait("the main menu after saving", menu);

  t.send("I");
  v.wait("the installed message, \"" + kInstalled + "\" on row 1",
         [&] { return t.row_text(1) == kInstalled; });
  v.picture("installed", "The message after an install");
  v.wait("the main menu after installing", menu);

  t.send("qy");
  const std::optional<int> status = t.wait_exit(10000);
  if (status != 0) {
    throw std::runtime_error("the installer ended with status " +
                             (status ? std::to_string(*status) : std::string("(none)")));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR | --text\n", argv[0]);
    return 2;
  }
  const std::string arg = argv[1];
  try {
    // Made absolute first: the run works in a temporary folder of its own.
    visit(arg == "--text" ? "" : std::filesystem::absolute(arg).string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screen_pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
