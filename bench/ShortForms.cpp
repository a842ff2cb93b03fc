// The short forms of an Array of Strings (ShortForms.h).
#include "bench/ShortForms.h"

#include <algorithm>
#include <memory>

#include "foundation/Array.h"
#include "ux/core/UXApplication.h"
#include "ux/core/UXViewDriver.h"

namespace quorl::chart {

// A reader takes "AMD EPYC 9…)" for "Amd Epyc 9654 … slot 13)" as well:
// forms are read with letter case ignored too. The distinct texts folded
// (A-Z as a-z), in a PieceIndex, find the texts a form could read as; and
// a text whose beginning (or end) runs further alike with a neighbour once
// folded than in its bytes is the one whose form may read as another
// folded, where the byte rule took it as told. Texts equal once folded read
// as one name. Where no text holds a capital, folding changes none and no
// text is marked: nothing is folded, sorted or indexed.
struct ShortForms::Folded {
  std::vector<std::uint8_t> caseTold;  // by distinct text: told by its bytes further than folded
  std::unique_ptr<FoldedTexts> folded;  // where some text holds a capital
  mutable std::unique_ptr<PieceIndex> index;  // of the texts folded, made on first need

  explicit Folded(const std::vector<std::string_view>& views) : caseTold(views.size(), 0) {
    const bool capitals = std::any_of(views.begin(), views.end(), [](std::string_view v) {
      return std::any_of(v.begin(), v.end(), [](char c) { return textkeys::fold(static_cast<uint8_t>(c)) != static_cast<uint8_t>(c); });
    });
    if (!capitals) return;
    folded = std::make_unique<FoldedTexts>(views, views);
    const std::vector<std::string>& texts = folded->texts;
    // Along each order, the bytes two neighbours share folded and as they
    // are; where the most shared with either neighbour folded is more than
    // the bytes share, the text parts later for a reader.
    const auto mark = [&](const std::vector<uint32_t>& order, bool fromEnd) {
      const auto shared = [&](std::string_view a, std::string_view b, bool fold) {
        size_t k = 0;
        const size_t m = std::min(a.size(), b.size());
        const auto at = [&](std::string_view t, size_t i) {
          const auto c = static_cast<uint8_t>(fromEnd ? t[t.size() - 1 - i] : t[i]);
          return fold ? textkeys::fold(c) : c;
        };
        while (k < m && at(a, k) == at(b, k)) ++k;
        return k;
      };
      for (size_t r = 0; r + 1 < order.size(); ++r) {
        const uint32_t a = order[r], b = order[r + 1];
        if (texts[a] == texts[b]) continue;  // one name to a reader
        if (shared(views[a], views[b], true) > shared(views[a], views[b], false)) caseTold[a] = caseTold[b] = 1;
      }
    };
    mark(folded->front, false);
    mark(folded->back, true);
  }

  // Whether form f reads, case ignored, as a text other than distinct text
  // d (and than those equal to it folded), or could not be read within the
  // index's allowance; `earn`: a form of d is being made (one share more).
  bool readsAsOther(std::string_view f, uint32_t d, bool earn = false) const {
    const std::vector<std::string>& texts = folded->texts;
    if (!index) index = std::make_unique<PieceIndex>(std::vector<std::string_view>(texts.begin(), texts.end()), folded->front);
    if (earn) index->earn();
    return index->anyReading(textkeys::folded(f), [&](uint32_t k) { return texts[k] != texts[d]; });
  }
};

ShortForms::ShortForms() = default;
ShortForms::~ShortForms() = default;

std::vector<std::string> ShortForms::formsAt(int64_t room, const TextMeasure& measure) const {
  if (isParted_) return partedForms(parted_, room, measure);
  std::vector<std::string> forms = parts_->forms(room, measure);
  // The forms of texts that part later for a reader are read again, case
  // ignored, and made anew where they read as another text. Copies of a
  // text take the form made for the first of them.
  std::vector<uint8_t> made(folded_->caseTold.size(), 0);
  std::vector<uint32_t> firstOf(folded_->caseTold.size(), 0);
  for (uint32_t i = 0; i < forms.size(); ++i) {
    const uint32_t d = parts_->distinctOf(i);
    if (!folded_->caseTold[d]) continue;
    if (made[d]) {
      forms[i] = forms[firstOf[d]];
      continue;
    }
    made[d] = 1, firstOf[d] = i;
    if (!folded_->readsAsOther(forms[i], d, true)) continue;
    const NameParts::Judge tells = [&](std::string_view f) { return !folded_->readsAsOther(f, d); };
    forms[i] = parts_->formOf(i, room, measure, -1, tells).text;
  }
  return forms;
}

const std::vector<std::string>& ShortForms::of(const Array& texts, int64_t room, const TextMeasure& measure) {
  return of(texts, room, measure, PartsOf());
}

const std::vector<std::string>& ShortForms::of(const Array& texts, int64_t room, const TextMeasure& measure,
                                               const PartsOf& partsOf) {
  const uint32_t n = texts.count();
  bool same = (parts_ || isParted_) && n == sources_.size() && isParted_ == static_cast<bool>(partsOf);
  for (uint32_t i = 0; same && i < n; ++i)
    same = texts.get(i).get() == objects_[i].get() && (!sources_[i] || sources_[i]->byteLength() == lengths_[i]);
  if (!same) {
    sources_.assign(n, Ref<String>());
    objects_.assign(n, Ref<Object>());
    lengths_.assign(n, 0);
    std::vector<std::string_view> views(n);
    for (uint32_t i = 0; i < n; ++i) {
      objects_[i] = texts.get(i);
      sources_[i] = i > 0 && objects_[i] == objects_[i - 1] ? sources_[i - 1] : cast<String>(objects_[i]);
      if (!sources_[i]) continue;
      lengths_[i] = sources_[i]->byteLength();
      views[i] = drawnText(*sources_[i]);
    }
    isParted_ = static_cast<bool>(partsOf);
    parted_.clear();
    if (isParted_) {
      for (uint32_t i = 0; i < n; ++i) {
        const auto [keptEnd, restAt] = sources_[i] ? partsOf(*sources_[i]) : std::pair<uint32_t, uint32_t>{0, 0};
        const auto size = static_cast<uint32_t>(views[i].size());
        parted_.push_back({views[i], std::min(keptEnd, size), std::min(restAt, size)});
      }
      parts_.reset();
    } else {
      parts_ = std::make_unique<NameParts>(views);
      folded_ = std::make_unique<Folded>(parts_->distinct());
    }
    kept_.clear();
  }
  const Key key{room, measure, gDriver.get()};
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.key == key; });
  if (it == kept_.end()) {
    if (kept_.size() == kRoomsKept) kept_.pop_back();
    kept_.insert(kept_.begin(), Kept{key, formsAt(room, measure)});
  } else if (it != kept_.begin()) {
    std::rotate(kept_.begin(), it, it + 1);
  }
  return kept_.front().forms;
}

}  // namespace quorl::chart
