#include "ledger/ledger_host.h"

#include "ledger/udb.h"

TLedgerHost::TLedgerHost(const std::string& databasePath)
    : path_(databasePath), db_(std::make_unique<TChamaDB>(databasePath)) {}

TLedgerHost::~TLedgerHost() = default;
