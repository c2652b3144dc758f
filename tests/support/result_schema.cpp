// SPDX-License-Identifier: MIT
#include "support/result_schema.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/build_paths.h"

namespace {

using Schema = nlohmann::json;

// What the validator knows; "$defs" and the annotations only hold text or
// definitions reached through "$ref".
const std::set<std::string> kKnown = {"$schema",
                                      "$id",
                                      "$defs",
                                      "title",
                                      "description",
                                      "$ref",
                                      "type",
                                      "const",
                                      "enum",
                                      "not",
                                      "oneOf",
                                      "anyOf",
                                      "allOf",
                                      "required",
                                      "properties",
                                      "items",
                                      "additionalProperties",
                                      "minimum",
                                      "maximum"};

// An integer also counts as a number, but 1.0, held as a float, is no integer here. A type name
// outside this list fits nothing, so a misspelt one shows up as a problem.
bool has_type(const Json& v, const std::string& type) {
  if (type == "null") return v.is_null();
  if (type == "boolean") return v.is_boolean();
  if (type == "integer") return v.is_number_integer();
  if (type == "number") return v.is_number();
  if (type == "string") return v.is_string();
  if (type == "array") return v.is_array();
  if (type == "object") return v.is_object();
  return false;
}

// A value of the results compared with one of the schema's (const, enum).
bool same(const Json& v, const Schema& s) {
  // The schema's value is written out and parsed again as Json, so that both sides of the
  // comparison have one type.
  return Json::parse(s.dump()) == v;
}

// Walks schema and value together, gathering problems as text instead of stopping at the first.
// Choices (not, anyOf, oneOf) are tried in a second Validator on the same root, so that a branch
// that does not fit leaves no problem here. The root is held by reference and must outlive the
// validator.
class Validator {
 public:
  explicit Validator(const Schema& root) : root_(root) {}

  void check(const Schema& s, const Json& v, const std::string& at) {
    // A schema may be a plain boolean: true takes any value, false refuses it. This is how
    // "additionalProperties": false rejects an extra key.
    if (s.is_boolean()) {
      if (!s.get<bool>()) fail(at, "no value is allowed here");
      return;
    }
    for (const auto& [key, _] : s.items()) {
      if (kKnown.count(key) == 0) fail(at, "the schema's keyword '" + key + "' is not known here");
    }
    // A reference does not replace its neighbours: the keywords beside it are applied to the same
    // value as well.
    if (s.contains("$ref")) check(resolve(s["$ref"].get<std::string>(), at), v, at);
    if (s.contains("type")) {
      const Schema& t = s["type"];
      bool ok = false;
      if (t.is_string()) ok = has_type(v, t.get<std::string>());
      // A list of types is met by one of them; for a single type name this loop runs over an empty
      // array.
      for (const auto& one : t.is_array() ? t : Schema::array()) ok = ok || has_type(v, one);
      if (!ok) fail(at, v.dump() + " is not of type " + t.dump());
    }
    if (s.contains("const") && !same(v, s["const"]))
      fail(at, v.dump() + " is not " + s["const"].dump());
    if (s.contains("enum")) {
      bool ok = false;
      for (const auto& one : s["enum"]) ok = ok || same(v, one);
      if (!ok) fail(at, v.dump() + " is none of " + s["enum"].dump());
    }
    if (s.contains("not") && passes(s["not"], v)) fail(at, v.dump() + " is what 'not' refuses");
    if (s.contains("allOf")) {
      for (const auto& one : s["allOf"]) check(one, v, at);
    }
    if (s.contains("anyOf")) {
      bool ok = false;
      for (const auto& one : s["anyOf"]) ok = ok || passes(one, v);
      if (!ok) fail(at, "no schema of anyOf fits");
    }
    if (s.contains("oneOf")) {
      std::string why;
      int fits = 0;
      for (const auto& one : s["oneOf"]) {
        // Each choice gets a fresh validator, whose problems are kept with the choice's title.
        // They are shown when no choice fits; when two fit, the message gives just the count.
        Validator inner(root_);
        inner.check(one, v, at);
        if (inner.problems_.empty()) {
          ++fits;
        } else {
          why += "  [" + one.value("title", std::string("a choice")) + "] " + inner.problems_;
        }
      }
      if (fits != 1) {
        fail(at, std::to_string(fits) + " schemas of oneOf fit, not one" +
                     (fits == 0 ? ":\n" + why : std::string()));
      }
    }
    // Bounds apply to numbers alone and are inclusive: with a minimum of 0, 0 passes and -1 is
    // reported.
    if (v.is_number()) {
      if (s.contains("minimum") && v.get<double>() < s["minimum"].get<double>()) {
        fail(at, v.dump() + " is below " + s["minimum"].dump());
      }
      if (s.contains("maximum") && v.get<double>() > s["maximum"].get<double>()) {
        fail(at, v.dump() + " is above " + s["maximum"].dump());
      }
    }
    if (v.is_array() && s.contains("items")) {
      for (std::size_t i = 0; i < v.size(); ++i) {
        // The index becomes part of the path: the third element of "/list" is reported as
        // "/list/2".
        check(s["items"], v[i], at + "/" + std::to_string(i));
      }
    }
    if (v.is_object()) check_object(s, v, at);
  }

  const std::string& problems() const { return problems_; }

 private:
  // A missing key is reported at the object's own path, a bad value at the key's. A key not under
  // "properties" is judged by "additionalProperties", and accepted where the schema has none.
  void check_object(const Schema& s, const Json& v, const std::string& at) {
    for (const auto& key : s.value("required", Schema::array())) {
      if (!v.contains(key.get<std::string>())) fail(at, "the key " + key.dump() + " is missing");
    }
    const Schema props = s.value("properties", Schema::object());
    for (const auto& [key, value] : v.items()) {
      if (props.contains(key)) {
        check(props[key], value, at + "/" + key);
      } else if (s.contains("additionalProperties")) {
        check(s["additionalProperties"], value, at + "/" + key);
      }
    }
  }

  // A trial: the answer is kept and the problems are dropped, so the path given does not matter.
  bool passes(const Schema& s, const Json& v) const {
    Validator inner(root_);
    inner.check(s, v, "");
    return inner.problems_.empty();
  }

  // "#/$defs/name" (or any other JSON pointer into the schema).
  const Schema& resolve(const std::string& ref, const std::string& at) {
    // Static because it is returned by reference. Being false, it refuses the value too, so a bad
    // reference adds a second problem at the same path.
    static const Schema nothing = false;
    if (ref.rfind("#/", 0) != 0) {
      fail(at, "the reference " + ref + " is not within the schema");
      return nothing;
    }
    // Dropping the '#' leaves a JSON pointer: "#/$defs/name" becomes "/$defs/name". It is looked
    // up with contains first, since at() throws on a missing target.
    const Schema::json_pointer pointer(ref.substr(1));
    if (!root_.contains(pointer)) {
      fail(at, "the reference " + ref + " leads nowhere");
      return nothing;
    }
    return root_.at(pointer);
  }

  void fail(const std::string& at, const std::string& why) {
    problems_ += (at.empty() ? "/" : at) + ": " + why + "\n";
  }

  const Schema& root_;
  std::string problems_;
};

// Read and parsed once, at the first use. Parsing does not throw: a file that is missing or
// malformed gives a discarded value, which schema_problems reports.
const Schema& results_schema() {
  static const Schema schema = [] {
    std::ifstream in(std::string(kSourceDir) + "/docs/orvek-install.schema.json");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return Schema::parse(text, nullptr, false);
  }();
  return schema;
}

}  // namespace

std::string schema_problems(const Schema& schema, const Json& value) {
  // Must come before the check, which expects a parsed schema.
  if (schema.is_discarded()) return "the schema is not JSON\n";
  Validator v(schema);
  v.check(schema, value, "");
  return v.problems();
}

std::string result_problems(const Json& value) {
  return schema_problems(results_schema(), value);
}

Json parsed_result(std::string_view out) {
  if (out.empty()) return nullptr;
  const std::size_t end = out.find('\n');
  // The first newline must be the last byte, so a second line or a missing newline fails here.
  // Without a newline, the whole text is still parsed below.
  EXPECT_EQ(end, out.size() - 1) << "not one line: " << out;
  const Json json = Json::parse(out.substr(0, end), nullptr, false);
  EXPECT_FALSE(json.is_discarded()) << "not JSON: " << out;
  // The failure is already recorded; null is returned so that the caller gets an ordinary value.
  if (json.is_discarded()) return nullptr;
  expect_valid_result(json);
  return json;
}

void expect_valid_result(const Json& value) {
  const std::string problems = result_problems(value);
  EXPECT_EQ(problems, "") << "the result does not fit docs/orvek-install.schema.json: "
                          << value.dump();
}
