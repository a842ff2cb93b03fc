// The short forms of a list of shown names, kept per room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/DrawnForm.h"
#include "bench/NameParts.h"
#include "bench/ShownNames.h"

namespace quorl {
class UXViewDriver;
}

namespace quorl::chart {

// The short forms of a list of shown names (none shows as nothing), each
// reading as its own text alone with letter case ignored too (where the
// byte rule of NameParts tells "AMD…" from "Amd…", a reader does not). The
// partings are made again only when the names change, and the forms of the
// last few rooms are kept, each with the measure and the driver that
// measured it: a picture of thousands of names is drawn at every scroll
// step, and at every step of a window being resized.
class ShortForms {
 public:
  ShortForms();
  ~ShortForms();
  const std::vector<DrawnForm>& of(std::span<const ShownName> names, int64_t room, const TextMeasure& measure);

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
    std::vector<DrawnForm> forms;
  };
  // The names the partings were made of, held (no other String takes an
  // address), and their lengths (a String could grow in place).
  std::vector<ShownName> sources_;
  std::vector<uint32_t> lengths_;
  std::unique_ptr<NameParts> parts_;
  struct Folded;
  std::unique_ptr<Folded> folded_;  // the texts as read with letter case ignored
  std::vector<std::string> formsAt(int64_t room, const TextMeasure& measure) const;
  std::vector<Kept> kept_;  // the most recent first
};

}  // namespace quorl::chart
