// Controller: the status line, and the three ways data enters or leaves:
// opening a file, downloading the corpus, submitting the own contribution.
//
// Sections:
//   1. the status line
//   2. running out of memory: one rule for every user action
//   3. reading a document, from a file or from the network
//   4. opening a file
//   5. downloading and merging the corpus
//   6. submitting
#include "app/Controller.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "bench/BHelp.h"
#include "foundation/Data.h"
#include "foundation/Files.h"
#include "foundation/JSON.h"
#include "foundation/Map.h"
#include "foundation/Number.h"
#include "foundation/Pool.h"
#include "foundation/WideText.h"
#include "net/Net.h"
#include "ux/panels/UXOpenPanel.h"

namespace quorl {

namespace {
constexpr const char* kOurSchema = "quorl-bench/1";
constexpr const char* kTooMuchMemory = "it would take too much memory to open";

// The system's memory that ran out outside the reading of a document:
// before it (fetching or loading its text), or once it was read (making
// what it holds into the data set and the views).
Ref<String> ranOut(bool onceRead) {
  Controller::Reading gone;
  gone.failure = kTooMuchMemory;
  gone.length = onceRead ? 1 : 0;
  return gone.failureText();
}
}  // namespace

// ---------------------------------------------------------------------------
// 1. The status line

// Every message is one line of the program's own words, and the texts
// from outside that it quotes (a file's name, a server's words) come in it
// last, each through Stdio::quote: the label shows it on one line, the
// terminal gets no control byte of theirs, and a long one leaves the words
// before it in sight.
//
// The line is made and printed before the window is touched: a failure said
// when memory is short reaches standard output even if painting runs out.
void Controller::say(const Ref<String>& message) {
  Ref<String> text = Stdio::lineOfQuoted(message);
  Ref<String> line = String::withString(text);
  line->appendByte('\n');
  lastStatus = text;
  print(line);
  if (statusLabel) statusLabel->setText(text->cString());
  repaintNow();
}

void Controller::print(const Ref<String>& line) {
  if (!Stdio::_putString(line)) outputLost = true;
  if (transcript) transcript->append(line);
}

// ---------------------------------------------------------------------------
// 2. Running out of memory: one rule for every user action

// The data set and the download are never changed in place: every change
// installs new arrays, so that holding the old ones is all it takes to put
// them back. The failure is said before the views are made again, from
// memory set aside for it: a rebuild that runs out too then cannot swallow
// it.
void Controller::perform(const std::function<void()>& action, const std::function<void()>& failed) {
  Ref<const Array> contributions = dataSet->held();
  Ref<Array> lastDownload = downloaded;
  Ref<Contribution> own = ownContribution;
  try {
    action();
    takeSayReserve();  // when a failure before could not take it again
    return;
  } catch (const std::bad_alloc&) {
  }
  // What the action made is gone with its frames; flags it left raised on
  // the way would stop every later pick or placement.
  updating = false;
  placingChart_ = false;
  const bool changed = dataSet->held() != contributions;
  dataSet->replace(std::move(contributions));
  downloaded = std::move(lastDownload);
  ownContribution = std::move(own);
  pool::trim();
  sayReserve_.reset();
  try {
    failed ? failed() : say(kNoMemory);
  } catch (const std::bad_alloc&) {
    // Saying it ran out too, painting most likely: the line is made and
    // printed first.
  }
  try {
    rebuild(changed);
  } catch (const std::bad_alloc&) {
    // The data stands as it was, and the next rebuild makes its views.
  }
  takeSayReserve();
}

void Controller::takeSayReserve() {
  if (sayReserve_) return;
  try {
    // Zeroed, so that the system has given it and gives it back when freed.
    sayReserve_ = std::make_unique<uint8_t[]>(kSayReserveBytes);
  } catch (const std::bad_alloc&) {
    // Taken again after the next action.
  }
}

Controller::Added Controller::appendAll(Ptr<const Array> added, bool download) {
  // Whichever way a result set comes (a file opened twice, the corpus that
  // holds what the user opened and submitted), it is held once. A download
  // replaces the one before, but what the user opened stays until the
  // program ends: a file whose results the download brought makes them the
  // user's, and they leave the download.
  const DataSet::Merged merged = dataSet->merge(added, download ? downloaded.get() : nullptr);
  Added out;
  for (uint32_t i = 0; i < added->count(); i++) {
    if (Ref<Contribution> c = cast<Contribution>(added->get(i))) {
      out.impossibleTimes += int32_t(c->impossibleTimes);
      out.runsWithoutTime += int32_t(c->runsWithoutTime);
      out.runsWithoutBest += int32_t(c->runsWithoutBest());
    }
  }
  out.runs = int32_t(merged.runsAdded);
  out.alreadyLoaded = int32_t(merged.runsMatched);
  out.contributions = merged.added;
  if (download) {
    downloaded = merged.added;
  } else if (!merged.matched->isEmpty() && !downloaded->isEmpty()) {
    std::unordered_set<const Object*> opened;
    for (const Ref<Object>& c : *merged.matched) opened.insert(c.get());
    Ref<Array> rest = make<Array>();
    for (const Ref<Object>& c : *downloaded)
      if (!opened.count(c.get())) rest->add(c);
    downloaded = rest;
  }
  return out;
}

Ref<String> Controller::runsText(const Added& added) {
  return String::withFormat(added.alreadyLoaded > 0 ? "%d new runs" : "%d runs", added.runs);
}

Ref<String> Controller::leftOutText(const Added& added) {
  Ref<String> text = make<String>();
  auto part = [&text](int32_t count, const char* one, const char* many) {
    if (count <= 0) return;
    if (!text->isEmpty()) text->appendCString("; ");
    text->appendFormat(count == 1 ? one : many, count);
  };
  part(added.alreadyLoaded, "%d already loaded", "%d already loaded");
  part(added.impossibleTimes, "%d impossible time left out", "%d impossible times left out");
  part(added.runsWithoutTime, "%d run with no possible time left out", "%d runs with no possible time left out");
  part(added.runsWithoutBest, "%d run with no best time", "%d runs with no best time");
  return text;
}

void Controller::withdrawConsent() {
  if (!publishBox || publishBox->state == 0) return;
  publishBox->state = 0;
  publishBox->setNeedsDisplayInRect(publishBox->absoluteFrame());
}

// ---------------------------------------------------------------------------
// 3. Reading a document, from a file or from the network

namespace {

// What reading a document may take in memory (readingBudget). Its text
// (held while it is read, and made anew from UTF-16), the parse, the loaders
// and the views spend from it what they take: the values of the document,
// the contributions and runs made of them, and kViewBytesPerRun for each
// run's share of the views, kOwnNameBytes more for a run whose name no
// other run shares. The
// parse spends that share on every object as it reads it, since most
// objects become a run, a contribution or a run's parameters, and a loader
// on each run it makes of something else (a run.py number): a document of
// empty objects is then given up early. A run of a few fields costs more
// than ten times its bytes: what runs take is spent first from a part set
// aside for them, kRunsEveryDocumentHolds of the costliest, so that a document
// of that many runs opens however short they are written. Result files
// take a fraction of this; a file of empty objects, tiny numbers or run.py
// entries would take far more.
constexpr uint64_t kRunBytes = Controller::kRunsEveryDocumentHolds * Controller::kMostARunTakes;

enum class Encoding { utf8, utf16, badUtf16 };

// The document's UTF-8 text: after a UTF-8 byte-order mark, or made from
// UTF-16 after its mark in either byte order, as Windows PowerShell writes
// with ">". Any other text is taken as UTF-8.
Encoding utf8Text(Ref<String>& text, uint32_t& skip) {
  skip = 0;
  const uint32_t n = text->byteLength();
  const auto* bytes = reinterpret_cast<const uint8_t*>(text->cString());
  if (n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
    skip = 3;
    return Encoding::utf8;
  }
  const bool little = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool big = n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (!little && !big) return Encoding::utf8;
  std::string converted;
  const bool valid = WideText::utf8FromBytes(bytes + 2, n - 2, big, converted);
  text.reset();  // the UTF-16 bytes are not needed any more
  if (!valid) return Encoding::badUtf16;
  text = String::withBytes(converted.data(), uint32_t(converted.size()));
  return Encoding::utf16;
}

}  // namespace

uint64_t Controller::readingBudget(uint64_t bytes) { return bytes * kOpenBytesPerByte + kOpenFloor + kRunBytes; }

Controller::Reading Controller::readDocument(Ref<String> text, const Ref<String>& source, bool numbersAsWritten) {
  Reading reading;
  JSON::Budget budget{uint64_t(text->byteLength()) * kOpenBytesPerByte + kOpenFloor, kViewBytesPerRun};
  budget.runBytes = kRunBytes;
  budget.perOwnName = kOwnNameBytes;
  try {
    budget.spend(text->byteLength());
    uint32_t skip = 0;
    const Encoding encoding = utf8Text(text, skip);
    if (encoding == Encoding::badUtf16) {
      reading.failure = "not valid UTF-16 text";
      return reading;
    }
    if (encoding == Encoding::utf16) budget.spend(text->byteLength());
    reading.length = text->byteLength() - skip;
    try {
      reading.document = JSON::_parseBytes(text->_bytesAt(skip), reading.length, budget, numbersAsWritten);
    } catch (const JSONError& error) {
      if (!source) return reading;
      reading.contributions = make<Array>();
      if (error.position() != kNotFound) {
        reading.jsonEndsEarly = error.position() >= text->byteLength() - skip;
        reading.jsonAt = encoding == Encoding::utf8 ? error.position() + skip : error.position();
      }
      return reading;
    }
    text.reset();
    if (source) reading.contributions = Contribution::loadObject(reading.document, source, &budget);
    reading.spent = budget.spent + budget.runsSpent;
  } catch (const std::bad_alloc&) {
    // Past the budget, or memory ran out: this document is given up, and
    // nothing of it is kept but where it stopped.
    const uint32_t length = reading.length;
    reading = Reading{};
    text.reset();
    pool::trim();
    reading.failure = kTooMuchMemory;
    reading.limit = budget.exceeded ? budget.bytes + budget.runsSpent : 0;
    reading.forRuns = budget.runsSpent > 0;
    reading.stoppedAt = budget.stoppedAt;
    reading.length = length;
  }
  return reading;
}

Ref<String> Controller::Reading::failureText() const {
  if (failure != kTooMuchMemory) return String::withCString(failure ? failure : "");
  // Which limit: the budget of the document's size, or the system's memory.
  Ref<String> text = limit ? String::withFormat("%s: the %llu MiB allowed for its size%s ran out", failure,
                                                static_cast<unsigned long long>(limit >> 20),
                                                forRuns ? " and its runs" : "")
                           : String::withFormat("%s: the system's memory ran out", failure);
  // How far: the share of the text the parse had read; the loaders run once
  // it is all read. Before the parse began there is no text to tell of.
  if (length > 0 && stoppedAt == kNotFound)
    text->appendCString(" once it was read");
  else if (length > 0)
    text->appendFormat(" at %u%% of it", static_cast<uint32_t>(uint64_t(stoppedAt) * 100 / length));
  return text;
}

// ---------------------------------------------------------------------------
// 4. Opening a file

Ref<String> Controller::Reading::jsonFault() const {
  if (jsonAt == kNotFound) return nullptr;
  return String::withFormat(jsonEndsEarly ? "the JSON ends early at byte %u" : "not JSON (byte %u)", jsonAt);
}

void Controller::loadFile(const Ref<String>& path) {
  // Made when said: memory may have run out before.
  const auto name = [&] { return Stdio::quote(Files::nameOf(path)); };
  const auto refuse = [&](const char* reason) {
    say(String::withFormat("Could not read (%s): %s", reason, name()->cString()));
  };
  bool read = false;  // the document was read: memory that runs out now runs out making its views
  perform(
      [&] {
        // Nothing past the reply cap of the network layer is read, whatever
        // size the file reports: holding all of it in memory would serve no
        // purpose.
        FileFailure failure = FileFailure::none;
        Ref<String> text = Files::readText(path, uint64_t(kMaxFileBytes), &failure);
        if (!text) {
          switch (failure) {
            case FileFailure::missing: return refuse("no such file");
            case FileFailure::folder: return refuse("a folder, not a file");
            case FileFailure::notRegular: return refuse("not a regular file");
            case FileFailure::tooLarge:  // said in the unit of the check, 2^20 bytes
              return refuse(
                  String::withFormat("the file is larger than %d MiB", int32_t(kMaxFileBytes >> 20))->cString());
            default: return refuse("the file could not be read");
          }
        }
        if (text->isEmpty()) return refuse("the file is empty");
        Reading reading = readDocument(std::move(text), path);
        read = true;
        if (reading.failure) return refuse(reading.failureText()->cString());
        if (const Ref<String> fault = reading.jsonFault()) return refuse(fault->cString());
        const Ref<Array> list = reading.contributions;
        if (!list || list->count() == 0)
          return refuse("not a contribution, a run.py results.json or a par results.json");
        const Added added = appendAll(list, false);
        // Only a file that is one contribution document is the user's own:
        // the members of a corpus or of an array are other people's results,
        // and Submit would publish them under the user's consent. A file
        // opened again is the own one again, though its results were loaded
        // already. A consent was given for the contribution it was given
        // for: a new one needs its own.
        Ref<Contribution> single = list->count() == 1 ? cast<Contribution>(list->get(0)) : nullptr;
        if (single && single->root && single->root.get() == reading.document.get() && single->schema &&
            BHelp::same(single->schema, kOurSchema)) {
          ownContribution = single;
          withdrawConsent();
        }
        reading = Reading{};
        rebuild(true);
        const Ref<String> leftOut = leftOutText(added);
        const bool some = !leftOut->isEmpty();
        say(String::withFormat("Opened %s%s%s%s: %s", runsText(added)->cString(), some ? " (" : "",
                               leftOut->cString(), some ? ")" : "", name()->cString()));
      },
      [&] { refuse(ranOut(read)->cString()); });
}

// Its menu item and button already run it as a user action.
void Controller::onOpen(const Ref<UXMenuItem>&) {
  // The driver's native dialog when it has one, else the toolkit's panel.
  UXCString path = UXOpenPanel::run("Open a contribution", ".");
  if (!path) return;
  UXBusyStep step(window);
  loadFile(String::withCString(path.get()));
}

void Controller::onOpenControl(const Ref<UXView>&) { onOpen(nullptr); }

// ---------------------------------------------------------------------------
// 5. Downloading and merging the corpus

Ref<String> Controller::serverAddress(const char* path) {
  Ref<String> server = Net::server();
  return server ? String::withFormat("%s%s", server->cString(), path) : nullptr;
}

void Controller::onDownload(const Ref<UXMenuItem>&) {
  perform(
      [&] {
        say("Fetching the corpus...");
        UXBusyStep step(window);
        // No address: the reason is Net's last error, and nothing is sent.
        Ref<String> url = serverAddress("/benchmarks/corpus.php");
        mergeCorpus(url ? Net::get(url) : nullptr);
      },
      [&] { say(String::withFormat("Could not read the corpus: %s", ranOut(false)->cString())); });
}

void Controller::onDownloadControl(const Ref<UXView>&) { onDownload(nullptr); }

void Controller::mergeCorpus(const Ref<String>& text) {
  const auto refuse = [&](const char* reason) { say(String::withFormat("Could not read the corpus: %s", reason)); };
  if (!text) return refuse(Stdio::quote(Net::lastError())->cString());
  bool replaced = false;
  bool read = false;  // as in loadFile
  perform(
      [&] {
        Reading reading = readDocument(text, String::withCString("corpus"));
        read = true;
        if (reading.failure) return refuse(reading.failureText()->cString());
        if (const Ref<String> fault = reading.jsonFault()) return refuse(fault->cString());
        if (reading.contributions->count() == 0) return say("The corpus had no contributions.");
        // A new download replaces the previous one: appending it again
        // would show every downloaded run twice. Files the user opened stay.
        replaced = !downloaded->isEmpty();
        const Added added = appendAll(reading.contributions, true);
        reading = Reading{};
        rebuild(true);
        const Ref<String> leftOut = leftOutText(added);
        const bool some = !leftOut->isEmpty();
        say(String::withFormat("Downloaded %s in %d result sets%s%s%s.", runsText(added)->cString(),
                               int32_t(downloaded->count()), some ? " (" : "", leftOut->cString(), some ? ")" : ""));
      },
      [&] { refuse(ranOut(read)->cString()); });
  // The previous corpus went with the rebuild and with perform's hold on
  // it: its memory goes back to the system now rather than when the pool
  // next looks.
  if (replaced) pool::trim();
}

// ---------------------------------------------------------------------------
// 6. Submitting

Ref<String> Controller::ownContributionText() const {
  if (!ownContribution || !ownContribution->root) return nullptr;
  try {
    return JSON::stringify(ownContribution->root);
  } catch (const JSONError&) {
    return nullptr;
  }
}

Ref<String> Controller::submittedName() const {
  return ownContribution ? Stdio::quote(Files::nameOf(ownContribution->source)) : nullptr;
}

void Controller::onSubmit(const Ref<UXMenuItem>&) {
  bool sent = false;  // the whole run went out: from then on it may be on the server
  perform([&] { submit(sent); }, [&] { submitFailed(String::withCString("not enough memory"), sent); });
}

// Every failed Submit is told here: once the whole run went out, whatever
// failed after (the reply, or memory) may have come after the server took
// it, and the line says so. The consent is then spent as by a submission
// made, so that another press cannot publish the run twice unasked: the
// box is ticked again for it.
void Controller::submitFailed(const Ref<String>& why, bool sent) {
  if (sent) withdrawConsent();
  const Ref<String> name = submittedName();
  say(String::withFormat("Submit failed%s%s: %s%s", name ? " for " : "", name ? name->cString() : "",
                         Stdio::quote(why)->cString(), sent ? kMayHaveReached : ""));
}

void Controller::submit(bool& sent) {
  if (!publishBox || publishBox->state == 0) {
    say("Tick \"I agree to publish this run\" before submitting.");
    return;
  }
  if (!ownContribution || !ownContribution->root) {
    say("Nothing to submit: open your own quorl-bench JSON first (diy.py writes it).");
    return;
  }
  Ref<String> body = ownContributionText();
  if (!body) {
    say("The contribution could not be serialised.");
    return;
  }
  // The file whose contribution goes out is named before and after, each
  // line's words first; a server's words come after it, so that nothing a
  // server writes changes which file the line names.
  const Ref<String> name = submittedName();
  say(String::withFormat("Submitting...: %s", name->cString()));
  UXBusyStep step(window);
  // No address: the reason is Net's last error, and nothing is sent.
  Ref<String> url = serverAddress("/benchmarks/submit.php");
  Ref<HttpResponse> response = url ? Net::post(url, body, kMaxReplyBytes, &sent) : nullptr;
  if (!response) return submitFailed(Net::lastError(), sent);
  // The status decides, whatever frames the body. A 2xx is the server
  // taking the run (201 Created among them): a body past the cap, cut
  // short, misframed or no JSON object only leaves no id or count to tell,
  // and a retry would send the run twice. One that gives a reason and no
  // id is a refusal. A 2xx without a body (204, or an empty one) took it
  // and told nothing more. Any other status is a refusal, told with its
  // reason when it can be read.
  Ref<Map> reply;
  bool unreadable = response->error != nullptr;
  if (!unreadable) {
    // Read as every outside document is, within its budget; its numbers
    // are told as the server wrote them. Memory that runs out reading it
    // leaves it unread, and the status still decides.
    Reading reading =
        readDocument(String::withBytes(response->body->bytes(), response->body->length()), nullptr, true);
    unreadable = reading.failure != nullptr;
    reply = cast<Map>(reading.document);
  }
  const bool unread = !reply && (unreadable || response->body->length() > 0);
  Ref<String> id = reply ? BHelp::field(reply, "id") : nullptr;
  Ref<String> error = reply ? BHelp::field(reply, "error") : nullptr;
  // What the server wrote comes last, after a colon; when it wrote nothing,
  // or an empty text, the words say so in another form, which no text of
  // its can take. A count the server did not write as one is not told at
  // all: no made-up 0, no number wrapped negative.
  if (response->succeeded() && (id || !error)) {
    withdrawConsent();  // given for this submission, which has been made
    if (unread) return say(String::withFormat("Submitted %s; the server's reply could not be read", name->cString()));
    const Ref<String> count = replyCount(reply);
    const Ref<String> held = count ? String::withFormat("; the corpus holds %s contribution(s)", count->cString())
                                   : String::withCString("");
    say(!id              ? String::withFormat("Submitted %s%s; the server gave the run no id", name->cString(),
                                              held->cString())
        : id->isEmpty()  ? String::withFormat("Submitted %s%s; the server gave the run an empty id", name->cString(),
                                              held->cString())
                         : String::withFormat("Submitted %s%s; the run's id: %s", name->cString(), held->cString(),
                                              Stdio::quote(id)->cString()));
    return;
  }
  const int32_t status = int32_t(response->status);
  const char* shown = name->cString();
  say(!error            ? String::withFormat(unreadable
                                                 ? "The server refused the run of %s (%d); its reply could not be read"
                                                 : "The server refused the run of %s (%d) and gave no reason",
                                             shown, status)
      : error->isEmpty() ? String::withFormat("The server refused the run of %s (%d) and gave an empty reason", shown,
                                              status)
                         : String::withFormat("The server refused the run of %s (%d): %s", shown, status,
                                              Stdio::quote(error)->cString()));
}

Ref<String> Controller::replyCount(Ptr<const Map> reply) {
  const Ref<Number> count = reply ? cast<Number>(reply->get("count")) : nullptr;
  if (!count || count->isBool() || !count->isInteger()) return nullptr;
  // From 2^63 up the reader keeps the value unsigned: its integer view is
  // negative, its text the digits as written.
  if (!count->isUnsigned() && count->integerValue() < 0) return nullptr;
  // The value's digits: the text it was written in may be "-0".
  return count->isUnsigned() ? String::withU64(uint64_t(count->integerValue())) : String::withI64(count->integerValue());
}

void Controller::onSubmitControl(const Ref<UXView>&) { onSubmit(nullptr); }

}  // namespace quorl
