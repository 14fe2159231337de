/*
 * Resolves the base address of each outside service once, at construction, and builds the request
 * URLs from the results. A table pairs each service with its environment variable and its built-in
 * address; the constructor fills an array indexed by the enum, taking the variable's cleaned value
 * or, when that is blank, the built-in one. The URL builders only read that array and the slug, so
 * a later change of the environment has no effect and concurrent reads need no lock. The MSpace
 * endpoint is the exception: its fallback comes from the caller's stored setting, so it is chosen
 * at each call.
 */
#include "suite/core/service_addresses.h"

#include <iterator>
#include <utility>

#include "base/text_util.h"
#include "platform/environment.h"
#include "suite/core/identity.h"

namespace {

struct ServiceSetting {
  TService service;
  const char* variable;
  const char* builtIn;
};

// Every outside service, its override and its built-in base, in the order of TService.
constexpr ServiceSetting kSettings[] = {
    {TService::Maker, "ORVANE_API_BASE", "https://cloud.tandaro.app"},
    {TService::Vault, "ORVANE_VAULT_BASE", "https://cloud.tandaro.app"},
    {TService::Paystack, "ORVANE_PAYSTACK_BASE", "https://api.paystack.co"},
    {TService::Paypal, "ORVANE_PAYPAL_BASE", "https://api-m.paypal.com"},
    {TService::PaypalSandbox, "ORVANE_PAYPAL_SANDBOX_BASE", "https://api-m.sandbox.paypal.com"},
    {TService::AfricasTalking, "ORVANE_AFRICASTALKING_BASE", "https://api.africastalking.com"},
    {TService::AfricasTalkingSandbox, "ORVANE_AFRICASTALKING_SANDBOX_BASE",
     "https://api.sandbox.africastalking.com"},
    {TService::Twilio, "ORVANE_TWILIO_BASE", "https://api.twilio.com"},
    {TService::Vonage, "ORVANE_VONAGE_BASE", "https://rest.nexmo.com"},
    {TService::ClickSend, "ORVANE_CLICKSEND_BASE", "https://rest.clicksend.com"},
    {TService::Resend, "ORVANE_RESEND_BASE", "https://api.resend.com"},
    {TService::SendGrid, "ORVANE_SENDGRID_BASE", "https://api.sendgrid.com"},
    {TService::Brevo, "ORVANE_BREVO_BASE", "https://api.brevo.com"},
    {TService::Mailgun, "ORVANE_MAILGUN_BASE", "https://api.mailgun.net"},
    {TService::Postmark, "ORVANE_POSTMARK_BASE", "https://api.postmarkapp.com"},
    {TService::Graph, "ORVANE_GRAPH_BASE", "https://graph.facebook.com"},
};
// This compares the number of rows only. Each row must also name a different service, or the one
// left out would keep an empty base.
static_assert(std::size(kSettings) == kServiceCount, "one setting per service");

// Trimmed, with one trailing "/" or "\" removed.
std::string CleanAddress(const std::string& value) {
  std::string address = tandaro::text::Trim(value);
  // Only one separator goes, after the trim: " host/ " gives "host", while "host//" gives "host/".
  if (!address.empty() && (address.back() == '/' || address.back() == '\\')) address.pop_back();
  return address;
}

// An unset variable and a blank one both give "", which callers read as no override.
std::string FromEnvironment(const char* variable) {
  return CleanAddress(tandaro::environment::Value(variable).value_or(""));
}

}  // namespace

TServiceAddresses::TServiceAddresses(std::string appSlug) : appSlug_(std::move(appSlug)) {
  for (const auto& setting : kSettings) {
    // The slot comes from the enum value, not from the row's position, so lookups do not depend on
    // the table's order.
    const size_t index = static_cast<size_t>(setting.service);
    bases_[index] = FromEnvironment(setting.variable);
    if (bases_[index].empty()) bases_[index] = setting.builtIn;
  }
  mspaceOverride_ = FromEnvironment("ORVANE_MSPACE_URL");
}

// The reference points into this object and is valid only as long as it lives. The value must be a
// real enumerator, as the index is not range-checked.
const std::string& TServiceAddresses::Base(TService service) const {
  return bases_[static_cast<size_t>(service)];
}

// The override was cleaned at construction; the stored value is cleaned here, so a setting of only
// spaces or a lone "/" also falls through to the built-in endpoint.
std::string TServiceAddresses::MspaceEndpoint(const std::string& stored) const {
  if (!mspaceOverride_.empty()) return mspaceOverride_;
  std::string endpoint = CleanAddress(stored);
  return endpoint.empty() ? kDefaultMspaceEndpoint : endpoint;
}

// The rest must bring its own leading "/": slug "tandaro" and "/cloud-sync/push" give
// "/api/suite/tandaro/cloud-sync/push" after the base. Nothing is percent-encoded here.
std::string TServiceAddresses::AppPath(TService service, const std::string& rest) const {
  return Base(service) + "/api/suite/" + appSlug_ + rest;
}

// On Linux at version 1.2.0 the path ends in "/update-manifest?os=linux64&current=1.2.0". The
// version goes in unescaped, so it must hold only characters that are valid in a query.
std::string TServiceAddresses::UpdateManifestUrl() const {
  return AppPath(TService::Maker, std::string("/update-manifest?os=") +
                                      tandaro::suite::PlatformName() +
                                      "&current=" + tandaro::suite::kAppVersion);
}

// Tickets and error reports go to paths without the slug, so these two do not use AppPath.
std::string TServiceAddresses::SupportTicketUrl() const {
  return Base(TService::Maker) + "/api/suite/support-ticket";
}

std::string TServiceAddresses::ErrorReportUrl() const {
  return Base(TService::Maker) + "/api/suite/error-report";
}

std::string TServiceAddresses::CloudPushUrl() const {
  return AppPath(TService::Maker, "/cloud-sync/push");
}

std::string TServiceAddresses::VaultUploadUrl() const {
  return AppPath(TService::Vault, "/cloud-backup/upload");
}

std::string TServiceAddresses::VaultStatusUrl() const {
  return AppPath(TService::Vault, "/cloud-backup/status");
}

// An id "a/b" must arrive as "a%2Fb"; a raw "/" would split it into two path segments.
std::string TServiceAddresses::VaultDownloadUrl(const std::string& encodedBackupId) const {
  return AppPath(TService::Vault, "/cloud-backup/download/" + encodedBackupId);
}

std::string TServiceAddresses::VaultDeleteUrl(const std::string& encodedBackupId) const {
  return AppPath(TService::Vault, "/cloud-backup/delete/" + encodedBackupId);
}
