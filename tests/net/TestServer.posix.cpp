/*
 * Runs the local test server as a child process for native builds and exposes its addresses
 * through the shared TestServer. arguments builds the server's command line, with paths written in
 * {certs} form. NativeServer starts the process while its member is initialised and then copies
 * each listener's URL, looked up by name, into the TestServer. shared keeps one NativeServer in a
 * function-local static, so the server starts on the first call only.
 */
#include "TestServer.h"

#include <cstdlib>

#include "ServerProcess.posix.h"

namespace quorl::test {

namespace {

std::vector<std::string> arguments() {
  std::vector<std::string> list = {"--lifetime",    "1200",
                                   "--cert",        "{certs}/server.pem",
                                   "--key",         "{certs}/server.key",
                                   "--wrong-cert",  "{certs}/wrong.pem",
                                   "--wrong-key",   "{certs}/wrong.key",
                                   "--expired-cert", "{certs}/expired.pem",
                                   "--expired-key", "{certs}/expired.key",
                                   "--future-cert", "{certs}/future.pem",
                                   "--future-key",  "{certs}/future.key",
                                   "--old-protocol"};
  // Each extra certificate adds four arguments: the flag, its name, and its certificate and key
  // paths.
  for (const std::string name : kMoreCertificates)
    list.insert(list.end(), {"--listener", name, "{certs}/" + name + ".pem", "{certs}/" + name + ".key"});
  return list;
}

struct NativeServer {
  TestServer server;
  ServerProcess process{QUORL_SOURCE_DIR, "quorl-net", arguments()};

  NativeServer() {
    server.required = true;
    server.error = process.error;
    // After a start error every URL stays empty, so up() is false and, because required is set,
    // the tests fail with that error.
    if (!process.error.empty()) return;
    server.http = process.url("http");
    server.http6 = process.url("http6");
    server.https = process.url("https");
    server.wrong = process.url("https-wrong");
    server.expired = process.url("https-expired");
    server.future = process.url("https-future");
    server.old = process.url("https-old");
    for (const char* name : kMoreCertificates) {
      server.more[name] = process.url(std::string("https-") + name);
      server.more6[name] = process.url(std::string("https6-") + name);
    }
    server.ca = process.certs() + "/ca.pem";
  }
};

}  // namespace

void setEnv(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TestServer& TestServer::shared() {
  static NativeServer native;
  return native.server;
}

}  // namespace quorl::test
