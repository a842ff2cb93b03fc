// Drawn forms: the third kind of a name, what a view draws for it.
//
//   DrawnForm   a shown name whole, or cut from it where a reader sees one
//               character end and the next begin, a "…" at each cut, the
//               places of the marks known; or a text of the view's own
//   FormMaker   the one maker of drawn forms: from shown names (whole, fitted
//               to a room, or as a short-forms maker cut them) and from a
//               view's own texts (numbers, captions, notes)
//
// A surface draws drawn forms alone (ChartCanvas::text), so that no view
// draws a raw name, or a text cut inside an escape: the cuts of a form are
// made by the short-forms makers (NameParts, LabelSet, ShortForms) and
// fitText, all at charStarts of a shown text, and handed over here.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/DrawnText.h"
#include "bench/ShownNames.h"

namespace quorl::chart {

class DrawnForm {
 public:
  // Nothing drawn.
  DrawnForm() = default;
  std::string_view text() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  bool empty() const { return text_.empty(); }
  // The byte offsets of the cut marks, in order: none where the form is its
  // name whole (a name's own "…" is shown escaped, "\…", and marks none).
  const std::vector<uint32_t>& cuts() const { return cuts_; }
  bool isCut() const { return !cuts_.empty(); }

  friend bool operator==(const DrawnForm& a, const DrawnForm& b) { return a.text_ == b.text_; }
  friend bool operator==(const DrawnForm& a, std::string_view b) { return a.text_ == b; }
  friend std::ostream& operator<<(std::ostream& out, const DrawnForm& f) { return out << f.text_; }

 private:
  friend class FormMaker;
  explicit DrawnForm(std::string text);
  std::string text_;
  std::vector<uint32_t> cuts_;
};

class FormMaker {
 public:
  // A shown name whole, and fitted to a room (fitText: its longest
  // beginning that fits, with the mark after it; nothing where not even
  // the mark fits).
  static DrawnForm whole(const ShownName& name) { return DrawnForm(std::string(name.text())); }
  static DrawnForm fit(const ShownName& name, int64_t room, const TextMeasure& measure) {
    return DrawnForm(fitText(name.text(), room, measure));
  }
  // A form a short-forms maker made of a shown text (its whole, or cut at
  // its charStarts with the marks of its cuts).
  static DrawnForm made(std::string form) { return DrawnForm(std::move(form)); }
  // A text of the view's own, never a name: a number, a caption, a note,
  // whole and fitted to a room as a shown name is.
  static DrawnForm own(std::string_view text) { return DrawnForm(std::string(text)); }
  static DrawnForm fitOwn(std::string_view text, int64_t room, const TextMeasure& measure) {
    return DrawnForm(fitText(text, room, measure));
  }
};

}  // namespace quorl::chart
