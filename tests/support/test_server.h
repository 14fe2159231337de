// An in-process ledger server for tests: a temporary AppDir with a data folder and a ui folder,
// a fresh database, and the real HTTP server on an ephemeral loopback port.
#pragma once

#include <memory>
#include <string>

#include "api/uapi.h"
#include "ledger/udb.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {

class TestServer {
 public:
  TestServer();
  ~TestServer();

  std::string Url(const std::string& path) const;
  TChamaDB& db() { return *db_; }
  TChamaApiThread& server() { return *server_; }
  const TempDir& appDir() const { return dir_; }

 private:
  TempDir dir_;
  std::unique_ptr<TChamaDB> db_;
  std::unique_ptr<TChamaApiThread> server_;
};

}  // namespace tandaro::test
