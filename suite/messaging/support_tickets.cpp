// Support tickets and error reports for the maker's support team. A ticket is kept in
// data/orvane_tickets.json (newest first) whether or not it reached the maker service; one that
// did not is sent again by the background cycle, at most once a minute and at most kMaxTries
// times, a few per cycle, so a long outage never turns into a flood. Error reports are sent once
// and not kept.
#include <chrono>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "platform/clock.h"
#include "suite/core/data_files.h"
#include "suite/core/http_client.h"
#include "suite/core/identity.h"

namespace {

using tandaro::suite::DumpJson;
using tandaro::suite::LoadDataFile;
using tandaro::suite::SaveDataFile;
using tandaro::suite::TOrderedJson;

constexpr int kMaxTries = 50;
constexpr int64_t kRetryGapSeconds = 60;
constexpr size_t kTicketsPerCycle = 20;
// Bookkeeping of the resending, kept in the stored ticket but never sent.
constexpr const char* kTriesMember = "sendTries";
constexpr const char* kLastTryMember = "lastTriedAt";

int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The maker service took the call: an answer arrived with a status that is not an error.
bool Delivered(const tandaro::suite::HttpResult& result) {
  return result.ok && result.status >= 200 && result.status < 400;
}

// A stored ticket's member, or the fallback when it is missing or of another kind: one
// hand-edited ticket must not stop the rounds that resend the others and check for updates.
std::string TextOf(const TOrderedJson& ticket, const char* name) {
  const auto found = ticket.find(name);
  return found != ticket.end() && found->is_string() ? found->get<std::string>() : std::string();
}
int64_t CountOf(const TOrderedJson& ticket, const char* name) {
  const auto found = ticket.find(name);
  return found != ticket.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}
bool IsSynced(const TOrderedJson& ticket) {
  const auto found = ticket.find("synced");
  return found != ticket.end() && *found == true;
}

std::pair<std::string, std::string> TicketKey(const TOrderedJson& ticket) {
  return {TextOf(ticket, "ticketRef"), TextOf(ticket, "createdAt")};
}

}  // namespace

TOrderedJson TOrvaneManager::MakerPayloadHead() const {
  return TOrderedJson{{"app_slug", appSlug_},
                      {"app_name", appName_},
                      {"app_version", tandaro::suite::kAppVersion},
                      {"os", tandaro::suite::PlatformName()},
                      {"machine_id", machineId_}};
}

TOrvaneManager::TJsonAnswer TOrvaneManager::FileTicket(const TJson& request) {
  using tandaro::suite::kTicketsFile;
  const auto text = [&](const char* name) {
    return tandaro::text::Trim(tandaro::http::TextMember(request, name));
  };
  if (text("name").empty() || text("message").empty())
    return {200,
            "{\"ok\":false,\"error\":\"Please enter your name and describe how we can help.\"}"};
  if (text("email").empty() && text("phone").empty())
    return {200,
            "{\"ok\":false,\"error\":\"Please include your email or WhatsApp phone so we can "
            "reply.\"}"};
  TOrderedJson ticket = MakerPayloadHead();
  ticket["name"] = text("name");
  ticket["email"] = text("email");
  ticket["phone"] = text("phone");
  ticket["subject"] =
      text("subject").empty() ? appName_ + " In-App Support Request" : text("subject");
  ticket["message"] = text("message");

  std::string reference = "TCK-LOCAL-" + tandaro::clock::NowText("%H%M%S");
  const tandaro::suite::HttpResult result =
      tandaro::suite::HttpJson("POST", addresses_.SupportTicketUrl(), DumpJson(ticket));
  const TOrderedJson answer = tandaro::http::ParseOutsideJson<TOrderedJson>(result.answer);
  const bool synced =
      Delivered(result) && answer.is_object() && answer.value("ok", TOrderedJson()) == true;
  if (synced) {
    const auto given = answer.find("ticket_ref");
    if (given != answer.end() && given->is_string() && !given->get<std::string>().empty())
      reference = given->get<std::string>();
  }
  ticket["ticketRef"] = reference;
  ticket["synced"] = synced;
  ticket["createdAt"] = tandaro::clock::NowText("%Y-%m-%d %H:%M");
  {
    TLock held = Lock();
    TOrderedJson tickets = LoadDataFile(*this, held, kTicketsFile, TOrderedJson::array());
    tickets.insert(tickets.begin(), ticket);
    SaveDataFile(*this, held, kTicketsFile, tickets);
  }
  return {200, DumpJson({{"ok", true}, {"synced", synced}, {"ticketRef", reference}})};
}

void TOrvaneManager::ResendUnsentTickets() {
  using tandaro::suite::kTicketsFile;
  const int64_t now = UnixNow();
  std::vector<TOrderedJson> due;
  {
    TLock held = Lock();
    const TOrderedJson tickets = LoadDataFile(*this, held, kTicketsFile, TOrderedJson::array());
    for (const TOrderedJson& ticket : tickets) {
      if (due.size() == kTicketsPerCycle) break;
      if (!ticket.is_object() || IsSynced(ticket)) continue;
      if (CountOf(ticket, kTriesMember) >= kMaxTries) continue;
      if (now - CountOf(ticket, kLastTryMember) < kRetryGapSeconds) continue;
      due.push_back(ticket);
    }
  }
  if (due.empty()) return;

  std::map<std::pair<std::string, std::string>, bool> outcome;
  for (TOrderedJson ticket : due) {
    const auto key = TicketKey(ticket);
    ticket.erase(kTriesMember);
    ticket.erase(kLastTryMember);
    outcome[key] =
        Delivered(tandaro::suite::HttpJson("POST", addresses_.SupportTicketUrl(), DumpJson(ticket)));
  }

  // Read again: a ticket filed while the calls were out must be kept.
  TLock held = Lock();
  TOrderedJson tickets = LoadDataFile(*this, held, kTicketsFile, TOrderedJson::array());
  for (TOrderedJson& ticket : tickets) {
    if (!ticket.is_object()) continue;
    const auto found = outcome.find(TicketKey(ticket));
    if (found == outcome.end() || IsSynced(ticket)) continue;
    if (found->second) {
      ticket["synced"] = true;
    } else {
      ticket[kTriesMember] = CountOf(ticket, kTriesMember) + 1;
      ticket[kLastTryMember] = now;
    }
  }
  SaveDataFile(*this, held, kTicketsFile, tickets);
}

void TOrvaneManager::HandleSupportTicket(const THttpRequest&, const TJson& body,
                                         THttpResponse& response) {
  const TJsonAnswer answer = FileTicket(body);
  tandaro::http::SendJson(answer.second, answer.first, response);
}

void TOrvaneManager::HandleErrorReport(const THttpRequest&, const TJson& body,
                                       THttpResponse& response) {
  const auto text = [&](const char* name, const char* fallback) {
    const std::string value = tandaro::text::Trim(tandaro::http::TextMember(body, name));
    return value.empty() ? std::string(fallback) : value;
  };
  TOrderedJson report = MakerPayloadHead();
  report["section"] = text("section", "workspace");
  report["error_message"] = text("error_message", "Unexpected display issue");
  report["error_stack"] = text("error_stack", "");
  report["url"] = text("url", "");
  report["user_agent"] = text("user_agent", "");
  const bool sent =
      Delivered(tandaro::suite::HttpJson("POST", addresses_.ErrorReportUrl(), DumpJson(report)));
  const TOrderedJson answer = {
      {"ok", true},
      {"sent", sent},
      {"message", sent ? "Thank you. Our support team has been notified of this display issue."
                       : "This computer seems to be offline. Our support team will be notified "
                         "of this display issue when it is back online."}};
  tandaro::http::SendJson(DumpJson(answer), 200, response);
}
