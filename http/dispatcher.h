// A part of the program that is offered every request before the ledger's routes, and may answer
// it itself (the framework: shared assets, its own routes, the gate over /api/ paths).
#pragma once

#include "http/http_types.h"

class IRequestDispatcher {
 public:
  virtual ~IRequestDispatcher() = default;

  // Fills the response and returns true when the request is answered here; returns false (the
  // response untouched) to let the ledger handle it; it may note on the request who sent it
  // (staffName) for the ledger's handlers. May throw: the server answers 500.
  virtual bool Dispatch(THttpRequest& request, THttpResponse& response) = 0;
};
