// Short forms of a list of texts, each told from the others in its room.
//
//   NameParts     where each text parts from the others (its cut recipes
//                 and the index of its pieces), and its forms at a room
//   shortForms    the forms of a list of texts at one room
//   partedForms   the forms of names in two parts, the first kept whole
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/DrawnText.h"
#include "bench/ReadingIndex.h"

namespace quorl::chart {

// Where each of a list of texts parts from the others, and the short forms
// that keep them told apart in a room. A text that fits its room stands
// whole, whatever other texts begin or end with it; a longer one loses
// parts to ellipses ("\u2026") and keeps what tells it from the others:
// its beginning up to where it parts from every other text, or its end
// from where it does; where it parts from its nearest only in its middle,
// a short beginning and, between two ellipses, the words from the one
// where the two part. Each text takes the first of these that fits the
// room and reads as no other text of the list, so two different texts
// never get the same form wherever the room has one that tells them apart;
// no form is wider than its room nor cut inside a character, and a text is
// never shown whole where it does not fit.
//
// The partings are read off the texts' neighbours in the two sorted orders
// of a ReadingIndex once; whether a form reads as another text is looked up
// in that index. Telling the texts apart takes at most the index's
// allowance (ReadingIndex::earn: each form asked adds one text's share):
// where it is spent, a text takes the form its room allows, not told, and
// a lookup that could not be finished counts as reading as another text.
// The texts' bytes are read in place and must outlive the object.
class NameParts {
 public:
  // `distinct`: the caller knows no two texts are the same.
  explicit NameParts(const std::vector<std::string_view>& texts, bool distinct = false);
  ~NameParts();
  // With `wanted` (by text), the forms of the wanted texts alone; the
  // others are left empty.
  std::vector<std::string> forms(int64_t room, const TextMeasure& measure,
                                 const std::vector<uint8_t>* wanted = nullptr) const;

  // One form, and whether it tells its text apart: it reads as its own
  // text and as no other of the list.
  struct Form {
    std::string text;
    bool told = false;
  };
  // The form of text i (an index into the texts given) at a room; `width`
  // its own width in the measure, where the caller knows it.
  Form formOf(uint32_t i, int64_t room, const TextMeasure& measure, int64_t width = -1) const;
  // The same where whether a form tells the text apart is judged by the
  // caller (`tells`: it reads as no other text that matters, a part of the
  // list where the others do not stand beside it).
  using Judge = std::function<bool(std::string_view)>;
  Form formOf(uint32_t i, int64_t room, const TextMeasure& measure, int64_t width, const Judge& tells) const;
  // The narrowest form that tells text i apart at any room: the whole text;
  // its first word and its end as far as it parts from the others; its
  // beginning so far; its end so far; each cut form keeping `fewest`
  // characters where the text has more. Not told when none tells it apart.
  Form shortest(uint32_t i, const TextMeasure& measure, uint32_t fewest = 0) const;
  // Whether form f reads as a text of the list other than text i (any
  // text when i is out of range), or could not be known within the
  // allowance.
  bool readsAsOther(std::string_view f, uint32_t i) const;
  // A form of one of the texts is being made by the caller, who reads it
  // with readsAsOther: one text's share more of the index's allowance.
  void earn() const;
  // Whether form f reads as a text i (an index into the texts given) for
  // which `counts(i)` answers true: found through the piece index, so that
  // a judge among some of the texts costs what f's candidates number (or
  // could not be known within the allowance).
  bool readsAsAny(std::string_view f, const std::function<bool(uint32_t)>& counts) const;
  // The distinct texts, and which of them text i is.
  uint32_t distinctCount() const { return static_cast<uint32_t>(distinct_.size()); }
  const std::vector<std::string_view>& distinct() const { return distinct_; }
  uint32_t distinctOf(uint32_t i) const { return id_[i]; }
  // The texts that begin with `head`, each an index into the texts given
  // (the first of equal ones).
  std::vector<uint32_t> beginningWith(std::string_view head) const;

 private:
  void backed() const;  // back_ made
  bool misreads(std::string_view f, uint32_t d) const;
  Form formOfDistinct(uint32_t d, int64_t room, const TextMeasure& measure, int64_t width = -1,
                      const Judge* judge = nullptr) const;

  std::vector<std::string_view> distinct_;
  std::vector<uint32_t> id_;  // the distinct text of each text
  std::vector<uint32_t> firstOf_;  // by distinct text: its first index among the texts
  // By distinct text: the most bytes it shares with any other from the
  // front, and from the end.
  std::vector<uint32_t> front_;
  mutable std::vector<uint32_t> back_;  // made with the order from the end
  std::unique_ptr<ReadingIndex> index_;  // of the distinct texts
};

inline std::vector<std::string> shortForms(const std::vector<std::string_view>& texts, int64_t room,
                                           const TextMeasure& measure) {
  return NameParts(texts).forms(room, measure);
}

// A name of two parts: the first, its bytes up to `keptEnd`, stands whole
// wherever it fits the room; what is added after it, from byte `restAt` on
// (the bytes between join the two), is cut first, to what tells it from
// the additions to the same first part. restAt at the end: nothing added.
struct PartedName {
  std::string_view text;
  uint32_t keptEnd = 0, restAt = 0;
};
std::vector<std::string> partedForms(const std::vector<PartedName>& names, int64_t room, const TextMeasure& measure,
                                     const std::vector<uint8_t>* wanted = nullptr);

}  // namespace quorl::chart
