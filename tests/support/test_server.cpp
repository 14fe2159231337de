/*
 * Runs the program inside the test process on a seeded temporary folder.
 */
#include "tests/support/test_server.h"

#include <stdexcept>

namespace tandaro::test {

TestServer::TestServer(const std::function<void(const TempDir&)>& prepare) {
  WriteWholeFile(dir_.File("ui/index.html"), "<!doctype html><title>T</title>");
  // The explicit length 8 keeps the NUL bytes.
  WriteWholeFile(dir_.File("ui/fontawesome.ttf"), std::string("\0\1\0\0font", 8));
  // Runs after the defaults, so it can overwrite them.
  if (prepare) prepare(dir_);
  program_ = std::make_unique<tandaro::app::TProgram>(dir_.path(), 0);
  if (!program_->Start()) throw std::runtime_error("test server could not listen");
}

// The program goes before its folder does.
TestServer::~TestServer() { program_.reset(); }

std::string TestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(program_->Server().Port()) + path;
}

}  // namespace tandaro::test
