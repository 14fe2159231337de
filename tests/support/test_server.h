// An in-process ledger server for tests: a temporary AppDir with a data folder and a ui folder,
// a fresh database, and the real HTTP server on an ephemeral loopback port.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/uapi.h"
#include "app/program.h"
#include "ledger/udb.h"
#include "tests/support/temp_dir.h"

namespace tandaro::test {

class TestServer {
 public:
  // `prepare` runs on the fresh AppDir before the program starts: files to start from.
  explicit TestServer(const std::function<void(const TempDir&)>& prepare = nullptr);
  ~TestServer();

  std::string Url(const std::string& path) const;
  TChamaDB& db() { return program_->Ledger().Db(); }
  TChamaApiThread& server() { return program_->Server(); }
  tandaro::app::TProgram& program() { return *program_; }
  const TempDir& appDir() const { return dir_; }

 private:
  TempDir dir_;
  std::unique_ptr<tandaro::app::TProgram> program_;
};

}  // namespace tandaro::test
