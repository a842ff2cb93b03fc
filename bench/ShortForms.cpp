// The short forms of an Array of Strings (ShortForms.h).
#include "bench/ShortForms.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/Array.h"
#include "ux/core/UXApplication.h"
#include "ux/core/UXViewDriver.h"

namespace quorl::chart {

// A reader takes "AMD EPYC 9…)" for "Amd Epyc 9654 … slot 13)" as well:
// forms are read with letter case ignored too. The texts folded (A-Z as
// a-z), in a PieceIndex, find the texts a form could read as; and a text whose beginning (or end) runs further alike with a
// neighbour once folded than in its bytes is the one whose form may read
// as another folded, where the byte rule took it as told. Texts equal once
// folded read as one name.
struct ShortForms::Folded {
  std::vector<std::string_view> given;  // the texts as given, in the Strings held
  FoldedTexts folded;
  std::vector<uint8_t> caseTold;  // by text given: told by its bytes further than folded
  PieceIndex index;  // of the texts folded

  // Copies of one text stand together in the front order (ties by bytes),
  // so that the flag one of them earns is given to all of them.
  explicit Folded(const std::vector<std::string_view>& views)
      : given(views), folded(views, views), index(std::vector<std::string_view>(folded.texts.begin(), folded.texts.end())) {
    const std::vector<std::string>& texts = folded.texts;
    caseTold.assign(views.size(), 0);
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
    mark(folded.front, false);
    mark(folded.back, true);
    const std::vector<uint32_t>& front = folded.front;
    for (size_t r = 0; r < front.size();) {
      size_t end = r + 1;
      uint8_t told = caseTold[front[r]];
      for (; end < front.size() && views[front[end]] == views[front[r]]; ++end) told |= caseTold[front[end]];
      for (; r < end; ++r) caseTold[front[r]] = told;
    }
  }

  // Whether form f reads, case ignored, as a text other than text i (and
  // than those equal to it folded).
  bool readsAsOther(std::string_view f, uint32_t i) const {
    const std::string g = textkeys::folded(f);
    const std::vector<std::string>& texts = folded.texts;
    return index.anyReading(g, [&](uint32_t k) { return texts[k] != texts[i]; });
  }
};

ShortForms::ShortForms() = default;
ShortForms::~ShortForms() = default;

std::vector<std::string> ShortForms::formsAt(int64_t room, const TextMeasure& measure) const {
  if (isParted_) return partedForms(parted_, room, measure);
  std::vector<std::string> forms = parts_->forms(room, measure);
  // The forms of texts that part later for a reader are read again, case
  // ignored, and made anew where they read as another text.
  // Copies of a text take the form made for the first of them.
  std::unordered_map<std::string_view, uint32_t> madeFor;
  for (uint32_t i = 0; i < forms.size(); ++i) {
    if (!folded_->caseTold[i]) continue;
    const auto [first, added] = madeFor.try_emplace(folded_->given[i], i);
    if (!added) {
      forms[i] = forms[first->second];
      continue;
    }
    if (!folded_->readsAsOther(forms[i], i)) continue;
    const NameParts::Judge tells = [&](std::string_view f) { return !folded_->readsAsOther(f, i); };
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
  for (uint32_t i = 0; same && i < n; ++i) {
    const Ref<String> s = cast<String>(texts.get(i));
    same = s == sources_[i] && (!s || s->byteLength() == lengths_[i]);
  }
  if (!same) {
    sources_.assign(n, Ref<String>());
    lengths_.assign(n, 0);
    std::vector<std::string_view> views(n);
    for (uint32_t i = 0; i < n; ++i) {
      sources_[i] = cast<String>(texts.get(i));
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
      folded_ = std::make_unique<Folded>(views);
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
