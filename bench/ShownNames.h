// Names as read and as shown: the two kinds a name has before a view draws
// it (the third, a drawn form, is DrawnText.h's DrawnForm).
//
//   RawName      a name as read: a String of the model, the file's bytes, every one
//   ShownName    a name as shown: a raw name escaped once by the one escape
//                (Stdio::lineOf), or shown parts joined; only these two make one
//   ShownNames   a view's cache of the names it shows, one shown text a String
//
// The one escape makes different names show different texts: invisible
// characters, blanks at the ends, tabs, controls and a NUL, and bytes that
// are not UTF-8 are shown by their escapes. A name made of parts (a bar
// label's series and architecture, a machine's CPU and GPU, a heat-map
// setting) is shown part by part, each escaped alone, the joints between:
// series "foo " with architecture "arm64" ("foo\x20  arm64") is told from
// "foo" with " arm64" ("foo  \x20arm64"). A shown name is never escaped
// again, and a joined one never escaped whole: neither converts back to a
// raw name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/String.h"

namespace quorl {
class Machine;
}

namespace quorl::chart {

// A name as read: one of the model's Strings as its file gave it (a NUL, a
// stray byte and a blank at an end among its bytes), or none.
class RawName {
 public:
  RawName() = default;
  explicit RawName(Ref<String> text) : text_(std::move(text)) {}
  const Ref<String>& string() const { return text_; }
  std::string_view bytes() const { return text_ ? text_->view() : std::string_view(); }
  explicit operator bool() const { return static_cast<bool>(text_); }

 private:
  Ref<String> text_;
};

class ShownName {
 public:
  // No name: none of a view's texts (a run without the field).
  ShownName() = default;
  // The raw name escaped (at most `limit` of its bytes); none stays none.
  static ShownName of(const RawName& name, uint32_t limit = kNotFound);
  // A name of parts, each escaped alone after its joint; a part that is
  // none stands nowhere, joint and all, and the first part's joint is never
  // shown. The joints are the view's own texts.
  struct Part {
    const char* joint;
    RawName name;
  };
  static ShownName joined(std::initializer_list<Part> parts, uint32_t limit = kNotFound);
  // A machine as every view shows it: its CPU and, where it has one, " + "
  // and its GPU (Machine::cpuPart, gpuPart), each escaped alone. The same
  // of a machine's label split where its CPU ends (Machine::cpuEndIn;
  // kNotFound: one part).
  static ShownName machine(const Machine& machine, uint32_t limit = kNotFound);
  static ShownName machine(const RawName& label, uint32_t cpuEnd, uint32_t limit = kNotFound);

  std::string_view text() const { return text_ ? text_->view() : std::string_view(); }
  // The shown text as a String, for the lists of Objects the toolkit takes
  // (a table's cells, a menu's items). Never a raw name again.
  const Ref<String>& string() const { return text_; }
  explicit operator bool() const { return static_cast<bool>(text_); }
  // The same String: what ShownNames answers for one name, every time.
  bool sameAs(const ShownName& other) const { return text_.get() == other.text_.get(); }

 private:
  explicit ShownName(Ref<String> shown) : text_(std::move(shown)) {}
  Ref<String> text_;
};

// A view asks for the same few names at every rebuild and draw: each name
// String is escaped once and answers the same shown name from then on, so
// that what is kept per String downstream (the short forms' partings)
// stays. Names no round has asked for lately are let go.
class ShownNames {
 public:
  // The name as shown; none stays none.
  const ShownName& of(const RawName& name) {
    return of(name, [](const RawName& n) { return ShownName::of(n); });
  }
  // The same where the name is shown otherwise (`make`: a name of parts,
  // joined as ShownName::joined joins them), made once for its String.
  template <class Make> const ShownName& of(const RawName& name, Make&& make) {
    static const ShownName none;
    if (!name) return none;
    auto [it, added] = entries_.try_emplace(name.string().get());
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
    RawName name;  // held, so that no other String takes its address
    ShownName shown;
    uint64_t round = 0;
  };
  std::unordered_map<const String*, Entry> entries_;
  uint64_t round_ = 1;
  size_t used_ = 0;
};

}  // namespace quorl::chart
