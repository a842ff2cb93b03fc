// The short forms of an Array of Strings, kept per room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/NameParts.h"
#include "foundation/String.h"

namespace quorl {
class Array;
class Object;
class UXViewDriver;
}

namespace quorl::chart {

// The short forms of an Array of Strings (a missing one shows as nothing),
// each reading as its own text alone with letter case ignored too (where
// the byte rule of NameParts tells "AMD…" from "Amd…", a reader does not).
// The partings are made again only when the Strings change, and the forms
// of the last few rooms are kept, each with the measure and the driver that
// measured it: a picture of thousands of names is drawn at every scroll
// step, and at every step of a window being resized.
class ShortForms {
 public:
  ShortForms();
  ~ShortForms();
  const std::vector<std::string>& of(const Array& texts, int64_t room, const TextMeasure& measure);
  // The same of names in two parts: partsOf gives a String's keptEnd and
  // restAt (PartedName), the same for a String at every call.
  using PartsOf = std::function<std::pair<uint32_t, uint32_t>(const String&)>;
  const std::vector<std::string>& of(const Array& texts, int64_t room, const TextMeasure& measure,
                                     const PartsOf& partsOf);

  static constexpr size_t kRoomsKept = 4;
  size_t roomsKept() const { return kept_.size(); }

 private:
  struct Key {
    int64_t room;
    TextMeasure measure;
    const UXViewDriver* driver;
    bool operator==(const Key&) const = default;
  };
  struct Kept {
    Key key;
    std::vector<std::string> forms;
  };
  std::vector<Ref<String>> sources_;  // held, so that no other String takes an address
  std::vector<Ref<Object>> objects_;  // the same as the Array holds them: compared without a cast
  std::vector<uint32_t> lengths_;
  std::unique_ptr<NameParts> parts_;
  std::vector<PartedName> parted_;  // with partsOf: each String's parts
  bool isParted_ = false;
  struct Folded;
  std::unique_ptr<Folded> folded_;  // without partsOf: the texts as read with letter case ignored
  std::vector<std::string> formsAt(int64_t room, const TextMeasure& measure) const;
  std::vector<Kept> kept_;  // the most recent first
};

}  // namespace quorl::chart
