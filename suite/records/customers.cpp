// The customer list for instant recall: an array of customer objects in
// data/orvane_customers.json, most recently saved first. Every operation holds the manager lock
// from load to write, so concurrent saves never lose each other's customers.
#include <ctime>

#include "base/text_util.h"
#include "http/senders.h"
#include "platform/clock.h"
#include "suite/core/data_files.h"
#include "suite/core/uorvane.h"
#include "suite/records/record_text.h"

namespace {

using tandaro::suite::TOrderedJson;
using tandaro::suite::TrimmedMember;
using tandaro::suite::ValueText;

std::string StoredText(const TOrderedJson& customer, const char* name) {
  const auto it = customer.find(name);
  return it == customer.end() ? std::string() : ValueText(*it);
}

bool HasId(const TOrderedJson& list, const std::string& id) {
  for (const auto& customer : list)
    if (customer.is_object() && StoredText(customer, "id") == id) return true;
  return false;
}

// "CUST-" and the save time to the millisecond. An id already in the list (two saves in one
// millisecond, or a clock fixed by a test) moves on a millisecond, so a new customer never takes
// the place of another.
std::string NewCustomerId(const TOrderedJson& list, tandaro::clock::PreciseTime at) {
  for (;;) {
    char stamp[32];
    const size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &at.tm);
    std::string id = "CUST-" + std::string(stamp, n);
    id += static_cast<char>('0' + at.millisecond / 100);
    id += static_cast<char>('0' + at.millisecond / 10 % 10);
    id += static_cast<char>('0' + at.millisecond % 10);
    if (!HasId(list, id)) return id;
    if (++at.millisecond == 1000) {
      at.millisecond = 0;
      ++at.tm.tm_sec;
      std::mktime(&at.tm);  // carries the second into the minute, hour, day ...
    }
  }
}

// The customer as stored: every member trimmed, the tax PIN and NFC tag upper-cased.
TOrderedJson CustomerRecord(const TJson& body, const std::string& id, const std::string& name,
                            const std::tm& savedAt) {
  char stamp[32];
  const size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &savedAt);
  TOrderedJson customer = TOrderedJson::object();
  customer["id"] = id;
  customer["name"] = name;
  customer["phone"] = TrimmedMember(body, "phone");
  customer["email"] = TrimmedMember(body, "email");
  customer["kraPin"] = tandaro::text::UpperAscii(TrimmedMember(body, "kraPin"));
  customer["address"] = TrimmedMember(body, "address");
  customer["nfcTag"] = tandaro::text::UpperAscii(TrimmedMember(body, "nfcTag"));
  customer["notes"] = TrimmedMember(body, "notes");
  customer["updatedAt"] = std::string(stamp, n);
  return customer;
}

// Whether a stored customer gives way to the one being saved: the same id, or the same person
// (name equal ignoring case, phone equal exactly) under another id.
bool IsReplacedBy(const TOrderedJson& stored, const TOrderedJson& saved) {
  return StoredText(stored, "id") == saved["id"].get<std::string>() ||
         (tandaro::text::EqualsIgnoreCaseAscii(StoredText(stored, "name"),
                                               saved["name"].get<std::string>()) &&
          StoredText(stored, "phone") == saved["phone"].get<std::string>());
}

}  // namespace

void TOrvaneManager::HandleCustomers(const THttpRequest& request, const TJson& body,
                                     THttpResponse& response) {
  using namespace tandaro::suite;
  const bool remove = request.method == "DELETE" ||
                      (request.method != "GET" && tandaro::text::EqualsIgnoreCaseAscii(
                                                      TrimmedMember(body, "action"), "delete"));
  // A deletion asked for in a POST body needs the same right as a DELETE.
  if (remove && !request.may.remove)
    return tandaro::http::SendRoleRefusal(tandaro::http::kRestrictedMessage, response);
  const std::string name = TrimmedMember(body, "name");
  if (request.method == "POST" && !remove && name.empty()) {
    tandaro::http::SendJson("{\"ok\":false,\"error\":\"Enter customer name.\"}", 422, response);
    return;
  }

  TOrderedJson answer = TOrderedJson::object();
  answer["ok"] = true;
  TLock held = Lock();
  const TOrderedJson stored = LoadDataFile(*this, held, kCustomersFile, TOrderedJson::array());
  if (request.method == "GET") {
    answer["customers"] = stored;
  } else if (remove) {
    std::string id = tandaro::text::Trim(request.QueryValue("id"));
    if (id.empty()) id = TrimmedMember(body, "id");
    TOrderedJson kept = TOrderedJson::array();
    for (const auto& customer : stored)
      if (customer.is_object() && StoredText(customer, "id") != id) kept.push_back(customer);
    SaveDataFile(*this, held, kCustomersFile, kept);
    answer["customers"] = std::move(kept);
  } else {
    const tandaro::clock::PreciseTime now = tandaro::clock::NowPrecise();
    std::string id = TrimmedMember(body, "id");
    if (id.empty()) id = NewCustomerId(stored, now);
    TOrderedJson list = TOrderedJson::array();
    list.push_back(CustomerRecord(body, id, name, now.tm));
    for (const auto& customer : stored)
      if (customer.is_object() && !IsReplacedBy(customer, list[0])) list.push_back(customer);
    SaveDataFile(*this, held, kCustomersFile, list);
    answer["customer"] = list[0];
    answer["customers"] = std::move(list);
    answer["message"] = "Customer saved for instant recall!";
  }
  held.unlock();
  tandaro::http::SendJson(answer.dump(-1, ' ', false, TOrderedJson::error_handler_t::replace), 200,
                          response);
}
