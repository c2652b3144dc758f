// SPDX-License-Identifier: MIT
// The results' schema and the validator the tests check results with: the
// validator tells each kind of departure, and the schema holds exactly the
// keys the commands put in.
#include "support/result_schema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>

#include "commands/command_line.h"
#include "commands/run_command.h"
#include "support/build_paths.h"

namespace {

// A result as start_result leaves it for `words` (the command first).
Json started(const std::vector<std::string_view>& words) {
  Report report(true, true);
  // The parsed line goes on even when parsing refused it, so a word such as "bogus" still gives a
  // result to check.
  start_result(parse_command_line(words), report);
  return report.json();
}

// One change to a freshly started result and what the validator must then say. A null change
// checks the result untouched. The words are views, so they must point at text that outlives the
// test, as literals do; change is a plain function pointer, so its lambda cannot capture.
struct SchemaCase {
  const char* name;
  std::vector<std::string_view> words;
  void (*change)(Json&);
  const char* problem;  // in the problems; empty: valid
};

// GoogleTest finds this by the argument's namespace and shows the case by name instead of by its
// raw bytes.
void PrintTo(const SchemaCase& c, std::ostream* os) {
  *os << c.name;
}

class ResultSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(ResultSchema, TellsEachDeparture) {
  const SchemaCase& c = GetParam();
  Json j = started(c.words);
  if (c.change != nullptr) c.change(j);
  const std::string problems = result_problems(j);
  // The empty text needs its own branch: find("") succeeds in every string, so the search below
  // would pass whatever the validator reported.
  if (*c.problem == 0) {
    EXPECT_EQ(problems, "") << j.dump();
  } else {
    EXPECT_NE(problems.find(c.problem), std::string::npos) << problems << j.dump();
  }
}

// The lambda at the end makes each case's name part of the test's name, so names must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultSchema,
    ::testing::Values(
        SchemaCase{"AsStarted", {"install"}, nullptr, ""},
        SchemaCase{"StatusAsStarted", {"status"}, nullptr, ""},
        SchemaCase{"Version", {"--version"}, nullptr, ""},
        SchemaCase{"AnUnknownCommand", {"bogus"}, [](Json& j) { j["failed"] = true; }, ""},
        SchemaCase{
            "Filled",
            {"install"},
            [](Json& j) {
              j["entry"] = "added";
              j["announced"] = true;
              j["removed"] = 0;
              // Json::array fixes the outer list as an array; within it, a brace list of pairs
              // that start with a string becomes an object. Here diff and parts hold one object
              // each.
              j["diff"] = Json::array(
                  {{{"file", "F"},
                    {"before", ""},
                    {"after", "x"},
                    {"parts", Json::array({{{"byte", 0}, {"before", ""}, {"after", "x"}}})}}});
            },
            ""},
        SchemaCase{"AKeyMissing", {"install"}, [](Json& j) { j.erase("backup"); }, "\"backup\""},
        SchemaCase{
            "AKeyOfAnotherCommand", {"uninstall"}, [](Json& j) { j["entry"] = nullptr; }, "/entry"},
        SchemaCase{"AnUnknownCommandWithACommandsKeys",
                   {"bogus"},
                   [](Json& j) { j["removed"] = nullptr; },
                   "/removed"},
        SchemaCase{"AWrongType", {"status"}, [](Json& j) { j["entries"] = "1"; }, "/entries"},
        SchemaCase{"ANegativeCount", {"status"}, [](Json& j) { j["entries"] = -1; }, "below"},
        SchemaCase{"AnotherSchema", {"status"}, [](Json& j) { j["schema"] = 2; }, "/schema"},
        SchemaCase{"AnEntryNotNamed", {"install"}, [](Json& j) { j["entry"] = "gone"; }, "/entry"},
        SchemaCase{"AWarningNotText",
                   {"install"},
                   [](Json& j) { j["warnings"].push_back(1); },
                   "/warnings/0"},
        SchemaCase{"ADiffPartWithoutItsByte",
                   {"configure"},
                   [](Json& j) {
                     // The empty texts are there so that the missing key is the only departure.
                     j["diff"] =
                         Json::array({{{"file", "F"},
                                       {"before", ""},
                                       {"after", ""},
                                       {"parts", Json::array({{{"before", ""}, {"after", ""}}})}}});
                   },
                   "\"byte\""}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) { return info.param.name; });

// A keyword the validator does not know is a problem, not a pass.
TEST(ResultSchemaValidator, RefusesAKeywordItDoesNotKnow) {
  // An empty object meets the type, so a problem naming minProperties can come only from that
  // keyword.
  const nlohmann::json schema = {{"type", "object"}, {"minProperties", 1}};
  EXPECT_NE(schema_problems(schema, Json::object()).find("minProperties"), std::string::npos);
}

// The schema names, for each command, the keys every result holds and that
// command's keys (command_result_keys), and no others.
TEST(ResultSchemaFile, HoldsTheCommandsKeys) {
  std::ifstream in(std::string(kSourceDir) + "/docs/orvek-install.schema.json");
  // A schema file that cannot be opened reads as empty text, on which parse throws, failing the
  // test.
  const nlohmann::json schema =
      nlohmann::json::parse(std::string{std::istreambuf_iterator<char>(in), {}});
  std::set<std::string> common;
  // A word that is no command leaves only the keys common to all results. The result is named
  // because items() refers to it throughout the loop.
  const Json any = started({"bogus"});
  for (const auto& [key, _] : any.items()) common.insert(key);
  for (const auto& branch : schema["oneOf"]) {
    const nlohmann::json& command = branch["properties"]["command"];
    std::set<std::string> keys = common;
    // A branch that fixes the command to one word expects that command's keys besides the common
    // ones; a branch without a const expects the common ones alone.
    if (command.contains("const")) {
      const std::string word = command["const"];
      for (const std::string_view k : command_result_keys(parse_command_line({word}).command)) {
        keys.insert(std::string(k));
      }
    }
    std::set<std::string> required;
    for (const std::string k : branch["required"]) required.insert(k);
    std::set<std::string> named;
    for (const auto& [key, _] : branch["properties"].items()) named.insert(key);
    // Both sets must match: a key only in properties could be left out of a result unnoticed, and
    // one only in required would have no rule for its value.
    EXPECT_EQ(required, keys) << branch["title"];
    EXPECT_EQ(named, keys) << branch["title"];
  }
}

}  // namespace
