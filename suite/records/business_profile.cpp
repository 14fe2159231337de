// The business profile: the operator's business details and tax PIN, free-form members of one
// object in data/orvane_business.json. A save merges: members sent replace or add, members not
// sent keep their stored values, nothing is ever removed.
#include "http/senders.h"
#include "suite/core/data_files.h"
#include "suite/core/uorvane.h"
#include "suite/records/record_text.h"

void TOrvaneManager::HandleBusinessProfile(const THttpRequest& request, const TJson&,
                                           THttpResponse& response) {
  using namespace tandaro::suite;
  TOrderedJson answer = TOrderedJson::object();
  answer["ok"] = true;
  {
    TLock held = Lock();  // load to write, so two saves never lose each other's members
    TOrderedJson profile = LoadDataFile(*this, held, kBusinessFile, TOrderedJson::object());
    if (request.method == "POST") {
      const TOrderedJson sent = OrderedBodyObject(request.body);
      for (const auto& [name, value] : sent.items())
        profile[name] = tandaro::text::Trim(ValueText(value));
      SaveDataFile(*this, held, kBusinessFile, profile);
    }
    answer["profile"] = std::move(profile);
  }
  if (request.method == "POST") answer["message"] = "Business details & Tax PIN saved.";
  tandaro::http::SendJson(answer.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace), 200,
                          response);
}
