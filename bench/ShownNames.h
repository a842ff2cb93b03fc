// Names as the views show them: each through Stdio::lineOf, the one escape
// that makes different names draw different texts (invisible characters,
// blanks at the ends, tabs and controls, bytes that are not UTF-8 shown by
// their escapes). The model keeps the names as they came; a view takes the
// shown text where it takes a name from the model, never in between.
//
// A view asks for the same few names at every rebuild and draw: each name
// String is escaped once and answers the same shown String from then on,
// so that what is kept per String downstream (the short forms' partings)
// stays. Names no round has asked for lately are let go.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "foundation/String.h"

namespace quorl {
class Machine;
}

namespace quorl::chart {

// The one join of shown parts, for every view: a name made of parts (a bar
// label's series and architecture, a machine's CPU and GPU, a heat-map
// setting and its machine) is shown part by part, each through
// Stdio::lineOf (at most `limit` bytes of it), the joints between, so that
// series "foo " with architecture "arm64" ("foo\x20  arm64") is told from
// "foo" with " arm64" ("foo  \x20arm64"). A joined name is never escaped
// whole. A null part stands nowhere, joint and all; the first part's joint
// is never drawn.
struct ShownPart {
  const char* joint;
  Ptr<const String> text;
};
Ref<String> joinShown(std::initializer_list<ShownPart> parts, uint32_t limit = kNotFound);
// A machine as every view shows it: its CPU and, where it has one, " + "
// and its GPU (Machine::cpuPart, gpuPart), each shown alone. The same of a
// machine's label split where its CPU ends (Machine::cpuEndIn; kNotFound:
// one part).
Ref<String> shownMachine(const Machine& machine, uint32_t limit = kNotFound);
Ref<String> shownMachine(Ptr<const String> label, uint32_t cpuEnd, uint32_t limit = kNotFound);

class ShownNames {
 public:
  // The name as shown; null stays null. `make` gives the shown text of a
  // name not asked for before (a name made of parts escaped one by one).
  const Ref<String>& of(const Ref<String>& name) {
    return of(name, [](const Ref<String>& n) { return Stdio::lineOf(n); });
  }
  template <class Make> const Ref<String>& of(const Ref<String>& name, Make&& make) {
    static const Ref<String> none;
    if (!name) return none;
    auto [it, added] = entries_.try_emplace(name.get());
    Entry& e = it->second;
    if (added) e = Entry{name, make(name), 0};
    if (e.round != round_) {
      e.round = round_;
      ++used_;
    }
    return e.shown;
  }
  // A new round (a rebuild): the names the last round did not ask for are
  // forgotten once they outnumber those it did.
  void newRound() {
    if (entries_.size() > 2 * used_ + 256) std::erase_if(entries_, [&](const auto& e) { return e.second.round != round_; });
    ++round_;
    used_ = 0;
  }

 private:
  struct Entry {
    Ref<String> name;  // held, so that no other String takes its address
    Ref<String> shown;
    uint64_t round = 0;
  };
  std::unordered_map<const String*, Entry> entries_;
  uint64_t round_ = 1;
  size_t used_ = 0;
};

}  // namespace quorl::chart
