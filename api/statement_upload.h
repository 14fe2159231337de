// Reading the statement a request carries, for the preview and the import alike: the file's
// rows as ledger/statement_table.h reads them, or a refusal already sent.
#pragma once

#include <optional>

#include "api/endpoint_support.h"
#include "ledger/statement_table.h"

namespace tandaro::api {

// The statement the body carries, read into rows: `csvContent` (the file as text) or
// `fileName` and `contentBase64` (the file's bytes; the name is only shown, never trusted),
// with `password` for a protected PDF. Nothing (with the 400 refusal sent) when it is empty,
// not Base64, too large, of a kind that is not read, or has no statement table.
std::optional<tandaro::ledger::TStatementTable> ReadUploadedStatement(const TJson& body,
                                                                      THttpResponse& response);

}  // namespace tandaro::api
