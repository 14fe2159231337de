// Where the outside services live. Each base address (scheme, host and port) is a setting of the
// build that an environment variable overrides, so a test or a private deployment can aim any
// service elsewhere (tests aim them at fakes on 127.0.0.1):
//
//   ORVANE_API_BASE          the maker service (update manifest, tickets, error reports, sync)
//   ORVANE_VAULT_BASE        the remote backup vault; ORVANE_API_BASE does not move it
//   ORVANE_MSPACE_URL        the whole MSpace send-text endpoint, not just its base
//   ORVANE_<NAME>_BASE       NAME: PAYSTACK, PAYPAL, PAYPAL_SANDBOX, AFRICASTALKING,
//                            AFRICASTALKING_SANDBOX, TWILIO, VONAGE, CLICKSEND, RESEND, SENDGRID,
//                            BREVO, MAILGUN, POSTMARK, GRAPH
//
// A value is trimmed and one trailing "/" or "\" removed; an empty value means the built-in
// address. The environment is read once, when the lookup is made.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// The MSpace send-text endpoint used when neither the environment nor the settings name one.
inline constexpr const char* kDefaultMspaceEndpoint = "https://api.mspace.co.ke/smsapi/v2/sendtext";

// The outside services, each with its own base address.
enum class TService {
  Maker,
  Vault,
  Paystack,
  Paypal,
  PaypalSandbox,
  AfricasTalking,
  AfricasTalkingSandbox,
  Twilio,
  Vonage,
  ClickSend,
  Resend,
  SendGrid,
  Brevo,
  Mailgun,
  Postmark,
  Graph,
};
inline constexpr size_t kServiceCount = static_cast<size_t>(TService::Graph) + 1;

class TServiceAddresses {
 public:
  // Reads every override from the environment now. appSlug names this application in the maker
  // service's paths ("tandaro").
  explicit TServiceAddresses(std::string appSlug);

  // The service's base address without a trailing "/"; the caller appends the path.
  const std::string& Base(TService service) const;

  // The MSpace send-text endpoint: ORVANE_MSPACE_URL when set and not blank, else the stored
  // endpoint when not blank (trimmed, one trailing "/" or "\" removed), else the built-in one.
  std::string MspaceEndpoint(const std::string& stored) const;

  // The maker service's operations. The update manifest names this platform and version.
  std::string UpdateManifestUrl() const;
  std::string SupportTicketUrl() const;
  std::string ErrorReportUrl() const;
  std::string CloudPushUrl() const;

  // The vault's operations (always on the vault's base). A backup id goes into the path as one
  // segment, so the caller passes it percent-encoded.
  std::string VaultUploadUrl() const;
  std::string VaultStatusUrl() const;
  std::string VaultDownloadUrl(const std::string& encodedBackupId) const;
  std::string VaultDeleteUrl(const std::string& encodedBackupId) const;

 private:
  std::string AppPath(TService service, const std::string& rest) const;

  std::string appSlug_;
  std::array<std::string, kServiceCount> bases_;
  std::string mspaceOverride_;  // "" when not set
};
