// SPDX-License-Identifier: MIT
// The commands' JSON results checked against their schema,
// docs/orvek-install.schema.json, by a validator of the part of JSON
// Schema (draft 2020-12) that the schema uses. A keyword it does not know
// is itself a problem, so that the schema cannot grow a rule the tests
// silently pass over (tests/result_schema_test.py checks the schema and
// the same objects with python3-jsonschema as well).
#pragma once

#include <string>
#include <string_view>

#include "commands/report.h"

// Every way `value` departs from `schema`, one per line: empty when it is
// valid.
std::string schema_problems(const nlohmann::json& schema, const Json& value);

// The same against the results' schema.
std::string result_problems(const Json& value);

// The JSON result a run printed on standard output (its one line), or a
// null JSON where it printed none: a test failure where it is not one
// valid object.
Json parsed_result(std::string_view out);

// A test failure (not fatal) where `value` is not a valid result.
void expect_valid_result(const Json& value);
