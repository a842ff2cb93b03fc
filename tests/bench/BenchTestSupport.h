// Small builders shared by the results tests.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "bench/ResultModel.h"
#include "foundation/Array.h"
#include "foundation/Map.h"
#include "foundation/Number.h"
#include "foundation/String.h"

namespace quorl::benchtest {

// A null C string gives a null reference, so case tables can mark an absent text with nullptr.
inline Ref<String> S(const char* text) { return text ? String::withCString(text) : nullptr; }
// A name of a table of C strings, each "\\0" (a backslash and a zero) in it
// a NUL: a C string cannot hold one, a name can.
inline Ref<String> N(const char* text) {
  if (!text) return nullptr;
  std::string bytes(text);
  // Each two-character "\\0" becomes one NUL byte, so "A\\0X" turns into the three bytes A, NUL,
  // X; the search restarts after each replacement.
  for (size_t at; (at = bytes.find("\\0")) != std::string::npos;) bytes.replace(at, 2, 1, '\0');
  // The byte count is passed along so the NULs stay inside the string.
  return String::withBytes(bytes.data(), uint32_t(bytes.size()));
}

// An absent string prints as "<null>" so it can be compared as text, though a string holding
// exactly "<null>" looks the same.
inline std::string str(Ptr<const String> s) { return s ? std::string(s->view()) : std::string("<null>"); }

inline Ref<Array> numbers(std::initializer_list<int64_t> values) {
  auto array = make<Array>();
  for (int64_t v : values) array->add(Number::withI64(v));
  return array;
}

inline Ref<Array> load(const char* json, const char* source = "test") {
  return Contribution::loadText(S(json), S(source));
}

inline Ref<Contribution> contributionAt(const Ref<Array>& list, uint32_t i) {
  return cast<Contribution>(list->get(i));
}

inline Ref<Run> runAt(const Ref<Contribution>& c, uint32_t i) { return cast<Run>(c->runs->get(i)); }

inline uint32_t totalRuns(const Ref<Array>& contributions) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < contributions->count(); ++i) n += contributionAt(contributions, i)->runs->count();
  return n;
}

// Joins the pairs as key=value with commas, in the map's enumeration order, so {a: "1", b: 2}
// gives "a=1,b=2"; a value with no text shows "<null>".
inline std::string paramText(const Ref<Map>& params) {
  std::string out;
  for (uint32_t i = 0; i < params->count(); ++i) {
    auto key = cast<String>(params->enumAt(i));
    if (!out.empty()) out += ",";
    out += str(key) + "=" + str(BHelp::text(params->get(key)));
  }
  return out;
}

inline std::string readSample(const char* name) {
  // Opened in binary mode, so the file's bytes, line endings included, reach the test as they are.
  std::ifstream in(std::string(QUORL_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quorl::benchtest
