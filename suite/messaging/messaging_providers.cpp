// The multi-channel send request: one message by SMS, e-mail or WhatsApp through the service
// chosen in the integration settings, each with its own request form and authentication; and
// the request by which a user asks for another service, filed as a support ticket. The
// services' answers are judged by their HTTP status alone.
#include <vector>

#include "base/base64.h"
#include "base/text_util.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "suite/core/data_files.h"
#include "suite/core/helpers.h"
#include "suite/core/http_client.h"
#include "suite/messaging/integration_settings.h"
#include "suite/messaging/sms_senders.h"

namespace {

using tandaro::suite::DumpJson;
using tandaro::suite::TOrderedJson;
using tandaro::suite::UrlEncode;
using TJsonAnswer = TOrvaneManager::TJsonAnswer;

// Where the address for provider requests goes when the user gave no e-mail address.
constexpr const char* kProviderRequestAddress = "providers@tandaro.app";

// Status 422 marks a request stopped before a service was contacted, as opposed to the 502 Deliver
// gives when the service did not take the message.
TJsonAnswer Refusal(const std::string& error) {
  return {422, DumpJson({{"ok", false}, {"error", error}})};
}

// Basic authentication encodes user and secret joined by a colon: user "api" with secret "k1"
// encodes "api:k1". The user part must not contain a colon itself, because the receiver splits at
// the first one.
std::string BasicAuthorization(const std::string& user, const std::string& secret) {
  return "Authorization: Basic " + tandaro::Base64Encode(user + ":" + secret);
}

// One request to a service and the user's answer: `done` when it took it, else a 502 whose
// error is `failure` with the HTTP status in place of %d.
struct TServiceCall {
  std::string url;
  std::string body;
  std::string contentType;
  // Each entry is a complete "Name: value" header line. The content type travels in its own field.
  std::vector<std::string> headers;
};

// Precondition: `failure` contains "%d". Without it find() returns npos and replace() throws
// std::out_of_range. Only the first "%d" is replaced.
TJsonAnswer Deliver(const TServiceCall& call, const std::string& done, const std::string& failure) {
  const tandaro::suite::HttpResult result = tandaro::suite::HttpRequest(
      "POST", call.url, call.body, call.contentType, "application/json", call.headers);
  // Redirect statuses count as taken: 302 is reported as sent, 400 is not.
  if (result.ok && result.status >= 200 && result.status < 400)
    return {200, DumpJson({{"ok", true}, {"message", done}})};
  // When no usable HTTP answer came back, the user sees code 0.
  const long status = result.ok ? result.status : 0;
  std::string error = failure;
  error.replace(error.find("%d"), 2, std::to_string(status));
  return {502, DumpJson({{"ok", false}, {"error", error}})};
}

// The provider's configuration object from the settings, or null when none was saved.
const TOrderedJson* ConfigOf(const TOrderedJson& settings, const char* name) {
  // The pointer refers into `settings`, so it is valid only while that object lives and is not
  // changed.
  const auto found = settings.find(name);
  return found != settings.end() && found->is_object() ? &*found : nullptr;
}

// Joins the pairs as name=value with "&" between them: {"to", "1"} and {"text", "hi"} give
// "to=1&text=hi". Only values are encoded, so names must already be fit for a form.
std::string Form(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string form;
  for (const auto& [name, value] : fields)
    form += (form.empty() ? "" : "&") + name + "=" + UrlEncode(value);
  return form;
}

// Shared by SMS and WhatsApp, which differ here only in the "whatsapp:" prefix on both numbers.
// The account id is used twice, in the path and as the Basic user.
TServiceCall TwilioCall(const TServiceAddresses& addresses, const std::string& sid,
                        const std::string& token, const std::string& from, const std::string& to,
                        const std::string& text) {
  return {addresses.Base(TService::Twilio) + "/2010-04-01/Accounts/" + sid + "/Messages.json",
          Form({{"To", to}, {"From", from}, {"Body", text}}),
          "application/x-www-form-urlencoded",
          {BasicAuthorization(sid, token)}};
}

TJsonAnswer SendSms(TOrvaneManager& manager, const TJson& request, const TOrderedJson& settings,
                    const std::string& provider, const std::string& to, const std::string& text) {
  using tandaro::suite::messaging::SettingText;
  // MSpace comes before the configuration check because its credentials are top-level settings,
  // not members of smsProviderConfig. It must work when no such configuration was ever saved.
  if (provider == "mspace")
    return tandaro::suite::messaging::MspaceSend(manager, request, settings, to, text);
  const TOrderedJson* config = ConfigOf(settings, "smsProviderConfig");
  if (!config) return Refusal("Save your SMS provider credentials first.");
  const auto field = [&](const char* name) { return SettingText(*config, name); };
  const TServiceAddresses& addresses = manager.Addresses();
  // Appended to each service's own wording below; it carries the "%d" that Deliver needs.
  const std::string failure = " (code %d). Please check your settings.";
  if (provider == "africastalking") {
    if (field("username").empty() || field("apiKey").empty())
      return Refusal("Save your Africa's Talking Username & Secret Key first.");
    // The username "sandbox", in any letter case, selects the test address; the username itself is
    // sent as saved.
    const bool sandbox = tandaro::text::LowerAscii(field("username")) == "sandbox";
    std::vector<std::pair<std::string, std::string>> form = {
        {"username", field("username")}, {"to", to}, {"message", text}};
    // The sender is left out of the form altogether when none is saved, instead of being sent
    // empty.
    if (!field("senderId").empty()) form.emplace_back("from", field("senderId"));
    const TServiceCall call{
        addresses.Base(sandbox ? TService::AfricasTalkingSandbox : TService::AfricasTalking) +
            "/version1/messaging",
        Form(form),
        "application/x-www-form-urlencoded",
        {"apiKey: " + field("apiKey")}};
    return Deliver(call, "SMS sent via Africa's Talking!",
                   "Could not send via Africa's Talking" + failure);
  }
  if (provider == "twilio") {
    if (field("accountSid").empty() || field("authToken").empty() || field("fromNumber").empty())
      return Refusal("Save your Twilio Account ID, Secret Key & From Number first.");
    return Deliver(TwilioCall(addresses, field("accountSid"), field("authToken"),
                              field("fromNumber"), to, text),
                   "SMS sent via Twilio!", "Could not send via Twilio" + failure);
  }
  if (provider == "vonage") {
    if (field("apiKey").empty() || field("apiSecret").empty())
      return Refusal("Save your Vonage Key & Secret first.");
    // Without a sender id, the application's name stands as the sender.
    const std::string from = field("senderId").empty() ? manager.AppName() : field("senderId");
    // This service takes its credentials in the body, so the call has no authentication header.
    // The recipient is reduced to digits: "+254 700" becomes "254700".
    const TOrderedJson body = {{"api_key", field("apiKey")},
                               {"api_secret", field("apiSecret")},
                               {"from", from},
                               {"to", tandaro::suite::DigitsOnly(to)},
                               {"text", text}};
    return Deliver(
        {addresses.Base(TService::Vonage) + "/sms/json", DumpJson(body), "application/json", {}},
        "SMS sent via Vonage!", "Could not send via Vonage" + failure);
  }
  if (provider == "clicksend") {
    if (field("username").empty() || field("apiKey").empty())
      return Refusal("Save your ClickSend Username & Secret Key first.");
    // The extra pair of braces makes "messages" a list holding one object. Without it the JSON
    // library would build a plain object, because each element is a name and value pair.
    const TOrderedJson body = {{"messages", {{{"source", "orvane"}, {"body", text}, {"to", to}}}}};
    return Deliver({addresses.Base(TService::ClickSend) + "/v3/sms/send",
                    DumpJson(body),
                    "application/json",
                    {BasicAuthorization(field("username"), field("apiKey"))}},
                   "SMS sent via ClickSend!", "Could not send via ClickSend" + failure);
  }
  // Reached only when some SMS configuration is saved; otherwise an unknown provider gets the
  // message about saving credentials.
  return Refusal("Unsupported SMS provider.");
}

// Fills one TServiceCall according to the provider, then delivers it at the end. Every branch
// either fills the call or returns a refusal, so Deliver never gets an empty one.
TJsonAnswer SendEmail(const TOrvaneManager& manager, const TOrderedJson& settings,
                      const std::string& provider, const std::string& to,
                      const std::string& subject, const std::string& text) {
  using tandaro::suite::messaging::SettingText;
  const TOrderedJson* config = ConfigOf(settings, "emailProviderConfig");
  if (!config) return Refusal("Save your Email provider settings first.");
  const std::string key = SettingText(*config, "apiKey");
  const std::string fromEmail = SettingText(*config, "fromEmail");
  // Checked before the provider is looked at, since every service below needs both the key and the
  // sender address.
  if (key.empty() || fromEmail.empty())
    return Refusal("Save your Email Service Key and From Email first.");
  const std::string fromName = SettingText(*config, "fromName", manager.AppName());
  const TServiceAddresses& addresses = manager.Addresses();
  TServiceCall call;
  if (provider == "resend") {
    // The sender is one text, the name followed by the address in angle brackets. Mailgun below
    // takes the same form, while SendGrid and Brevo take name and address as separate members.
    call = {addresses.Base(TService::Resend) + "/emails",
            DumpJson({{"from", fromName + " <" + fromEmail + ">"},
                  {"to", {to}},
                  {"subject", subject},
                  {"text", text}}),
            "application/json",
            {"Authorization: Bearer " + key}};
  } else if (provider == "sendgrid") {
    // The nested braces matter: "personalizations" is a list of one object whose "to" is again a
    // list of one object with the address. Removing a pair changes a list into an object.
    call = {addresses.Base(TService::SendGrid) + "/v3/mail/send",
            DumpJson({{"personalizations", {{{"to", {{{"email", to}}}}}}},
                  {"from", {{"email", fromEmail}, {"name", fromName}}},
                  {"subject", subject},
                  {"content", {{{"type", "text/plain"}, {"value", text}}}}}),
            "application/json",
            {"Authorization: Bearer " + key}};
  } else if (provider == "brevo") {
    // The key goes in a header of the service's own, not in Authorization; Postmark below does
    // likewise.
    call = {addresses.Base(TService::Brevo) + "/v3/smtp/email",
            DumpJson({{"sender", {{"email", fromEmail}, {"name", fromName}}},
                  {"to", {{{"email", to}}}},
                  {"subject", subject},
                  {"textContent", text}}),
            "application/json",
            {"api-key: " + key}};
  } else if (provider == "mailgun") {
    // Only Mailgun needs a domain, because it is part of the request path. The key is the Basic
    // password for the fixed user "api".
    const std::string domain = SettingText(*config, "domain");
    if (domain.empty()) return Refusal("Enter your Mailgun domain.");
    call = {addresses.Base(TService::Mailgun) + "/v3/" + domain + "/messages",
            Form({{"from", fromName + " <" + fromEmail + ">"},
                  {"to", to},
                  {"subject", subject},
                  {"text", text}}),
            "application/x-www-form-urlencoded",
            {BasicAuthorization("api", key)}};
  } else if (provider == "postmark") {
    // Only the bare sender address is sent here; the sender name is not used.
    call = {addresses.Base(TService::Postmark) + "/email",
            DumpJson({{"From", fromEmail}, {"To", to}, {"Subject", subject}, {"TextBody", text}}),
            "application/json",
            {"X-Postmark-Server-Token: " + key}};
  } else {
    return Refusal("Choose Resend, SendGrid, Brevo, Mailgun, or Postmark.");
  }
  return Deliver(call, "Email sent cleanly!",
                 "Could not send email (code %d). Please check your email settings.");
}

bool IsHttpUrl(const std::string& url) {
  const std::string lower = tandaro::text::LowerAscii(url);
  return (lower.rfind("http://", 0) == 0 && lower.size() > 7) ||
         (lower.rfind("https://", 0) == 0 && lower.size() > 8);
}

// Adds the prefix only once: "+1415" becomes "whatsapp:+1415", and "whatsapp:+1415" stays as it
// is.
std::string WithPrefix(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0 ? text : prefix + text;
}

TJsonAnswer SendWhatsApp(const TOrvaneManager& manager, const TOrderedJson& settings,
                         const std::string& provider, const std::string& to,
                         const std::string& text) {
  using tandaro::suite::messaging::SettingText;
  // Nothing is sent in this case. The directWa member tells the caller to open WhatsApp itself, so
  // no saved configuration is needed and the check below must come later.
  if (provider == "direct_wa")
    return {200, "{\"ok\":true,\"directWa\":true,\"message\":\"Opening WhatsApp directly.\"}"};
  const TOrderedJson* config = ConfigOf(settings, "waProviderConfig");
  if (!config) return Refusal("Save your WhatsApp Business settings first.");
  const auto field = [&](const char* name) { return SettingText(*config, name); };
  const TServiceAddresses& addresses = manager.Addresses();
  TServiceCall call;
  if (provider == "meta_cloud") {
    if (field("phoneNumberId").empty() || field("accessToken").empty())
      return Refusal("Save your Meta WhatsApp Phone Number ID & Access Key first.");
    // The sending number is chosen by its id in the path, and the recipient goes as digits only,
    // without a plus sign.
    call = {addresses.Base(TService::Graph) + "/v21.0/" + field("phoneNumberId") + "/messages",
            DumpJson({{"messaging_product", "whatsapp"},
                  {"to", tandaro::suite::DigitsOnly(to)},
                  {"type", "text"},
                  {"text", {{"body", text}}}}),
            "application/json",
            {"Authorization: Bearer " + field("accessToken")}};
  } else if (provider == "twilio_wa") {
    if (field("accountSid").empty() || field("authToken").empty() || field("fromNumber").empty())
      return Refusal("Save Twilio WhatsApp credentials first.");
    // A recipient that already has the prefix is used untouched. Otherwise "254 700-1" becomes
    // "whatsapp:+2547001"; as the plus is put before whatever digits were given, they need to
    // start with the country code.
    const std::string recipient =
        to.rfind("whatsapp:", 0) == 0 ? to : "whatsapp:+" + tandaro::suite::DigitsOnly(to);
    call = TwilioCall(addresses, field("accountSid"), field("authToken"),
                      WithPrefix(field("fromNumber"), "whatsapp:"), recipient, text);
  } else if (provider == "ultramsg") {
    // The address comes from the user's settings here and not from TServiceAddresses, hence the
    // check of its form. It is used whole, with nothing appended, so it must be the full address
    // of the send request.
    if (!IsHttpUrl(field("instanceUrl")) || field("accessToken").empty())
      return Refusal("Save your WhatsApp Service Link & Access Key first.");
    call = {field("instanceUrl"),
            DumpJson({{"token", field("accessToken")}, {"to", to}, {"body", text}}),
            "application/json",
            {"Authorization: Bearer " + field("accessToken")}};
  } else {
    return Refusal("Unsupported WhatsApp provider.");
  }
  return Deliver(call, "WhatsApp message sent!",
                 "Could not send WhatsApp message (code %d). Please check your settings.");
}

}  // namespace

// Checks the input, takes a copy of the settings, picks channel and provider, and hands over to
// the sender for that channel. Each branch only sets `answer`, so there is a single place where
// the response is written.
void TOrvaneManager::HandleMessagingSend(const THttpRequest&, const TJson& body,
                                         THttpResponse& response) {
  using tandaro::suite::messaging::SettingText;
  const auto text = [&](const char* name) {
    return tandaro::text::Trim(tandaro::http::TextMember(body, name));
  };
  const std::string to = text("recipient");
  const std::string message = text("message");
  TJsonAnswer answer;
  if (to.empty() || message.empty()) {
    answer = Refusal("Enter recipient and message first.");
  } else {
    TOrderedJson settings;
    {
      // The block ends the lock before any service is contacted; a slow service would otherwise
      // hold up everything else that needs the lock.
      TLock held = Lock();
      settings = tandaro::suite::messaging::LoadIntegrationSettings(*this, held);
    }
    std::string channel = tandaro::text::LowerAscii(text("channel"));
    if (channel.empty()) channel = "sms";
    // A provider named in the request wins over the saved choice, which wins over the fallback.
    // The credentials still come from the channel's one saved configuration: asking for "twilio"
    // while only Vonage's members are saved ends in a refusal for missing fields.
    const auto provider = [&](const char* member, const char* fallback) {
      const std::string given = tandaro::text::LowerAscii(text("provider"));
      return given.empty() ? tandaro::text::LowerAscii(SettingText(settings, member, fallback))
                           : given;
    };
    if (channel == "sms") {
      answer = SendSms(*this, body, settings, provider("smsProvider", "mspace"), to, message);
    } else if (channel == "email") {
      // The channels other than e-mail do not use the subject.
      const std::string subject =
          text("subject").empty() ? appName_ + " Notification" : text("subject");
      answer =
          SendEmail(*this, settings, provider("emailProvider", "resend"), to, subject, message);
    } else if (channel == "whatsapp") {
      answer = SendWhatsApp(*this, settings, provider("waProvider", "direct_wa"), to, message);
    } else {
      answer = Refusal("Unknown messaging channel.");
    }
  }
  tandaro::http::SendJson(answer.second, answer.first, response);
}

// Turns the request into a support ticket. Only the provider name is required; the other members
// may be blank.
void TOrvaneManager::HandleProviderRequest(const THttpRequest&, const TJson& body,
                                           THttpResponse& response) {
  // Unlike SettingText, this uses the fallback for blank text as well.
  const auto text = [&](const char* name, const std::string& fallback = "") {
    const std::string value = tandaro::text::Trim(tandaro::http::TextMember(body, name));
    return value.empty() ? fallback : value;
  };
  const std::string providerName = text("providerName");
  if (providerName.empty()) {
    const TJsonAnswer refusal = Refusal("Enter the provider name you would like us to add.");
    tandaro::http::SendJson(refusal.second, refusal.first, response);
    return;
  }
  const std::string channel = text("channel", "SMS");
  const std::string country = text("country");
  const std::string contact = text("contact");
  const std::string notes = text("notes");
  TJson ticket = TJson::object();
  ticket["name"] = text("businessName", appName_ + " User");
  ticket["phone"] = contact;
  // An "@" anywhere makes the contact count as an e-mail address. The phone member receives the
  // contact either way, so a contact of "0700" gives that phone and the fixed address here.
  ticket["email"] = contact.find('@') != std::string::npos ? contact : kProviderRequestAddress;
  // Channel "SMS", provider "Acme" and country "Kenya" give "[PROVIDER REQUEST] SMS: Acme
  // (Kenya)". With no country the brackets are left out.
  ticket["subject"] = "[PROVIDER REQUEST] " + channel + ": " + providerName +
                      (country.empty() ? "" : " (" + country + ")");
  // The labels stay even when their values are blank, so the text has the same layout in each
  // ticket.
  ticket["message"] = "Channel: " + channel + " | Provider: " + providerName +
                      " | Region: " + country + " | Contact: " + contact + " | Notes: " + notes;
  // The status and body from FileTicket are passed on unchanged, so a failure reported there
  // reaches the user as it is.
  const TJsonAnswer answer = FileTicket(ticket);
  tandaro::http::SendJson(answer.second, answer.first, response);
}
