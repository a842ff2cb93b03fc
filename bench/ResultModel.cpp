/*
 * Carries out the result model: short descriptions, a machine's label and its parts, a run's
 * statistics and the removal of impossible times from its samples, the removal of runs left
 * without a time, and the data set's merge. Arrays read from a document are shared, so each
 * removal step installs a new array instead of editing the one it holds, and only when something
 * is actually left out. Loaders call leaveOutImpossibleSamples before compute, so the mean and
 * deviation see only possible times. leaveOutRunsWithoutTime reads hasTime, which depends on the
 * mean that compute sets.
 */
#include "bench/ResultModel.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "bench/ResultKeys.h"
#include "foundation/Array.h"
#include "foundation/Map.h"
#include "foundation/Number.h"
#include "foundation/String.h"

namespace quorl {

namespace {

// Each value is cut to its low 16 bits before it is passed on: a memory_mb of 70000 becomes 4464.
// signedMask goes to _classDescribe as given.
Ref<String> describe(const char* name, std::initializer_list<int64_t> values, uint8_t signedMask) {
  uint16_t cut[8] = {};
  uint8_t n = 0;
  for (int64_t v : values) cut[n++] = static_cast<uint16_t>(static_cast<uint64_t>(v));
  return String::_classDescribe(name, cut, n, signedMask);
}

}  // namespace

// ---------------------------------------------------------------------------
// Machine

Ref<String> Machine::description() const { return describe("Machine", {memory_mb}, 1); }

// Every byte of both parts: String::copy and append stop at a NUL.
Ref<String> Machine::label() const {
  Ref<String> out = cpuPart();
  // cpuPart may be the machine's own cpu string, which the appends below would change; withBytes
  // makes a fresh string of every byte, NULs included.
  out = String::withBytes(out->cString(), out->byteLength());
  if (const Ref<String> g = gpuPart()) {
    out->appendCString(kJoint);
    out->appendBytes(g->cString(), g->byteLength());
  }
  return out;
}

Ref<String> Machine::cpuPart() const { return cpu ? cpu : String::withCString("unknown CPU"); }

// An empty gpu counts as none, so label adds no joint for it and cpuEndIn answers kNotFound.
Ref<String> Machine::gpuPart() const { return gpu && !gpu->isEmpty() ? gpu : nullptr; }

uint32_t Machine::cpuEndIn(std::string_view text) const {
  const Ref<String> g = gpuPart();
  if (!g) return kNotFound;
  const Ref<String> c = cpuPart();
  const std::string_view joint = kJoint;
  const size_t end = c->byteLength();
  // The text must be exactly cpu, joint and gpu: with cpu "A" and gpu "B" only "A + B" passes
  // (length 1 + 3 + 1 = 5), giving 1.
  if (text.size() != end + joint.size() + g->byteLength() || !text.starts_with(c->view()) ||
      text.substr(end, joint.size()) != joint || !text.ends_with(g->view()))
    return kNotFound;
  return static_cast<uint32_t>(end);
}

// ---------------------------------------------------------------------------
// Run

Run::Run() : params(make<Map>()), samples(make<Array>()) {}

// A null parameter map or sample array is replaced by an empty one, so both fields stay non-null.
Run::Run(Ref<Map> givenParams, Ref<Array> givenSamples)
    : params(givenParams ? std::move(givenParams) : make<Map>()),
      samples(givenSamples ? std::move(givenSamples) : make<Array>()) {}

Ref<String> Run::description() const { return describe("Run", {best_us, first_us}, 3); }

void Run::compute() {
  // Only numeric samples count: a document may hold strings or nulls in
  // "samples_us", and they must neither stop the statistics nor count as 0.
  // The sum is kept in 128 bits because samples near the 64-bit limit
  // would overflow a 64-bit total.
  __extension__ typedef __int128 Wide;
  Wide sum = 0;
  int64_t n = 0;
  const uint32_t count = samples->count();
  if (const Array::PackedIntegers values = samples->_integers()) {  // as read: integers alone
    for (uint32_t i = 0; i < count; ++i) sum += values[i];
    timedSamples = count;
    if (count == 0) {
      mean = stddev = 0;
      return;
    }
    mean = static_cast<double>(sum) / static_cast<double>(count);
    double squares = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const double d = static_cast<double>(values[i]) - mean;
      squares += d * d;
    }
    // The population deviation divides by the count: samples 2 and 4 give mean 3, squares 2 and
    // stddev 1; a single sample gives 0.
    stddev = count > 1 ? std::sqrt(squares / static_cast<double>(count)) : 0;
    return;
  }
  // The mixed path makes two passes, each calling timeOf, so a string or boolean is skipped in
  // both: [10, "x", true, 20] gives n 2, mean 15 and stddev 5.
  for (uint32_t i = 0; i < count; ++i) {
    if (const Number* number = timeOf(samples->get(i).get())) {
      sum += number->integerValue();
      ++n;
    }
  }
  timedSamples = static_cast<uint32_t>(n);
  if (n == 0) {
    mean = 0;
    stddev = 0;
    return;
  }
  mean = static_cast<double>(sum) / static_cast<double>(n);
  double squares = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (const Number* number = timeOf(samples->get(i).get())) {
      double d = static_cast<double>(number->integerValue()) - mean;
      squares += d * d;
    }
  }
  stddev = n > 1 ? std::sqrt(squares / static_cast<double>(n)) : 0;
}

void Run::leaveOutImpossibleSamples() {
  // The samples are the document's own array, shared: a run that must drop
  // some gets a new one of the rest, in order.
  const uint32_t count = samples->count();
  if (const Array::PackedIntegers values = samples->_integers()) {
    // Negative, or beyond kMaxTimeUs: one unsigned test.
    auto outside = [](int64_t v) { return static_cast<uint64_t>(v) > static_cast<uint64_t>(kMaxTimeUs); };
    uint32_t bad = 0;
    for (uint32_t i = 0; i < count; ++i) bad += outside(values[i]);
    if (bad == 0) return;
    std::vector<int64_t> kept;
    kept.reserve(count - bad);
    for (uint32_t i = 0; i < count; ++i)
      if (!outside(values[i])) kept.push_back(values[i]);
    impossibleTimes += bad;
    samples = Array::_withIntegers(kept.data(), uint32_t(kept.size()));
    return;
  }
  // Every element goes through impossibleTime here, so a double that is NaN, infinite or out of
  // range is left out, while strings and booleans stay.
  uint32_t bad = 0;
  for (uint32_t i = 0; i < count; ++i) bad += impossibleTime(samples->get(i).get());
  if (bad == 0) return;
  Ref<Array> kept = Array::withCapacity(count - bad);
  for (uint32_t i = 0; i < count; ++i) {
    Ref<Object> item = samples->get(i);
    if (!impossibleTime(item.get())) kept->add(std::move(item));
  }
  impossibleTimes += bad;
  samples = std::move(kept);
}

const Number* Run::timeOf(const Object* value) {
  const Number* number = valueAs<Number>(value);
  return number && !number->isBool() ? number : nullptr;
}

bool Run::takeTime(const Object* value, int64_t& time) {
  const Number* number = timeOf(value);
  // Only an impossible number answers false; a value that is no number gives 0 and true, a time
  // simply not given.
  if (number && impossibleTime(number)) {
    ++impossibleTimes;
    time = 0;
    return false;
  }
  time = number ? number->integerValue() : 0;
  return true;
}

bool Run::impossibleTime(const Object* value) {
  const Number* number = timeOf(value);
  if (!number) return false;
  // A double is checked as a double before any integer view, so NaN and infinity are caught; an
  // integer takes one unsigned compare, which catches negatives too.
  if (number->isDouble()) return impossibleMicros(number->doubleValue());
  return static_cast<uint64_t>(number->integerValue()) > static_cast<uint64_t>(kMaxTimeUs);
}

std::optional<double> Run::value(bool first) const {
  // Each choice falls through when its time is not above 0: first_us 0 with best_us 50 gives 50
  // even when first is asked. The mean is offered only when compute counted a number among the
  // samples.
  if (first && isTime(static_cast<double>(first_us))) return static_cast<double>(first_us);
  if (isTime(static_cast<double>(best_us))) return static_cast<double>(best_us);
  if (timedSamples > 0 && isTime(mean)) return mean;
  return std::nullopt;
}

bool Run::isGpu() const {
  if (!device) return false;
  static const Ref<String> gpu = String::withCString("gpu");
  static const Ref<String> vulkan = String::withCString("vulkan");
  return device->contains(gpu) || device->contains(vulkan);
}

// ---------------------------------------------------------------------------
// Contribution (the readers live in ContributionLoad.cpp and
// ContributionScripts.cpp)

Contribution::Contribution() : machine(make<Machine>()), toolchains(make<Map>()), runs(make<Array>()) {}

Ref<String> Contribution::description() const { return describe("Contribution", {repeats}, 1); }

void Contribution::leaveOutRunsWithoutTime() {
  const uint32_t count = runs->count();
  Ref<Array> kept;  // made at the first run left out
  for (uint32_t i = 0; i < count; ++i) {
    Ref<Object> item = runs->get(i);
    auto* run = valueAs<Run>(item.get());
    // Only a run that lost impossible times and has nothing left to show is dropped; a run that
    // never had a time stays, and items that are no Run stay too.
    if (run && run->impossibleTimes > 0 && !run->hasTime()) {
      ++runsWithoutTime;
      if (!kept) {
        // The first drop makes the new array, at least one item smaller, and copies the runs
        // before it; with no drop, runs stays the same array.
        kept = Array::withCapacity(count - 1);
        for (uint32_t j = 0; j < i; ++j) kept->add(runs->get(j));
      }
      continue;
    }
    // Impossible times are summed over the kept runs only, so a dropped run shows only in
    // runsWithoutTime.
    if (run) impossibleTimes += run->impossibleTimes;
    if (kept) kept->add(std::move(item));
  }
  if (kept) runs = std::move(kept);
}

uint32_t Contribution::runsWithoutBest() const {
  uint32_t n = 0;
  for (const Ref<Object>& item : *runs)
    if (const Run* run = valueAs<Run>(item.get()); run && !run->value(false)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// DataSet

DataSet::DataSet() : contributions_(make<Array>()) {}

// A null next installs an empty array, so contributions() always has an array to return.
void DataSet::replace(Ref<const Array> next) { contributions_ = next ? std::move(next) : make<Array>(); }

DataSet::Merged DataSet::merge(Ptr<const Array> added, Ptr<const Array> dropped) {
  std::unordered_set<const Object*> gone;
  // Dropped items are matched by object identity, not by results: an equal copy that was not
  // itself listed stays held.
  for (uint32_t i = 0; dropped && i < dropped->count(); i++) gone.insert(dropped->get(i).get());
  const Array& previous = *contributions_;
  const uint32_t count = added ? added->count() : 0;
  Ref<Array> next = Array::withCapacity(previous.count() + count);
  ResultSetIndex held;
  held.reserve(previous.count() + count);
  for (uint32_t i = 0; i < previous.count(); i++) {
    const Ref<Object>& o = previous.get(i);
    if (gone.count(o.get())) continue;
    // Each held contribution is tagged with its index in next, which find hands back; items that
    // are no Contribution are kept but never matched.
    if (auto* c = valueAs<Contribution>(o.get())) held.add(*c, next->count());
    next->add(o);
  }
  Merged out;
  out.added = make<Array>();
  out.matched = make<Array>();
  for (uint32_t i = 0; i < count; i++) {
    Ref<Contribution> c = cast<Contribution>(added->get(i));
    if (!c) continue;
    const uint32_t known = held.find(*c);
    if (known != kNotFound) {
      // The match reports the contribution already held, not c, and c itself is not kept.
      out.matched->add(next->get(known));
      out.runsMatched += c->runs->count();
      continue;
    }
    // New ones join the index at once, so a later item of added with the same results matches it:
    // added [X, Y] with equal results adds X and matches Y to X.
    held.add(*c, next->count());
    next->add(c);
    out.added->add(c);
    out.runsAdded += c->runs->count();
  }
  out.comparisons = held.comparisons();
  replace(std::move(next));
  return out;
}

Ref<Contribution> DataSet::at(uint32_t index) const {
  // Past the end, or where the item there is no Contribution, the answer is null.
  if (index >= contributions_->count()) return nullptr;
  return cast<Contribution>(contributions_->get(index));
}

Ref<Array> DataSet::runs() const {
  auto all = make<Array>();
  const uint32_t count = contributions_->count();
  for (uint32_t i = 0; i < count; ++i) {
    auto contribution = cast<Contribution>(contributions_->get(i));
    if (!contribution) continue;
    // The runs go in as the same objects, shared with their contributions.
    all->addAll(contribution->runs);
  }
  return all;
}

// ---------------------------------------------------------------------------
// ChartRow

Ref<String> ChartRow::description() const { return describe("ChartRow", {color}, 1); }

}  // namespace quorl
