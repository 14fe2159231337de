// The ledger's JSON routes, in the order HandleRequest tries them.
#include "api/uapi.h"

void TChamaApiThread::RegisterLedgerRoutes() {
  routes_.clear();
}
