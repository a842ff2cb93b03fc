// Short forms and fitted texts of the charts: each fits its room as
// measured, is cut between characters and tells texts apart where it can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "NamesCorpus.h"
#include "Rounds.h"
#include "ScriptedDriver.h"
#include "bench/LabelSet.h"
#include "bench/NameParts.h"
#include "bench/ShortForms.h"
#include "bench/TextKeys.h"
#include "foundation/Array.h"
#include "foundation/String.h"
#include "ux/core/UXApplication.h"
#include "ux/headless/UXHeadlessDriver.h"

using namespace quorl;
using chart::TextMeasure;

namespace {

// A list of names as a view shows them, each escaped once.
std::vector<chart::ShownName> shownOf(const Array& names) {
  std::vector<chart::ShownName> out;
  for (uint32_t i = 0; i < names.count(); ++i) out.push_back(chart::ShownName::of(chart::RawName(cast<String>(names.get(i)))));
  return out;
}

const std::string kDots = "\xE2\x80\xA6";

// Without a driver so many pixels a character; the headless driver's 7 a
// byte at size 12 (the ellipsis 21).
class Measured : public ::testing::Test {
 protected:
  void TearDown() override { gDriver = saved_; }
  void useDriver(bool driver) {
    if (driver) gDriver = make<UXHeadlessDriver>();
    else gDriver.reset();
  }

 private:
  Ref<UXViewDriver> saved_ = gDriver;
};

// `bytes` of t rounded up to a whole character.
size_t wholeChars(std::string_view t, size_t bytes) {
  while (bytes < t.size() && (static_cast<uint8_t>(t[bytes]) & 0xC0) == 0x80) ++bytes;
  return bytes;
}

// The narrowest room surely holding a form that tells texts[i] from all
// others (its head or tail to where it parts, one ellipsis); INT64_MAX if none.
int64_t tellingRoom(const std::vector<std::string_view>& texts, size_t i, const TextMeasure& m) {
  const std::string_view t = texts[i];
  size_t front = 0, back = 0;
  bool frontNone = false, backNone = false;
  for (size_t j = 0; j < texts.size(); ++j) {
    const std::string_view o = texts[j];
    if (o == t) continue;
    size_t k = 0;
    while (k < t.size() && k < o.size() && t[k] == o[k]) ++k;
    frontNone = frontNone || k == t.size();
    front = std::max(front, k + 1);
    k = 0;
    while (k < t.size() && k < o.size() && t[t.size() - 1 - k] == o[o.size() - 1 - k]) ++k;
    backNone = backNone || k == t.size();
    back = std::max(back, k + 1);
  }
  int64_t room = INT64_MAX;
  if (!frontNone) room = m.widthOf(std::string(t.substr(0, wholeChars(t, std::min(front, t.size())))) + kDots);
  if (!backNone) {
    size_t from = t.size() - std::min(back, t.size());
    while (from > 0 && (static_cast<uint8_t>(t[from]) & 0xC0) == 0x80) --from;
    room = std::min(room, m.widthOf(kDots + std::string(t.substr(from))));
  }
  return room;
}

// Whether every ellipsis of a form stands for at least one character of its text.
bool ellipsesStandForSomething(std::string_view form, std::string_view text) {
  std::vector<std::string_view> pieces;
  for (size_t at = 0;;) {
    const size_t cut = form.find(kDots, at);
    pieces.push_back(form.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
    if (cut == std::string_view::npos) break;
    at = cut + kDots.size();
  }
  if (pieces.size() == 1) return true;
  if (!text.starts_with(pieces.front())) return false;
  size_t end = pieces.front().size();
  for (size_t k = 1; k + 1 < pieces.size(); ++k) {
    const size_t found = end + 1 > text.size() ? std::string_view::npos : text.find(pieces[k], end + 1);
    if (found == std::string_view::npos) return false;
    end = found + pieces[k].size();
  }
  return text.size() >= end + 1 + pieces.back().size() && text.ends_with(pieces.back());
}

// Every form fits its room, is cut between characters, is whole where it fits
// (whatever begins or ends with it), reads as its own text unless nothing
// fits, and as no other where the room can tell it apart.
void expectRules(const std::vector<std::string_view>& texts, const std::vector<std::string>& forms, int64_t room,
                 const TextMeasure& m, const std::string& row) {
  ASSERT_EQ(forms.size(), texts.size()) << row;
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_LE(m.widthOf(forms[i]), room) << row << ": " << forms[i];
    EXPECT_TRUE(String::withBytes(forms[i].data(), uint32_t(forms[i].size()))->isValidUtf8())
        << row << ": " << forms[i];
    if (m.widthOf(texts[i]) > room) EXPECT_NE(forms[i], texts[i]) << row;
    else EXPECT_EQ(forms[i], texts[i]) << row;
    EXPECT_TRUE(forms[i].empty() || chart::readsAs(forms[i], texts[i])) << row << ": " << forms[i] << " for " << texts[i];
    EXPECT_TRUE(ellipsesStandForSomething(forms[i], texts[i])) << row << ": " << forms[i] << " for " << texts[i];
    if (forms[i] == texts[i] || room < tellingRoom(texts, i, m)) continue;  // whole is all it can show
    for (size_t j = 0; j < texts.size(); ++j)
      EXPECT_FALSE(texts[i] != texts[j] && chart::readsAs(forms[i], texts[j]))
            << row << " in " << room << ": " << forms[i] << " for " << texts[i] << " reads as " << texts[j];
  }
}

TEST(ReadsAs, WholeEndsAndPiecesInOrder) {
  const struct {
    std::string form;
    const char* name;
    bool reads;
  } rows[] = {
      {"abc", "abc", true},
      {"ab", "abc", false},  // no ellipsis: whole, the name equal to it alone
      {"abd", "abc", false},
      {"abcd", "abc", false},
      {"", "abc", false},
      {"a" + kDots + "c", "abc", true},
      {"a" + kDots + "c", "ac", true},
      {"ab" + kDots + "bc", "abc", false},  // the ends may not overlap
      {"ab" + kDots + "bc", "abbc", true},
      {"a" + kDots + "b", "abc", false},  // the last piece ends the name
      {"ab" + kDots, "abc", true},
      {kDots + "bc", "abc", true},
      {kDots + "ab", "abc", false},
      {"a" + kDots + "x" + kDots + "y" + kDots + "z", "a_x_y_z", true},
      {"a" + kDots + "y" + kDots + "x" + kDots + "z", "a_x_y_z", false},  // the pieces between in order
      {"a" + kDots + "a" + kDots + "z", "a_z", false},  // nor overlapping the first
      {"a" + kDots + "z" + kDots + "z", "a_z", false},  // nor the last
      {"a" + kDots + "z" + kDots + "z", "a_zz", true},
      {"a" + kDots + "x" + kDots + "x" + kDots + "z", "a_x_z", false},  // each piece after the one before
      {kDots, "anything", true},
      {"a\\" + kDots + "c", "a\\\xE2\x80\xA6" "c", true},  // a shown name's own "…", escaped: no cut
      {"a\\" + kDots + "c", "a\\xc", false},
      {"a\\\\" + kDots, "a\\\\c", true},  // an escaped backslash, then a cut
      {"ab" + kDots + "\\" + kDots, "ab\\x", false},  // the last cut is the first: its end, "\…", ends the name
      {"ab" + kDots + "\\" + kDots, "abc\\\xE2\x80\xA6", true},
  };
  for (const auto& r : rows) EXPECT_EQ(chart::readsAs(r.form, r.name), r.reads) << r.form << " as " << r.name;
}

// The piece index offers exactly the texts a form reads as, whichever run
// or piece it reads them through, and stops when told: over texts sharing
// long ends around random letters, two numbered places, a short word of
// {a, b, c, d} or repeated words, some texts twice, and forms cut from them
// with up to two pieces between (longer than a gram at times), a character
// changed at times. Once its allowance is spent, a lookup still offers no
// text the form does not read as, answers that none reads only where it
// offered every one, and a lookup not finished counts as reading.
TEST(ReadsAs, ReadingIndexOffersTheTextsAFormReadsAs) {
  std::mt19937 rng(58);
  int unfinished = 0;
  const std::string ends[] = {"", "xy", "spectral_norm_power_iteration_"};
  const auto some = [&](size_t most, const char* letters) {
    std::string out;
    for (size_t k = rng() % (most + 1); k > 0; --k) out += letters[rng() % std::strlen(letters)];
    return out;
  };
  for (int round = 0; round < test::rounds(400); ++round) {
    const std::string front = ends[rng() % 3], back = ends[rng() % 3];
    const uint32_t kind = rng() % 4, side = 2 + rng() % 12;
    std::set<std::string> distinct;
    for (size_t n = 1 + rng() % 300; distinct.size() < n;) {
      std::string t = front;
      if (kind == 0) t += some(16, "abc");
      if (kind == 1) t += "n" + std::to_string(rng() % side) + " r" + std::to_string(rng() % side);
      if (kind == 2) t += "_" + some(8, "abcd") + "_";
      for (size_t k = kind == 3 ? 1 + rng() % 5 : 0; k > 0; --k) t += std::vector<std::string>{"ab ", "ba ", "abab "}[rng() % 3];
      distinct.insert(t + back);
      if (kind == 1 && distinct.size() == side * side) break;
    }
    std::vector<std::string> texts(distinct.begin(), distinct.end());
    for (size_t k = rng() % 3; k > 0; --k) texts.push_back(texts[rng() % texts.size()]);  // equal texts
    std::shuffle(texts.begin(), texts.end(), rng);
    const chart::ReadingIndex index(std::vector<std::string_view>(texts.begin(), texts.end()));
    for (int k = 0; k < 40; ++k) {
      const bool spent = k >= 20;
      if (k == 20) index.spend(index.workLeft());
      const std::string& t = texts[rng() % texts.size()];
      const auto upTo = [&](size_t from) { return from + rng() % (t.size() - from + 1); };
      size_t at[6] = {upTo(0)};
      for (size_t p = 1; p < 6; ++p) at[p] = upTo(at[p - 1]);
      std::string f = t.substr(0, at[0]) + kDots;
      for (size_t p = 1; p + 1 < 5; p += 2)
        if (at[p] < at[p + 1] && rng() % 2) f += t.substr(at[p], at[p + 1] - at[p]) + kDots;
      f = rng() % 5 == 0 ? t : f + t.substr(at[5]);
      if (rng() % 4 == 0) f = kDots + t.substr(at[0], std::min<size_t>(at[5] - at[0], 1 + rng() % 10)) + kDots;  // a piece alone
      if (!f.empty() && rng() % 3 == 0) f[rng() % f.size()] = 'c';  // maybe inside an ellipsis: then no ellipsis there
      std::set<uint32_t> offered, reads;
      const auto reading = index.reading(f, [&](uint32_t i) { return offered.insert(i), false; });
      for (uint32_t i = 0; i < texts.size(); ++i)
        if (chart::readsAs(f, texts[i])) reads.insert(i);
      unfinished += reading == chart::ReadingIndex::Reading::unknown;
      // A lookup whose form's first piece begins few texts (or which is a
      // whole text) reads them within its own free steps: it finishes.
      const std::string_view head = std::string_view(f).substr(0, f.find(kDots));
      const auto few = std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
        return f.find(kDots) == std::string::npos ? t == f : t.starts_with(head);
      });
      const bool mayStop = spent && 2 * uint64_t(few) + 1 > chart::ReadingIndex::kLookupFree;
      EXPECT_EQ(reading, mayStop && reading == chart::ReadingIndex::Reading::unknown ? reading : chart::ReadingIndex::Reading::none) << f;
      EXPECT_TRUE(std::includes(reads.begin(), reads.end(), offered.begin(), offered.end())) << f;
      if (reading == chart::ReadingIndex::Reading::none) EXPECT_EQ(offered, reads) << "round " << round << ": " << f;
      const bool any = index.anyReading(f, [](uint32_t) { return true; });
      EXPECT_TRUE(any == !reads.empty() || (spent && any)) << f;
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(unfinished, 0);
}

TEST_F(Measured, FitTextCutsToTheMeasuredRoomBetweenCharacters) {
  const struct {
    const char* text;
    int64_t room;
    bool driver;
    std::string expected;
  } rows[] = {
      {"abcdef", 60, false, "abcdef"},        {"abcdef", 59, false, "abcd" + kDots},  // 10 a character, ellipsis one
      {"abcdef", 50, false, "abcd" + kDots},  {"abcdef", 49, false, "abc" + kDots},
      {"abcdef", 10, false, kDots},           {"abcdef", 9, false, ""},
      {"", 0, false, ""},                     {"abcdef", 42, true, "abcdef"},
      {"abcdef", 41, true, "ab" + kDots},  // the ellipsis is three bytes wide
      {"\xD0\x96\xD0\x96\xD0\x96", 42, true, "\xD0\x96\xD0\x96\xD0\x96"},
      {"\xD0\x96\xD0\x96\xD0\x96", 41, true, "\xD0\x96" + kDots},
      {"\xE6\x97\xA5\xE6\x97\xA5", 41, true, kDots},  // 21 + 3 bytes is too wide
      {"\xE6\x97\xA5\xE6\x97\xA5", 42, true, "\xE6\x97\xA5\xE6\x97\xA5"},
      // Two flags in a row are two characters; the escapes of one UTF-8
      // sequence one ("\xE2\x80\x8B", "\xE2\x80" cut short), of stray bytes each its own.
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 39, false, "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7" + kDots},
      {"ab\\xE2\\x80\\x8Bcd", 100, false, "ab" + kDots},
      {"ab\\xE2\\x80cd", 95, false, "ab" + kDots},
      {"ab\\xE2\\x80\\x8Bcd", 150, false, "ab\\xE2\\x80\\x8B" + kDots},
      {"ab\\x80\\x80cd", 75, false, "ab\\x80" + kDots},
      {"ab\\xEF\\xBB\\xBFcd", 100, false, "ab" + kDots},  {"ab\\xF4\\x8F\\xBF\\xBFcd", 100, false, "ab" + kDots},
  };
  for (const auto& r : rows) {
    useDriver(r.driver);
    EXPECT_EQ(chart::fitText(r.text, r.room, TextMeasure{12, 10}), r.expected) << r.text << " in " << r.room;
  }
}

TEST_F(Measured, ShortFormsTellTextsApartInTheirRoom) {
  const std::string_view scalar = "spectral_norm_power_iteration_variant_scalar_with_double_precision_accumulators";
  const std::string_view simd = "spectral_norm_power_iteration_variant_simd_with_double_precision_accumulators";
  // Machines that a node and a rack tell apart together, neither alone.
  const std::vector<std::string_view> places = {"lab node 12 in rack 34 of west", "lab node 12 in rack 35 of west",
                                                "lab node 13 in rack 34 of west", "lab node 13 in rack 35 of west"},
                                      marks = {"lab node 1 in rack 3 of west", "lab node 1 in rack 34 of west",
                                               "lab node 11 in rack 3 of west", "lab node 11 in rack 34 of west"};
  // Settings as the heat map's columns carry them: texts that part twice.
  std::vector<std::string> settings;
  const char* cpus[] = {"AMD EPYC 7763 64-Core Processor", "Apple M2 Max", "SiFive U74-MC RISC-V Quad Core"};
  for (int m = 0; m < 60; ++m)
    for (const char* opt : {"O0", "O2", "O3"})
      settings.push_back(std::string(m % 2 ? "arm64 " : "x86-64 ") + opt + " " + cpus[m % 3] + " #" + std::to_string(m));
  const struct {
    const char* what;
    std::vector<std::string_view> texts;
    int64_t room;
    bool driver;
    std::vector<std::string> expected;  // empty: the rules alone
  } rows[] = {
      {"texts that part twice", std::vector<std::string_view>(settings.begin(), settings.end()), 130, false, {}},
      {"short texts stand whole", {"alpha", "beta", "alpha"}, 70, false, {"alpha", "beta", "alpha"}},
      {"the beginning tells them apart", {"alpha_benchmark_long_name", "beta_benchmark_long_name"}, 120, false,
       {"alpha_" + kDots + "_name", "beta_b" + kDots + "_name"}},
      {"the end tells them apart",
       {"matrix_multiplication_single_precision_blocked_tiled_1024",
        "matrix_multiplication_single_precision_blocked_tiled_2048"},
       160, false, {"matrix_m" + kDots + "ed_1024", "matrix_m" + kDots + "ed_2048"}},
      {"parting words that begin alike, in the middle", {scalar, simd}, 330, false,
       {"spectral" + kDots + "scalar_with_double_prec" + kDots, "spectral" + kDots + "simd_with_double_precis" + kDots}},
      {"the same, measured by the driver", {scalar, simd}, 231, true, {}},
      {"two partings: a window from an earlier word",
       {scalar, "spectral_norm_power_iteration_version_scalar_with_double_precision_accumulators", simd,
        "spectral_norm_power_iteration_version_simd_with_double_precision_accumulators"},
       330, false, {}},
      {"a middle window that reaches the end fills the room",
       {"AMD EPYC 7763 64-Core Processor #1 arm64 O0", "AMD EPYC 7763 64-Core Processor #2 arm64 O0",
        "AMD EPYC 7763 64-Core Processor #1 arm64 O3"},
       130, false, {"AM" + kDots + "1 arm64 O0", "AMD" + kDots + "2 arm64 " + kDots, "AMD EP" + kDots + "m64 O3"}},
      {"two places that tell together: the word of each, the marks around them where they fit", places, 100, false, {kDots + " 12" + kDots + "34 o" + kDots, kDots + " 12" + kDots + "35 o" + kDots,
                    kDots + " 13" + kDots + "34 o" + kDots, kDots + " 13" + kDots + "35 o" + kDots}},
      {"the same where a mark parts them: the word it begins, the word it ends", marks, 100, false,
       {kDots + " 1 " + kDots + " 3 o" + kDots, kDots + " 1 " + kDots + " 34 " + kDots, kDots + " 11 " + kDots + " 3 " + kDots,
        kDots + " 11" + kDots + "34 o" + kDots}},
      {"the same, widened outwards with the room left", places, 150, false,
       {kDots + "de 12 " + kDots + " 34 of" + kDots, kDots + "de 12 " + kDots + " 35 of" + kDots,
        kDots + "de 13 " + kDots + " 34 of" + kDots, kDots + "de 13 " + kDots + " 35 of" + kDots}},
      {"one form may not stand for two texts",
       {"matrix_multiplication_single_precision_blocked_tiled_1024",
        "matrix_multiplication_single_precision_transposed_1024"},
       340, false, {}},
      {"CamelCase words part where no mark stands",
       {"SpectralNormPowerIterationVariantScalarWithDoublePrecision",
        "SpectralNormPowerIterationVariantSimdWithDoublePrecision",
        "SpectralNormPowerIterationVariantAvxWithDoublePrecision",
        "SpectralNormPowerIterationAlternativeAvxWithDoublePrecision"},
       120, false,
       {"Sp" + kDots + "ScalarWi" + kDots, "Sp" + kDots + "SimdWith" + kDots, "Sp" + kDots + "VariantA" + kDots,
        "Sp" + kDots + "Alternat" + kDots}},
      {"a text that begins another", {"bench_quick_sort_of_integers", "bench_quick_sort_of_integers_large"}, 200,
       false, {}},
      {"a room too small for any form", {"abcdefgh", "abcdefgi"}, 5, false, {"", ""}},
      {"a room of one ellipsis", {"abcdefgh", "abcdefgi"}, 10, false, {kDots, kDots}},
  };
  for (const auto& r : rows) {
    useDriver(r.driver);
    const TextMeasure m{12, 10};
    const std::vector<std::string> forms = chart::shortForms(r.texts, r.room, m);
    if (!r.expected.empty()) {
      EXPECT_EQ(forms, r.expected) << r.what;
    }
    expectRules(r.texts, forms, r.room, m, r.what);
  }
}

// Names of other scripts at every room from nothing to whole; they part
// once the room holds a few characters of each.
TEST_F(Measured, NamesOfOtherScriptsFitEveryRoom) {
  const std::string cyr = "\xD1\x83\xD0\xBC\xD0\xBD\xD0\xBE\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5_\xD0\xBC\xD0\xB0"
                          "\xD1\x82\xD1\x80\xD0\xB8\xD1\x86_\xD0\xB1\xD0\xBB\xD0\xBE\xD0\xBA_",
                    jp = "\xE8\xA1\x8C\xE5\x88\x97\xE3\x81\xAE\xE7\xA9\x8D_\xE5\x8D\x98\xE7\xB2\xBE\xE5\xBA\xA6_\xE3\x83"
                         "\x96\xE3\x83\xAD\xE3\x83\x83\xE3\x82\xAF_",
                    cyr1 = cyr + "1024", cyr2 = cyr + "2048", jp1 = jp + "1024", jp2 = jp + "2048";
  const std::vector<std::string_view> cyrillic = {
      cyr1, cyr2, "\xD1\x81\xD0\xBE\xD1\x80\xD1\x82\xD0\xB8\xD1\x80\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0"};
  const std::vector<std::string_view> japanese = {jp1, jp2, "\xE4\xB8\xA6\xE3\x81\xB9\xE6\x9B\xBF\xE3\x81\x88"};
  for (const bool driver : {false, true})
    for (const auto* texts : {&cyrillic, &japanese}) {
      useDriver(driver);
      const TextMeasure m{12, 7};
      int64_t widest = 0;
      for (std::string_view t : *texts) widest = std::max(widest, m.widthOf(t));
      for (int64_t room = 0; room <= widest; ++room)
        expectRules(*texts, chart::shortForms(*texts, room, m), room, m,
                    std::string(driver ? "driver " : "") + "room " + std::to_string(room));
    }
}

// Generated names: CamelCase, snake_case, other scripts, shared ends, one-character edits.
std::vector<std::string> generatedNames(std::mt19937& rng) {
  static const std::vector<std::string> camel = {"Spectral", "Norm", "Power", "Iteration", "Variant", "Matrix",
                                                 "Multiply", "Blocked", "Tiled", "Fft", "Radix", "Scalar",
                                                 "Simd", "Avx", "With", "Double", "Precision", "N", "Body"};
  static const std::vector<std::string> snake = {"matrix", "multiplication", "single", "precision", "blocked",
                                                 "tiled", "transposed", "1024", "2048", "fft", "radix", "2", "4"};
  static const std::vector<std::string> letters = {"a", "b", "Z", "_", "7", " ", "\xD0\xB6", "\xCE\xBB",
                                                   "\xD9\x85", "\xD7\x90", "\xE8\xA1\x8C",
                                                   "\xE3\x83\x96", "\xF0\x9F\x98\x80"};
  const auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  const auto words = [&](const std::vector<std::string>& from, size_t n, const char* mark) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += (k && *mark ? mark : "") + pick(from);
    return out;
  };
  const auto chars = [&](size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += pick(letters);
    return out;
  };
  const size_t count = 2 + rng() % 10;
  const int kind = static_cast<int>(rng() % 4);
  std::vector<std::string> names;
  const std::string before = kind == 0 ? words(camel, 2 + rng() % 4, "") : kind == 1 ? words(snake, 2 + rng() % 4, "_")
                                                                                    : chars(rng() % 30);
  const std::string after = kind == 0 ? words(camel, rng() % 4, "") : kind == 1 ? "_" + words(snake, rng() % 3, "_")
                                                                               : chars(rng() % 30);
  for (size_t k = 0; k < count; ++k) {
    if (kind == 3 && !names.empty()) {
      // A character changed, put in or left out anywhere in another name.
      std::string t = names[rng() % names.size()];
      const size_t at = rng() % (t.size() + 1);
      size_t from = at;
      while (from > 0 && from < t.size() && (static_cast<uint8_t>(t[from]) & 0xC0) == 0x80) --from;
      size_t to = from;
      if (to < t.size()) do ++to; while (to < t.size() && (static_cast<uint8_t>(t[to]) & 0xC0) == 0x80);
      names.push_back(t.substr(0, from) + (rng() % 3 ? pick(letters) : "") + (rng() % 2 ? t.substr(to) : t.substr(from)));
      continue;
    }
    const std::string middle =
        kind == 0 ? words(camel, 1 + rng() % 2, "") : kind == 1 ? words(snake, 1 + rng() % 2, "_") : chars(1 + rng() % 4);
    names.push_back(before + (kind == 1 ? "_" : "") + middle + after);
  }
  return names;
}

// Forms of generated names keep the rules at any room, measured by the
// platform's driver and without one.
TEST_F(Measured, GeneratedNamesReadAsTheirOwnAlone) {
  Ref<UXViewDriver> platform = uxMakePlatformDriver();
  const int rounds = test::rounds(2000);
  for (const Ref<UXViewDriver>& driver : {Ref<UXViewDriver>(), platform}) {
    gDriver = driver;
    ASSERT_GT((TextMeasure{12, 7}.widthOf("W")), 0);
    std::mt19937 rng(46);
    for (int round = 0; round < rounds; ++round) {
      const std::vector<std::string> names = generatedNames(rng);
      const std::vector<std::string_view> texts(names.begin(), names.end());
      const TextMeasure m{12, 7};
      int64_t widest = 0;
      for (std::string_view t : texts) widest = std::max(widest, m.widthOf(t));
      for (int k = 0; k < 3; ++k) {
        const int64_t room = m.widthOf(kDots) + static_cast<int64_t>(rng() % static_cast<uint64_t>(widest + 8));
        expectRules(texts, chart::shortForms(texts, room, m), room, m,
                    "round " + std::to_string(round) + (driver ? " driver" : ""));
      }
      if (HasFailure()) return;
    }
  }
}

// Names in two parts (bar labels, heat map settings): the first part stays
// whole where it fits; forms read as no other where the rest can be told apart.
TEST_F(Measured, PartedNamesKeepTheirFirstPartWhole) {
  {
    // As wide as its room: whole; a pixel less cuts the second part.
    useDriver(false);
    const std::vector<chart::PartedName> names = {{"arm64 O0 AMD EPYC 7763", 8, 9}, {"arm64 O0 AMD EPYC 9654", 8, 9}};
    EXPECT_EQ(chart::partedForms(names, 220, {10, 10}), (std::vector<std::string>{"arm64 O0 AMD EPYC 7763",
                                                                                   "arm64 O0 AMD EPYC 9654"}));
    EXPECT_EQ(chart::partedForms(names, 219, {10, 10}),
              (std::vector<std::string>{"arm64 O0 AMD EP" + kDots + " 7763", "arm64 O0 AMD EP" + kDots + " 9654"}));
  }
  const std::vector<std::string> firsts = {"quorl  arm64 O3", "C++ (clang)  x86-64", "x86-64 O0", "arm64"};
  for (const bool driver : {false, true}) {
    useDriver(driver);
    std::mt19937 rng(47);
    for (int round = 0; round < 300; ++round) {
      const std::vector<std::string> rests = generatedNames(rng);
      std::vector<std::string> texts;
      texts.reserve(rests.size());  // the names view them
      std::vector<size_t> firstOf;
      std::vector<chart::PartedName> names;
      for (const std::string& rest : rests) {
        const std::string& first = firsts[firstOf.emplace_back(rng() % 2)];
        const auto kept = static_cast<uint32_t>(first.size());
        names.push_back({texts.emplace_back(first + "  " + rest), kept, kept + 2});
      }
      const TextMeasure m{11, 6};
      const int64_t room = 60 + static_cast<int64_t>(rng() % 200);
      const std::vector<std::string> forms = chart::partedForms(names, room, m);
      ASSERT_EQ(forms.size(), texts.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        const std::string row = "round " + std::to_string(round) + " in " + std::to_string(room) + ": " + forms[i];
        EXPECT_LE(m.widthOf(forms[i]), room) << row;
        EXPECT_TRUE(chart::readsAs(forms[i], texts[i])) << row;
        const std::string& first = firsts[firstOf[i]];
        // Whole where it fits, with the mark of the rest's cut where there is one.
        EXPECT_TRUE(m.widthOf(forms[i] == texts[i] ? first : first + kDots) > room || forms[i].starts_with(first)) << row;
        // The rests after the same first part, and the room they are left.
        std::vector<std::string_view> same;
        size_t self = 0;
        for (size_t j = 0; j < texts.size(); ++j)
          if (firstOf[j] == firstOf[i]) {
            if (j == i) self = same.size();
            same.push_back(rests[j]);
          }
        // A pixel less: a measure may round the two parts apart down.
        if (forms[i] == texts[i] || room - m.widthOf(first + "  ") - 1 < tellingRoom(same, self, m)) continue;
        for (size_t j = 0; j < texts.size(); ++j)
          EXPECT_FALSE(texts[j] != texts[i] && chart::readsAs(forms[i], texts[j])) << row << " for " << texts[i] << " / " << texts[j];
      }
      if (HasFailure()) return;
    }
  }
}

// The forms of each room are kept while the Strings stay: asked again, they
// take not one measurement.
TEST_F(Measured, FormsAreKeptPerRoomWhileTheStringsStay) {
  auto driver = make<ScriptedDriver>();
  gDriver = driver;
  auto names = make<Array>();
  names->add(String::withCString("bench_quick_sort_of_integers_small"));
  names->add(String::withCString("bench_quick_sort_of_integers_large"));
  names->add(nullptr);
  const TextMeasure m{12, 7};
  const auto measured = [&] {
    return std::count_if(driver->calls.begin(), driver->calls.end(),
                         [](const std::string& c) { return c.starts_with("textWidth"); });
  };
  chart::ShortForms forms;
  std::vector<chart::ShownName> shown = shownOf(*names);
  const std::vector<chart::DrawnForm> narrow = forms.of(shown, 120, m), wide = forms.of(shown, 180, m);
  EXPECT_EQ(narrow[2], "");
  EXPECT_NE(wide, narrow);
  driver->calls.clear();
  EXPECT_EQ(forms.of(shown, 120, m), narrow);
  EXPECT_EQ(forms.of(shown, 180, m), wide);
  EXPECT_EQ(measured(), 0);
  // Forms of many rooms: only the most recent few are kept.
  for (int64_t room = 40; room < 400; ++room) forms.of(shown, room, m);
  EXPECT_EQ(forms.roomsKept(), chart::ShortForms::kRoomsKept);
  driver->calls.clear();
  forms.of(shown, 399, m);
  EXPECT_EQ(measured(), 0);
  shown[1] = chart::ShownName::of(chart::RawName(String::withCString("bench_quick_sort_of_integers_tiny")));
  EXPECT_TRUE(forms.of(shown, 120, m)[1].text().ends_with("tiny"));
  EXPECT_GT(measured(), 0);
}

// Copies of a text draw one form, whichever copy comes first, also where
// letter case alone tells texts apart.
TEST_F(Measured, CopiesOfATextDrawOneForm) {
  std::mt19937 rng(12);
  const std::vector<std::string> words = {"AMD EPYC 9654 96-Core Processor (lab cluster west, rack 7, slot 12)",
                                          "Amd Epyc 9654 96-Core Processor (lab cluster west, rack 7, slot 13)",
                                          "Ampere Altra Max M128-30 (lab cluster west, rack 7, slot 12)",
                                          "amd epyc 7763", "AMD EPYC 7764", "quorl", "QuorlReleaseWithDebugInfoAndLTO"};
  for (int round = 0; round < test::rounds(200); ++round) {
    std::vector<std::string> pool;
    for (uint32_t k = 2 + rng() % 5; k > 0; --k) pool.push_back(words[rng() % words.size()]);
    auto names = make<Array>();
    std::vector<std::string> texts;
    for (uint32_t k = 2 + rng() % 30; k > 0; --k) {
      texts.push_back(pool[rng() % pool.size()]);
      names->add(String::withCString(texts.back().c_str()));
    }
    chart::ShortForms forms;
    const std::vector<chart::DrawnForm>& shown = forms.of(shownOf(*names), 40 + int64_t(rng() % 400), TextMeasure{12, 7});
    for (size_t i = 0; i < texts.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (texts[i] == texts[j]) EXPECT_EQ(shown[i], shown[j]) << "round " << round << ": " << texts[i];
    if (HasFailure()) return;
  }
}

// Whether some form of ASCII text i (beginning, a window, end, with
// ellipses between) fits the room and reads as it alone.
bool someFormTells(const std::vector<std::string_view>& texts, size_t i, int64_t room, const TextMeasure& m) {
  const std::string t(texts[i]);
  const size_t n = t.size();
  const auto tells = [&](const std::string& f) {
    if (m.widthOf(f) > room || !chart::readsAs(f, t)) return false;
    for (std::string_view o : texts)
      if (o != t && chart::readsAs(f, o)) return false;
    return true;
  };
  if (tells(t)) return true;
  for (size_t h = 0; h < n; ++h)
    for (size_t tail = 0; h + tail < n; ++tail) {
      if (m.widthOf(t.substr(0, h) + kDots + t.substr(n - tail)) > room) break;
      if (tells(t.substr(0, h) + kDots + t.substr(n - tail))) return true;
      for (size_t a = h + 1; a < n - tail; ++a)
        for (size_t b = a + 1; b + tail < n; ++b)
          if (tells(t.substr(0, h) + kDots + t.substr(a, b - a) + kDots + t.substr(n - tail))) return true;
    }
  return false;
}

// Many names sharing long beginnings and endings, parting in a middle
// word; and names of repeated words in rooms of 8 and 9 characters: every
// form reads as its own name alone wherever some form could. The same
// names in letters of either case, as a view draws them (ShortForms): read
// with letter case ignored too, names apart by letter case alone one name.
TEST_F(Measured, FormsReadAsNoOtherAmongManyAndRepeatedWords) {
  const TextMeasure m{12, 7};
  static const char* const words[] = {"radix", "norm", "power", "tiled", "scalar", "double", "simd", "avx"};
  std::mt19937 rng(49);
  std::set<std::string> many;  // sorted, distinct
  for (int i = 0; i < 700; ++i)
    many.insert(std::string("spectral_norm_iteration_") + words[rng() % 8] + "_" + words[rng() % 8] +
                   std::to_string(i % 50) + "_with_double_precision");
  const std::vector<std::string_view> manyViews(many.begin(), many.end());
  for (const int64_t room : {m.widthOf(std::string(26, 'x')), m.widthOf(std::string(40, 'x'))})
    expectRules(manyViews, chart::shortForms(manyViews, room, m), room, m, "many in " + std::to_string(room));
  // Round 0: two words in turn, parting only where a word repeats.
  const std::set<std::string> named = {"norm simd norm simd avx", "norm simd norm avx simd", "norm simd avx norm simd",
                                          "simd norm simd norm avx"};
  for (int round = 0; round < test::rounds(300); ++round) {
    std::set<std::string> names = round == 0 ? named : std::set<std::string>();
    const std::string a = words[rng() % 8], b = words[rng() % 8];
    for (int k = 0; round > 0 && k < 2 + int(rng() % 5); ++k) {
      std::string name;
      for (int w = 0; w < 3 + int(rng() % 3); ++w) name += (w ? " " : "") + (rng() % 3 ? (w % 2 ? a : b) : std::string(words[rng() % 8]));
      names.insert(name);
    }
    const std::vector<std::string_view> texts(names.begin(), names.end());
    for (const int chars : {8, 9}) {
      const int64_t room = m.widthOf(std::string(size_t(chars), 'x'));
      const std::vector<std::string> forms = chart::shortForms(texts, room, m);
      expectRules(texts, forms, room, m, "round " + std::to_string(round));
      const chart::NameParts parts(texts);
      for (size_t i = 0; i < texts.size(); ++i) {
        const bool misread = std::any_of(texts.begin(), texts.end(), [&](std::string_view o) {
          return o != texts[i] && chart::readsAs(forms[i], o);
        });
        EXPECT_FALSE(misread && someFormTells(texts, i, room, m)) << chars << ": " << forms[i] << " for " << texts[i];
        // A form says whether it tells, the last resort's as well.
        const chart::NameParts::Form f = parts.formOf(uint32_t(i), room, m);
        EXPECT_EQ(f.text, forms[i]) << texts[i];
        EXPECT_EQ(f.told, !misread && chart::readsAs(forms[i], texts[i])) << chars << ": " << forms[i] << " for " << texts[i];
      }
      // A cut form that reads, case ignored, as another name is made anew
      // where some form tells it; every other form is the byte rule's.
      // Round 0: at 8, "simd simd simd" has a twin by letter case, and no
      // form tells it by its bytes ("s…imd s…" reads as the twin and more);
      // at 9, "- Aa…1 12" tells "- Aa 1 1 12" by its bytes, not case ignored.
      std::set<std::string> cased;
      if (round == 0 && chars == 8) cased = {"sImD simd simd", "simd sIMd RadIx simd", "simd simd Radix simd", "simd simd simd"};
      if (round == 0 && chars == 9) cased = {"- Aa 1 1 12", "- aa 1 12", "7 Aa 1", "7 Aa 1 a -"};
      for (const std::string_view t : cased.empty() ? texts : std::vector<std::string_view>())
        for (std::string c : {std::string(t), std::string(t)}) {
          for (char& ch : c) ch = rng() % 4 ? ch : char(std::toupper(ch));
          cased.insert(c);
        }
      auto array = make<Array>();
      std::vector<std::string> folded;
      for (const std::string& c : cased) folded.push_back(textkeys::folded(c)), array->add(String::withCString(c.c_str()));
      const std::vector<std::string_view> casedViews(cased.begin(), cased.end()), foldedViews(folded.begin(), folded.end());
      chart::ShortForms shortForms;
      const std::vector<chart::DrawnForm>& drawn = shortForms.of(shownOf(*array), room, m);
      const std::vector<std::string> byBytes = chart::shortForms(casedViews, room, m);
      for (size_t i = 0; i < folded.size(); ++i) {
        const auto misreads = [&](std::string_view f) {  // a whole text reads as itself alone
          return f.find(kDots) != std::string_view::npos && std::any_of(folded.begin(), folded.end(), [&](const std::string& o) {
                   return o != folded[i] && chart::readsAs(textkeys::folded(f), o);
                 });
        };
        if (misreads(byBytes[i])) EXPECT_FALSE(misreads(drawn[i].text()) && someFormTells(foldedViews, i, room, m)) << drawn[i];
        else EXPECT_EQ(drawn[i], byBytes[i]) << "round " << round;
      }
    }
    if (HasFailure()) return;
  }
}

// A bar row's parts: series, architecture, level, machine.
const std::vector<std::string> kBarJoints = {"", "  ", " ", "  "};

std::vector<std::string_view> partsOf(const std::vector<std::string>& p) { return {p.begin(), p.end()}; }

// Labels of parts keep series and level, cut each part among its kind,
// drop what tells nothing, and say when they cannot fit.
TEST_F(Measured, LabelsOfPartsKeepWhatTellsThemApart) {
  useDriver(false);
  const TextMeasure m{11, 6};
  chart::LabelSet set(kBarJoints);
  const std::vector<std::vector<std::string>> items = {
      {"QuorlReleaseWithDebugInfoAndLTO", "x86-64", "O3", "AMD EPYC 9654 (rack 7, slot 12)"},
      {"QuorlReleaseWithDebugInfoAndPGO", "x86-64", "O3", "AMD EPYC 9654 (rack 7, slot 12)"},
      {"QuorlReleaseWithDebugInfoAndLTO", "x86-64", "O2", "AMD EPYC 9654 (rack 7, slot 12)"},
      {"QuorlReleaseWithDebugInfoAndLTO", "x86-64", "O3", "Ampere Altra Max (rack 7, slot 12)"},
      {"quorl", "x86-64", "O3", "Ampere Altra Max (rack 7, slot 12)"},
  };
  std::vector<uint32_t> all;
  for (const auto& p : items) all.push_back(set.add(partsOf(p)));
  EXPECT_EQ(set.add(partsOf(items[1])), all[1]);  // the same whole: the same item
  EXPECT_EQ(set.whole(all[4]), "quorl  x86-64 O3  Ampere Altra Max (rack 7, slot 12)");
  // Wide: whole. Narrower: the machine is cut first, then the shared
  // architecture dropped, then the series cut by what tells it.
  EXPECT_EQ(set.forms(all, 6 * 75, m), chart::LabelSet::Told::apart);
  EXPECT_EQ(*set.form(all[0]), set.whole(all[0]));
  EXPECT_EQ(set.forms(all, 6 * 52, m), chart::LabelSet::Told::apart);
  EXPECT_EQ(*set.form(all[0]), "QuorlReleaseWithDebugInfoAndLTO  x86-64 O3  AMD " + kDots + "12)");
  EXPECT_EQ(*set.form(all[3]), "QuorlReleaseWithDebugInfoAndLTO  x86-64 O3  Ampe" + kDots + "12)");
  EXPECT_EQ(set.forms(all, 6 * 26, m), chart::LabelSet::Told::apart);
  for (uint32_t i : all) EXPECT_TRUE(set.form(i)->text().starts_with(i == all[4] ? "quorl" : "Quorl")) << *set.form(i);
  EXPECT_TRUE(set.form(all[0])->text().find("LTO" + kDots + " O3  ") != std::string::npos) << *set.form(all[0]);
  EXPECT_TRUE(set.form(all[1])->text().find("PGO" + kDots + " O3  ") != std::string::npos) << *set.form(all[1]);
  // Too narrow for any telling form: said, so that the room can grow.
  EXPECT_EQ(set.forms(all, 6 * 6, m), chart::LabelSet::Told::wider);
  const int64_t room = set.tellingRoom(m);
  EXPECT_GT(room, 6 * 6);
  EXPECT_EQ(set.forms(all, room, m), chart::LabelSet::Told::apart) << room;
  // One item that begins another: whole where it fits, the longer one cut
  // to a form that does not read as it.
  chart::LabelSet prefix(kBarJoints);
  const uint32_t a = prefix.add(partsOf({"quorl", "x86-64", "O3"})),
                 b = prefix.add(partsOf({"quorl", "x86-64", "O3", "AMD EPYC 9654"}));
  const uint32_t both[] = {a, b};
  EXPECT_EQ(prefix.forms(both, 6 * 100, m), chart::LabelSet::Told::apart);
  EXPECT_EQ(*prefix.form(a), "quorl  x86-64 O3");
  EXPECT_EQ(*prefix.form(b), "quorl  x86-64 O3  AMD EPYC 9654");
  EXPECT_EQ(prefix.forms(both, 6 * 20, m), chart::LabelSet::Told::apart);
  EXPECT_EQ(*prefix.form(a), "quorl  x86-64 O3");
  EXPECT_FALSE(chart::readsAs(prefix.form(b)->text(), prefix.whole(a))) << *prefix.form(b);
  // Parts left out: one ellipsis where it meets a cut part's, the mark
  // after parts left out at the end, no joint bare where a part is cut to nothing.
  const struct {
    std::vector<std::vector<std::string>> items;
    int64_t room;
    std::string first;  // the first item's form
  } left[] = {
      {{{"BetaReleaseWithDebugInfo", "arm64", "", "Apple M2"}, {"BetaReleaseWithDebugInfo", "arm64", "", "Ampere Altra Max (rack 7, slot 12)"}},
       74, kDots + "  Apple M2"},
      {{{"BetaReleaseWithDebugInfo", "arm64", "", "Ampere Altra Max (rack 7, slot 12)"}, {"quorl", "arm64", "O3", "Ampere Altra Max (rack 7, slot 12)"}},
       128, "BetaReleas" + kDots + "DebugInfo" + kDots},
      {{{"BetaReleaseWithDebugInfo", "x86-64", "O2", "AMD EPYC 9654 (rack 7, slot 12)"}, {"C++ (clang)", "x86-64"}},
       95, kDots + "O2  AMD E" + kDots + " 12)"},
  };
  for (const auto& l : left) {
    chart::LabelSet cut(kBarJoints);
    std::vector<uint32_t> these;
    for (const auto& p : l.items) these.push_back(cut.add(partsOf(p)));
    EXPECT_EQ(cut.forms(these, l.room, m), chart::LabelSet::Told::apart) << l.first;
    EXPECT_EQ(*cut.form(these[0]), l.first);
  }
  // One machine, one form: the narrow form a long series leaves it is
  // drawn beside the short series too where it tells that row there ("…e x"
  // at 20 characters), not where it reads as the short series' other
  // machine ("… x" at 16).
  for (const auto& [chars, shared] : {std::pair{20, true}, std::pair{16, false}}) {
    chart::LabelSet one(kBarJoints, 3);
    const uint32_t rows[] = {one.add(partsOf({"s", "", "", "Machine alpha one x"})),
                             one.add(partsOf({"series long", "", "", "Machine alpha one x"})),
                             one.add(partsOf({"s", "", "", "Machine alpha two x"}))};
    EXPECT_EQ(one.forms(rows, 6 * chars, m), chart::LabelSet::Told::apart);
    const std::string shortRow(one.form(rows[0])->text()), longRow(one.form(rows[1])->text());
    EXPECT_EQ(shortRow.substr(1) == longRow.substr(11), shared) << shortRow << " | " << longRow;
    EXPECT_FALSE(chart::readsAs(shortRow, one.whole(rows[2]))) << shortRow;
  }
  // Items are their parts: "foo" at O2 and a series "foo O2" read alike at every room.
  chart::LabelSet twins(kBarJoints);
  const uint32_t two[] = {twins.add(partsOf({"foo", "", "O2"})), twins.add(partsOf({"foo O2"}))};
  EXPECT_TRUE(two[0] != two[1] && twins.forms(two, 600, m) == chart::LabelSet::Told::alike && twins.tellingRoom(m) < 0);
}

// Texts of what a reader sees as characters (a letter with its grave, emoji with
// a variation selector, a skin tone or joined, flags, Hebrew with its point,
// escapes of shown names): every cut and every piece of a form stands between two.
TEST_F(Measured, CutsFallBetweenWhatAReaderSeesAsCharacters) {
  static const char* const seen[] = {"a", "Z", " ", "e\xCC\x80", "\xE2\x9D\xA4\xEF\xB8\x8F", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x92\xBB", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "\xF0\x9F\x87\xBF\xF0\x9F\x87\xA6",
      "\xD7\xA9\xD6\xB8", "\\t", "\\xFF", "\\\\", "\\\xE2\x80\xA6", "\\xE2\\x80\\x8B", "\\xF0\\x9F\\x98"};
  useDriver(false);
  const TextMeasure m{12, 7};
  std::mt19937 rng(57);
  for (int round = 0; round < test::rounds(200) && !HasFailure(); ++round) {
    std::vector<std::string> texts(2 + rng() % 4);
    std::set<std::pair<size_t, size_t>> between;  // (text, byte) where a cut may fall
    for (size_t k = 0; k < texts.size(); ++k)
      for (size_t c = 0, chars = 3 + rng() % 16; c <= chars; ++c) between.insert({k, (texts[k] += c ? seen[rng() % std::size(seen)] : "").size()});
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    for (int64_t room = 7; room < 160; room += 7 + int64_t(rng() % 9)) {
      const std::vector<std::string> forms = chart::shortForms(views, room, m);
      for (size_t k = 0; k < texts.size(); ++k) {
        const std::string_view t = texts[k];
        for (int64_t r = room - 7; r < room; ++r)  // every room, the forms' rooms sparsely
          if (const std::string fit = chart::fitText(t, r, m); fit != t && !fit.empty())
            EXPECT_TRUE(between.count({k, fit.size() - kDots.size()})) << fit;
        std::string_view f = forms[k];  // its pieces, each where it stands in the text
        for (size_t at = 0, piece = 0, cut; !f.empty(); f.remove_prefix(cut == f.npos ? f.size() : cut + kDots.size()), ++piece) {
          const std::string_view p = f.substr(0, cut = chart::findCut(f));
          const size_t from = cut == std::string_view::npos ? t.size() - p.size() : piece == 0 ? 0 : t.find(p, at);
          EXPECT_TRUE(between.count({k, from}) && between.count({k, from + p.size()})) << forms[k] << " of " << t;
          at = from + p.size();
        }
      }
    }
  }
}

// Generated labels of parts, narrow to wide: `apart` from the telling room
// on, and then every form fits and reads as its own item alone.
TEST_F(Measured, LabelsOfPartsReadAsTheirOwnItemAlone) {
  using namestest::NameKind;
  Ref<UXViewDriver> platform = uxMakePlatformDriver();
  for (const Ref<UXViewDriver>& driver : {Ref<UXViewDriver>(), platform}) {
    gDriver = driver;
    std::mt19937 rng(53);
    const TextMeasure m{11, 6};
    for (int round = 0; round < test::rounds(150); ++round) {
      const auto kind = [&] { return NameKind(rng() % size_t(NameKind::count)); };
      auto series = namestest::generatedNames(rng, kind(), 1 + rng() % 4);
      // Every third round a series ending in a "…" of its own; every third an item
      // of other parts whose whole is another's ("foo  x86-64" of no architecture).
      if (round % 3 == 1) series.push_back(series[0].substr(0, 5) + kDots);
      const auto machines = namestest::generatedNames(rng, kind(), 1 + rng() % 12);
      const std::vector<std::string> archs = {"x86-64", "arm64"}, levels = {"O2", "O3"};
      // `late` takes the same labels with forms asked halfway: what it
      // worked out for the first half must not stand for the whole.
      chart::LabelSet set(kBarJoints, 3), late(kBarJoints, 3);  // the machine one form where one fits
      std::vector<uint32_t> items;
      const size_t count = 3 + rng() % 30;
      for (size_t k = 0; k < count; ++k) {
        const std::vector<std::string> texts = {series[rng() % series.size()], archs[rng() % (1 + rng() % 2)],
                                                levels[rng() % 2], machines[rng() % machines.size()]};
        const auto parts = partsOf(texts);
        items.push_back(set.add(parts));
        late.add(parts);
        if (k == count / 2) {
          // Every other round in another measure, at a room asked again below.
          const int64_t halfway = 60 + rng() % 200;
          late.forms(items, round % 2 ? 160 : halfway, round % 2 ? TextMeasure{11, 7} : m);
        }
        const std::vector<std::string> twin = {texts[0] + "  " + texts[1], "", texts[2], texts[3]};
        if (k == 0 && round % 3 == 2) items.push_back(set.add(partsOf(twin))), late.add(partsOf(twin));
      }
      const std::string row = "round " + std::to_string(round) + (driver ? " driver" : "");
      const int64_t telling = set.tellingRoom(m);
      ASSERT_TRUE(telling >= 0 || round % 3 != 0) << row;
      for (const int64_t room : {int64_t(20), int64_t(60 + rng() % 200), int64_t(160), telling, int64_t(2000)}) {
        const chart::LabelSet::Told told = set.forms(items, room, m);
        EXPECT_EQ(late.forms(items, room, m), told) << row << " in " << room;
        for (uint32_t i : items) EXPECT_EQ(late.form(i), set.form(i)) << row << " in " << room;
        if (telling >= 0 && room >= telling) EXPECT_EQ(told, chart::LabelSet::Told::apart) << row << " in " << room;
        EXPECT_TRUE(round % 3 != 2 || told == chart::LabelSet::Told::alike) << row << " in " << room;
        std::vector<namestest::DrawnItem> drawn;
        for (uint32_t i : items) {
          const std::string f(set.form(i)->text());
          if (told == chart::LabelSet::Told::apart) EXPECT_LE(m.widthOf(f), room) << row << ": " << f;
          EXPECT_FALSE(f.ends_with(" ")) << row << ": a part cut to nothing, unmarked, in " << f;
          drawn.push_back({std::string(set.whole(i)), f});
        }
        if (told == chart::LabelSet::Told::apart) namestest::expectToldApart(drawn, row + " in " + std::to_string(room));
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace

// A whole text holding a cut mark of its own reads as the texts its pieces
// fit, as any form does: it is told apart only where no other fits them.
TEST(NameParts, AWholeTextWithACutMarkIsReadByItsPieces) {
  const std::string marked = "ab" + kDots + "yz", fitting = "abcxyz", other = "abzz";
  const chart::NameParts names(std::vector<std::string_view>{marked, fitting, other});
  const chart::TextMeasure m{12, 7};
  EXPECT_FALSE(names.formOf(0, 1000, m).told);
  EXPECT_TRUE(names.formOf(2, 1000, m).told);
}
