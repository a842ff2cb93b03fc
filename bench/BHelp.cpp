/*
 * Reads members of parsed JSON maps leniently and formats times for display. A missing map, key or
 * member, or one of the wrong type, gives null or the caller's fallback instead of failing. Text
 * comparisons fold ASCII case, and a missing text never equals anything. Device labels map to
 * short codes, and a label not in the table passes through unchanged.
 */
#include "bench/BHelp.h"

#include "bench/ResultKeys.h"
#include "bench/TextKeys.h"
#include "foundation/Map.h"
#include "foundation/Number.h"
#include "foundation/String.h"

namespace quorl {

Ref<String> BHelp::text(const Ref<Object>& value) {
  // Tested on the plain pointer: a corpus asks this a million times, and a
  // cast of the Ref would count the reference up and down for nothing.
  if (valueAs<String>(value.get())) return staticCast<String>(value);
  // Any type other than String or Number gives null.
  if (auto* n = valueAs<Number>(value.get())) return n->description();
  return nullptr;
}

Ref<String> BHelp::field(Ptr<const Map> map, Ptr<const String> key) {
  // A null map or key reads the same as an absent member.
  if (!map || !key) return nullptr;
  return text(map->get(key.get()));
}

Ref<String> BHelp::field(Ptr<const Map> map, const char* key) {
  if (!map || !key) return nullptr;
  return text(map->get(key));
}

int64_t BHelp::intField(Ptr<const Map> map, Ptr<const String> key, int64_t fallback) {
  if (!map || !key) return fallback;
  Ref<Object> value = map->get(key.get());
  // Only a Number counts, so a String holding digits gives the fallback.
  auto* n = dynamic_cast<const Number*>(value.get());
  return n ? n->integerValue() : fallback;
}

int64_t BHelp::intField(Ptr<const Map> map, const char* key, int64_t fallback) {
  if (!map || !key) return fallback;
  Ref<Object> value = map->get(key);
  auto* n = dynamic_cast<const Number*>(value.get());
  return n ? n->integerValue() : fallback;
}

bool BHelp::contains(Ptr<const String> haystack, Ptr<const String> needle) {
  // Checked before the haystack, so an empty needle matches even a null haystack.
  if (!needle || needle->isEmpty()) return true;
  if (!haystack) return false;
  return textkeys::containsFolded(haystack->view(), needle->view());
}

Ref<String> BHelp::deviceCode(const Ref<String>& label) {
  static const struct {
    const char* label;
    const char* code;
  } kCodes[] = {{"one thread", "serial"}, {"all threads", "cpu"}, {"GPU", "gpu"}, {"Vulkan", "vulkan"}};
  for (const auto& entry : kCodes) {
    // Compared with case folded, so "gpu" also gives "gpu". An unknown label comes back as the
    // same shared object.
    if (same(label, entry.label)) return String::withCString(entry.code);
  }
  return label;
}

bool BHelp::isOutlier(Ptr<const String> name) { return same(name, "matrix_mul_f32"); }

bool BHelp::same(Ptr<const String> a, Ptr<const String> b) {
  return a && b && textkeys::equalFolded(a->view(), b->view());
}

bool BHelp::same(Ptr<const String> a, const char* b) { return a && b && textkeys::equalFolded(a->view(), b); }

Ref<String> Fmt::us(int64_t micros) {
  auto out = make<String>();
  // 2500000 gives "2.50 s", 1500 gives "1.5 ms", and 999 or any negative value is printed in whole
  // microseconds, such as "999 us".
  if (micros >= 1000000) {
    out->appendFormat("%.2f s", static_cast<double>(micros) / 1e6);
  } else if (micros >= 1000) {
    out->appendFormat("%.1f ms", static_cast<double>(micros) / 1000.0);
  } else {
    out->appendFormat("%lld us", static_cast<long long>(micros));
  }
  return out;
}

}  // namespace quorl
