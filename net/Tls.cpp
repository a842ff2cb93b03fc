// The part of the TLS client both platforms share: reading a bundle file,
// and the check of a certificate against a host written as an address.
#include "net/Tls.h"

#include "foundation/Files.h"

#include <algorithm>

namespace quorl {

Ref<String> tlsReadBundle(const char* path, Ref<String>* why) {
  Ref<String> name = String::withCString(path ? path : "");
  FileFailure failure = FileFailure::none;
  Ref<String> text = Files::readText(name, kMaxBundleBytes, &failure);
  const char* reason = nullptr;
  if (!text) {
    switch (failure) {
      case FileFailure::folder:
        reason = "%s is a folder";
        break;
      case FileFailure::notRegular:
        reason = "%s is not a regular file";
        break;
      case FileFailure::tooLarge:
        reason = "%s is larger than 16 MiB";
        break;
      default:
        reason = "%s cannot be read";
        break;
    }
  } else if (text->isEmpty()) {
    reason = "%s is empty";
  }
  if (!reason) return text;
  if (why) *why = String::withFormat(reason, name->cString());
  return nullptr;
}

std::vector<TlsBundleCertificate> tlsBundleCertificates(std::string_view pem, const char* path, Ref<String>* why) {
  static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----", kEnd = "-----END CERTIFICATE-----";
  std::vector<TlsBundleCertificate> found;
  for (size_t at = pem.find(kBegin); at != std::string_view::npos; at = pem.find(kBegin, at)) {
    // A block cut before its END line is no certificate either.
    const size_t end = pem.find(kEnd, at + kBegin.size());
    const size_t next = end == std::string_view::npos ? pem.size() : end + kEnd.size();
    TlsBundleCertificate certificate{pem.substr(at, next - at), {}};
    at = next;
    const TlsPemFault fault = end == std::string_view::npos ? TlsPemFault::notCertificate
                                                            : tlsReadPemCertificate(certificate.pem, certificate.der);
    if (fault != TlsPemFault::none) {
      if (why)
        *why = String::withFormat(fault == TlsPemFault::trailingBytes ? "%s: block %u has bytes after its certificate"
                                                                      : "%s: block %u is not a certificate",
                                  path, static_cast<uint32_t>(found.size() + 1));
      return {};
    }
    found.push_back(std::move(certificate));
  }
  if (found.empty() && why) *why = String::withFormat("%s holds no certificate", path);
  return found;
}

namespace {

// DER frames (a tag, its length, its contents) read one after another
// within the bytes given; a frame with a tag of several bytes, an
// indefinite length or one that runs past the bytes is refused.
struct DerFrames {
  std::string_view rest;
  bool next(uint8_t& tag, std::string_view& contents) {
    if (rest.size() < 2 || (rest[0] & 0x1F) == 0x1F) return false;
    tag = static_cast<uint8_t>(rest[0]);
    size_t length = static_cast<uint8_t>(rest[1]), at = 2;
    if (length & 0x80) {
      const size_t octets = length & 0x7F;
      if (octets == 0 || octets > 4 || rest.size() < 2 + octets) return false;
      for (length = 0; at < 2 + octets; at++) length = length << 8 | static_cast<uint8_t>(rest[at]);
    }
    if (length > rest.size() - at) return false;
    contents = rest.substr(at, length);
    rest.remove_prefix(at + length);
    return true;
  }
  bool expect(uint8_t tag, std::string_view& contents) {
    uint8_t found = 0;
    return next(found, contents) && found == tag;
  }
  // The contents of the one frame that fills the bytes, of that tag.
  static bool only(std::string_view bytes, uint8_t tag, std::string_view& contents) {
    DerFrames frames{bytes};
    return frames.expect(tag, contents) && frames.rest.empty();
  }
};

}  // namespace

bool tlsIsOneDerFrame(std::string_view der) {
  DerFrames frames{der};
  uint8_t tag = 0;
  std::string_view contents;
  return frames.next(tag, contents) && frames.rest.empty();
}

namespace {

constexpr uint8_t kSequence = 0x30, kBoolean = 0x01, kOctets = 0x04, kOid = 0x06;
constexpr uint8_t kExtensions = 0xA3;  // [3] of the signed part
constexpr uint8_t kIpAddress = 0x87;   // [7] of a GeneralName
constexpr std::string_view kSubjectAltName = "\x55\x1D\x11";  // 2.5.29.17

}  // namespace

// certificate -> signed part -> [3] extensions -> subjectAltName ->
// GeneralNames -> [7] entries. Fields and extensions on the way are passed
// over whole, unread.
bool tlsCertificateAddresses(std::string_view der, std::vector<std::string>& addresses) {
  addresses.clear();
  std::string_view certificate, signedPart;
  if (!DerFrames::only(der, kSequence, certificate) || !DerFrames{certificate}.expect(kSequence, signedPart))
    return false;
  bool named = false;
  for (DerFrames fields{signedPart}; !fields.rest.empty();) {
    uint8_t tag = 0;
    std::string_view field, extensions;
    if (!fields.next(tag, field)) return false;
    if (tag != kExtensions) continue;
    if (!DerFrames::only(field, kSequence, extensions)) return false;
    for (DerFrames list{extensions}; !list.rest.empty();) {
      std::string_view extension, id, value, names;
      if (!list.expect(kSequence, extension)) return false;
      DerFrames parts{extension};
      if (!parts.expect(kOid, id)) return false;
      if (id != kSubjectAltName) continue;
      if (named) return false;
      named = true;
      if (!parts.next(tag, value) || (tag == kBoolean && !parts.next(tag, value))) return false;
      if (tag != kOctets || !parts.rest.empty() || !DerFrames::only(value, kSequence, names)) return false;
      for (DerFrames entries{names}; !entries.rest.empty();) {
        std::string_view entry;
        if (!entries.next(tag, entry)) return false;
        if (tag == kIpAddress) addresses.emplace_back(entry);
      }
    }
  }
  return true;
}

std::string tlsAddressFault(std::string_view leafDer, std::string_view address, const char* host) {
  std::vector<std::string> named;
  if (!tlsCertificateAddresses(leafDer, named)) return "the server's certificate is malformed";
  if (std::find(named.begin(), named.end(), address) != named.end()) return {};
  return std::string("the server's certificate does not name the address ") + (host ? host : "");
}

}  // namespace quorl
