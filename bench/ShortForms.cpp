// The short forms of a list of shown names (ShortForms.h).
#include "bench/ShortForms.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "ux/core/UXApplication.h"
#include "ux/core/UXViewDriver.h"

namespace quorl::chart {

// A reader takes "AMD EPYC 9…)" for "Amd Epyc 9654 … slot 13)" as well:
// every cut form is read again with letter case ignored, through the names
// folded (A-Z as a-z: their own NameParts, whose piece index finds what a
// form reads as) where its reading by its bytes does not answer that, and
// made anew where it reads as another name. Texts
// equal once folded read as one name. Where no text holds a capital,
// folding changes none: nothing is folded or indexed.
struct ShortForms::Folded {
  std::vector<std::string> texts;             // by distinct text, folded; none without a capital
  mutable std::unique_ptr<NameParts> parts;   // of the texts folded, made on first need
  std::vector<uint8_t> twinned;               // by distinct text: another is equal to it folded

  explicit Folded(const std::vector<std::string_view>& views) {
    const bool capitals = std::any_of(views.begin(), views.end(), [](std::string_view v) {
      return std::any_of(v.begin(), v.end(), [](char c) { return textkeys::fold(static_cast<uint8_t>(c)) != static_cast<uint8_t>(c); });
    });
    if (!capitals) return;
    for (const std::string_view v : views) texts.push_back(textkeys::folded(v));
    std::unordered_map<std::string_view, uint32_t> firstOf;
    twinned.assign(texts.size(), 0);
    for (uint32_t d = 0; d < texts.size(); ++d)
      if (const auto [it, added] = firstOf.try_emplace(texts[d], d); !added) twinned[d] = twinned[it->second] = 1;
  }
  bool any() const { return !texts.empty(); }
  const NameParts& names() const {
    if (!parts) parts = std::make_unique<NameParts>(std::vector<std::string_view>(texts.begin(), texts.end()));
    return *parts;
  }
  // Whether form f reads, case ignored, as a text other than distinct text
  // d (and than those equal to it folded), or could not be read within the
  // index's allowance; `earn`: a form of d is being made (one share more).
  bool readsAsOther(std::string_view f, uint32_t d, bool earn = false) const {
    if (earn) names().earn();
    return names().readsAsOther(textkeys::folded(f), d);
  }
};

namespace {

// A form of text t folded (`folded`) in t's own letters: each piece taken
// from t where it stands in the text folded, as the reading rule finds it.
std::string inCase(std::string_view t, std::string_view folded, std::string_view f) {
  const size_t first = findCut(f);
  if (first == std::string_view::npos) return std::string(t);
  const size_t last = rfindCut(f), tail = f.size() - last - kEllipsis.size();
  std::string out(t.substr(0, first));
  size_t at = first;
  for (size_t p = first + kEllipsis.size(); p < last;) {
    const size_t next = findCut(f, p);
    const size_t found = folded.find(f.substr(p, next - p), at);
    out.append(kEllipsis).append(t.substr(found, next - p));
    at = found + (next - p);
    p = next + kEllipsis.size();
  }
  return out.append(kEllipsis).append(t.substr(t.size() - tail));
}

// Whether f holds a letter: a byte that folding takes for its other case
// (the byte 32 apart), where it takes every other byte for itself alone.
bool holdsLetter(std::string_view f) {
  return std::any_of(f.begin(), f.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return textkeys::fold(b) == textkeys::fold(b ^ 0x20);
  });
}

}  // namespace

ShortForms::ShortForms() = default;
ShortForms::~ShortForms() = default;

std::vector<std::string> ShortForms::formsAt(int64_t room, const TextMeasure& measure) const {
  if (!folded_->any()) return parts_->forms(room, measure);
  // Each cut form is read again, case ignored, and made anew where it reads
  // as another name (a whole text reads as itself alone). Where its reading
  // by its bytes answers that, it is not looked up again. A form without
  // letters reads, case ignored, as the texts it reads as by its bytes. A
  // form the byte rule did not tell apart (it reads as another text, could
  // not be read within the allowance, or no telling form fits) is not made
  // anew: a form told apart case ignored is told apart by its bytes
  // wherever no other text is equal to its own once folded (a twin), and
  // the byte rule found none. It stays as the room allows, its reading
  // alike. Copies of a text take the form made for the first of them.
  const uint32_t D = parts_->distinctCount();
  std::vector<std::string> forms(lengths_.size());
  std::vector<uint8_t> made(D, 0);
  std::vector<uint32_t> firstOf(D, 0);
  for (uint32_t i = 0; i < forms.size(); ++i) {
    const uint32_t d = parts_->distinctOf(i);
    if (made[d]) {
      forms[i] = forms[firstOf[d]];
      continue;
    }
    made[d] = 1, firstOf[d] = i;
    NameParts::Form byBytes = parts_->formOf(i, room, measure);
    forms[i] = std::move(byBytes.text);
    if (findCut(forms[i]) == std::string_view::npos) continue;
    if (byBytes.told ? !holdsLetter(forms[i]) : !folded_->twinned[d]) continue;
    if (!folded_->readsAsOther(forms[i], d, true)) continue;
    // Made among the names folded, where their partings are, in the text's
    // own letters where that fits; else among the text's own recipes.
    const NameParts::Form f = folded_->names().formOf(d, room, measure);
    std::string own = f.told ? inCase(parts_->distinct()[d], folded_->texts[d], f.text) : std::string();
    if (f.told && measure.widthOf(own) <= room) {
      forms[i] = std::move(own);
      continue;
    }
    const NameParts::Judge tells = [&](std::string_view g) { return !folded_->readsAsOther(g, d); };
    forms[i] = parts_->formOf(i, room, measure, -1, tells).text;
  }
  return forms;
}

const std::vector<DrawnForm>& ShortForms::of(std::span<const ShownName> names, int64_t room,
                                             const TextMeasure& measure) {
  const size_t n = names.size();
  bool same = parts_ && n == sources_.size();
  for (size_t i = 0; same && i < n; ++i)
    same = names[i].sameAs(sources_[i]) && names[i].text().size() == lengths_[i];
  if (!same) {
    sources_.assign(names.begin(), names.end());
    lengths_.resize(n);
    std::vector<std::string_view> views(n);
    for (size_t i = 0; i < n; ++i) {
      views[i] = sources_[i].text();
      lengths_[i] = static_cast<uint32_t>(views[i].size());
    }
    parts_ = std::make_unique<NameParts>(views);
    folded_ = std::make_unique<Folded>(parts_->distinct());
    kept_.clear();
  }
  const Key key{room, measure, gDriver.get()};
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
  if (it == kept_.end()) {
    if (kept_.size() == kRoomsKept) kept_.pop_back();
    std::vector<DrawnForm> forms;
    for (std::string& f : formsAt(room, measure)) forms.push_back(FormMaker::made(std::move(f)));
    kept_.insert(kept_.begin(), Kept{key, std::move(forms)});
  } else if (it != kept_.begin()) {
    std::rotate(kept_.begin(), it, it + 1);
  }
  return kept_.front().forms;
}

}  // namespace quorl::chart
