// The one join of shown parts (ShownNames.h).
#include "bench/ShownNames.h"

#include "bench/ResultModel.h"

namespace quorl::chart {

Ref<String> joinShown(std::initializer_list<ShownPart> parts, uint32_t limit) {
  Ref<String> out = make<String>();
  bool any = false;
  for (const ShownPart& part : parts) {
    if (!part.text) continue;
    if (any) out->appendCString(part.joint);
    const Ref<String> shown = Stdio::lineOf(part.text, limit);
    out->appendBytes(shown->cString(), shown->byteLength());
    any = true;
  }
  return out;
}

Ref<String> shownMachine(const Machine& machine, uint32_t limit) {
  return joinShown({{"", machine.cpuPart()}, {Machine::kJoint, machine.gpuPart()}}, limit);
}

Ref<String> shownMachine(Ptr<const String> label, uint32_t cpuEnd, uint32_t limit) {
  const size_t joint = std::string_view(Machine::kJoint).size();
  // kNotFound (no GPU) ends past every label.
  if (!label || size_t(cpuEnd) + joint > label->byteLength()) return Stdio::lineOf(label, limit);
  const std::string_view text = label->view();
  return joinShown({{"", String::withBytes(text.data(), cpuEnd)},
                    {Machine::kJoint, String::withBytes(text.data() + cpuEnd + joint, uint32_t(text.size() - cpuEnd - joint))}},
                   limit);
}

}  // namespace quorl::chart
