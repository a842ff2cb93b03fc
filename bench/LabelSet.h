// Labels of parts: what every view draws for the items it names.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/DrawnForm.h"

namespace quorl::chart {

// Labels of parts: the one rule of every drawn name.
//
// An item of a view (a bar row, a heat-map column, a summary panel) is
// named by parts of kinds the view fixes, in the order a reader needs them:
// a bar label has the series, its architecture, the level and the machine.
// Its whole text is its parts joined, each part after another standing
// after its kind's joint ("  " before the architecture); an empty part
// stands nowhere, joint and all. An item is its parts: items of the same
// parts are one item, and two items of other parts whose whole texts are
// the same ("foo" at "O2", and a series "foo O2") are alike at every room.
//
// Where the whole text does not fit the room, or reads as another item (a
// part of its own may hold a "…"), parts are cut, each by the reading rule
// among the texts of its own kind in the set (NameParts), never the label
// by its end, a part cut to nothing left out behind an ellipsis:
//   - a kind whose texts are the same in every item tells nothing: its part
//     goes first, to an ellipsis ("Quorl…AndLTO…O3" where every row is
//     "x86-64");
//   - then the parts that tell items apart are cut from the last kind
//     towards the first, the series and level staying whole longest: the
//     part being cut keeps at least what tells it from its kind, the parts
//     after it the same and what room is left shared between them.
// Every form made is checked on all the whole texts, through the piece
// index of NameParts: it fits the room, reads as its own item by readsAs
// and as no other item, so two different items never draw the same text.
// Where an item is not held to that at a room, forms() says so (Told):
// `wider` where a wider room would tell the items apart (the view then
// grows its room where it can: a heading row; the bar labels' column says
// "widen the window"), `alike` where no room would (the view then says so
// in its status).
//
// One part, one form: an item's last parts from the kind `oneFormFrom` on
// (a bar label's machine) are its tail, which other items of the set may
// hold too. Where the items holding a tail draw it cut in more than one
// way, and one of those forms fits every one of them and tells each apart,
// they all draw that one, the widest such. An item drawn whole stays whole.
//
// A whole text without a cut mark reads as itself alone, so an item drawn
// whole is judged by its twins alone: the piece index of the wholes is
// made only where a form must be cut.
//
// Part texts are copied; the set keeps the forms of the last room asked.
class LabelSet {
 public:
  enum class Told : uint8_t { apart, wider, alike };
  // A cut part keeps at least this many characters where it can: fewer
  // are hard to read, however well they tell the part apart.
  static constexpr uint32_t kFewestKept = 8;

  // joints[k]: what stands before a part of kind k after another part
  // (joints[0] is never drawn). Their count is the number of kinds.
  // oneFormFrom: the first kind of an item's tail (none by default).
  explicit LabelSet(std::vector<std::string> joints, uint32_t oneFormFrom = UINT32_MAX);
  ~LabelSet();
  LabelSet(LabelSet&&) noexcept;
  LabelSet& operator=(LabelSet&&) noexcept;

  // Adds an item of parts by kind ("" where it has none; kinds past the
  // span are empty) and answers its index: the index of the item of the
  // same parts when there is one.
  uint32_t add(std::span<const std::string_view> parts);
  uint32_t count() const;
  std::string_view whole(uint32_t item) const;
  std::string_view part(uint32_t item, uint32_t kind) const;

  // Makes the forms of the items asked for at a room, with those of every
  // item holding the tail of one asked (those made at this room and
  // measure are kept), and answers for the items asked: `apart` when each
  // fits the room, reads as its item and as no other.
  Told forms(std::span<const uint32_t> asked, int64_t room, const TextMeasure& measure);
  // An item's form as last made; nothing when not made at the last room.
  const std::optional<DrawnForm>& form(uint32_t item) const;
  // Whether the item's form as last made tells it apart.
  bool told(uint32_t item) const;
  // A room that holds a form telling every item apart, or -1 when some
  // item has no such form at any room: the widest of the items' narrowest
  // forms (each telling part at its shortest, the others left out).
  int64_t tellingRoom(const TextMeasure& measure);

 private:
  struct Data;
  std::unique_ptr<Data> d_;
};

}  // namespace quorl::chart
