// Reading an uploaded statement (api/statement_upload.h).
#include "api/statement_upload.h"

#include "base/base64.h"
#include "base/text_util.h"
#include "http/request_members.h"
#include "ledger/statement_reader.h"

namespace tandaro::api {

std::optional<tandaro::ledger::TStatementTable> ReadUploadedStatement(const TJson& body,
                                                                      THttpResponse& response) {
  std::string content;
  // A body with contentBase64 never falls back to csvContent, even when the former is empty.
  if (body.contains("contentBase64")) {
    if (!tandaro::Base64Decode(TextMember(body, "contentBase64"), content)) {
      Refuse("The uploaded file could not be read: its content is not Base64.", response);
      return std::nullopt;
    }
    // Base64Decode accepts empty text and gives no bytes, so an empty value passes the check above
    // and is caught here.
    if (content.empty()) {
      Refuse("Selected file is empty.", response);
      return std::nullopt;
    }
  } else {
    content = TextMember(body, "csvContent");
    // Trim serves only this test; the reader gets the text untrimmed.
    if (tandaro::text::Trim(content).empty()) {
      Refuse("Selected CSV file is empty.", response);
      return std::nullopt;
    }
  }
  tandaro::ledger::TStatementTable table =
      tandaro::ledger::ReadStatementFile(content, TextMember(body, "password"));
  // The reader reports failure through table.error, whose text is passed to Refuse unchanged.
  if (!table.error.empty()) {
    Refuse(table.error, response);
    return std::nullopt;
  }
  return table;
}

}  // namespace tandaro::api
