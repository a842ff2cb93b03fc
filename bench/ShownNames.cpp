// Names as shown (ShownNames.h): the one escape, and the one join of
// shown parts.
#include "bench/ShownNames.h"

#include "bench/ResultModel.h"

namespace quorl::chart {

ShownName ShownName::of(const RawName& name, uint32_t limit) {
  return name ? ShownName(Stdio::lineOf(name.string(), limit)) : ShownName();
}

// Even when every part is none, the result holds a new empty String rather than being none.
ShownName ShownName::joined(std::initializer_list<Part> parts, uint32_t limit) {
  Ref<String> out = make<String>();
  bool any = false;
  for (const Part& part : parts) {
    if (!part.name) continue;
    // `any` is set only after a part is appended, so a joint shows only between two present parts.
    if (any) out->appendCString(part.joint);
    const Ref<String> shown = Stdio::lineOf(part.name.string(), limit);
    out->appendBytes(shown->cString(), shown->byteLength());
    any = true;
  }
  return ShownName(std::move(out));
}

ShownName ShownName::machine(const Machine& machine, uint32_t limit) {
  // With no GPU part, its joint is dropped and only the CPU shows.
  return joined({{"", RawName(machine.cpuPart())}, {Machine::kJoint, RawName(machine.gpuPart())}}, limit);
}

ShownName ShownName::machine(const RawName& label, uint32_t cpuEnd, uint32_t limit) {
  const size_t joint = std::string_view(Machine::kJoint).size();
  const std::string_view text = label.bytes();
  // kNotFound (no GPU) ends past every label.
  if (!label || size_t(cpuEnd) + joint > text.size()) return of(label, limit);
  // The CPU part is the first cpuEnd bytes; the GPU part starts after the joint's bytes and runs
  // to the end.
  return joined({{"", RawName(String::withBytes(text.data(), cpuEnd))},
                 {Machine::kJoint, RawName(String::withBytes(text.data() + cpuEnd + joint,
                                                             uint32_t(text.size() - cpuEnd - joint)))}},
                limit);
}

}  // namespace quorl::chart
