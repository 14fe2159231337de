// Collecting a payment through Paystack: an M-Pesa prompt on the customer's phone, with
// Paystack's hosted checkout page as the fallback, and the verify request the interface polls
// until the payment is confirmed. Nothing is stored: the reference is the only state, and the
// interface keeps it. The secret key is read under the manager lock, which is released before
// any call to Paystack.
#include "base/text_util.h"
#include "http/json_writer.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "suite/core/helpers.h"
#include "suite/core/uorvane.h"
#include "suite/services/gateway_json.h"
#include "suite/services/integration_values.h"
#include "suite/services/merchant_terms.h"

namespace {

using tandaro::suite::TOrderedJson;

// Paystack reports acceptance in the JSON "status", whatever the HTTP status.
bool Accepted(const TOrderedJson& answer) {
  // value() throws on anything but an object, hence the check before it. A missing "status"
  // becomes null, and neither null nor the text "true" equals the boolean true, so each counts as
  // not accepted.
  return answer.is_object() && answer.value("status", TOrderedJson()) == true;
}

// Holds copies of the base address and the key, taken in the constructor, so a request needs
// nothing further from the manager.
class TPaystack {
 public:
  TPaystack(const TOrvaneManager& manager, std::string secretKey)
      : base_(manager.Addresses().Base(TService::Paystack)), secretKey_(std::move(secretKey)) {}

  TOrderedJson Post(const std::string& path, const TOrderedJson& body) const {
    return tandaro::suite::AnswerObject(
        tandaro::suite::HttpRequest("POST", base_ + path, tandaro::suite::CompactJson(body),
                                    "application/json", "application/json", {Bearer()}));
  }
  TOrderedJson Get(const std::string& path) const {
    return tandaro::suite::AnswerObject(
        tandaro::suite::HttpRequest("GET", base_ + path, "", "", "application/json", {Bearer()}));
  }

 private:
  std::string Bearer() const { return "Authorization: Bearer " + secretKey_; }

  std::string base_;
  std::string secretKey_;
};

}  // namespace

void TOrvaneManager::HandlePaystackCharge(const THttpRequest&, const TJson& body,
                                          THttpResponse& response) {
  using namespace tandaro::suite;
  // One read serves the whole request, so the key and the currency used below belong to the same
  // settings.
  const TIntegrationValues settings = ReadIntegrationValues(*this);
  if (settings.paystackSecretKey.empty()) {
    tandaro::http::SendJson(
        tandaro::http::FailureJson(
            "Configure your Merchant Paystack Secret Key (live or test key) in the "
            "Paystack & Bulk SMS settings first."),
        422, response);
    return;
  }
  const double amount = tandaro::http::NumberMember(body, "amount");
  const std::string phone = NormalizeMsisdn(tandaro::http::TextMember(body, "phone"));
  std::string email = tandaro::text::Trim(tandaro::http::TextMember(body, "email"));
  // The only test is for an "@": a blank or mistyped address without one is replaced, so the
  // charge still carries an email.
  if (email.find('@') == std::string::npos) email = WalkInEmail();
  std::string description = tandaro::text::Trim(tandaro::http::TextMember(body, "description"));
  if (description.empty()) description = DefaultPaymentDescription(AppName());
  // Made once and put into both the prompt and the checkout, then returned to the interface, which
  // hands it back to HandlePaystackVerify.
  const std::string reference = NewMerchantReference();
  // Written as a negation so that NaN, which compares false with everything, is refused along with
  // zero and negative amounts.
  if (!(amount > 0)) {
    tandaro::http::SendJson(tandaro::http::FailureJson("Enter a payment amount greater than zero."),
                            422, response);
    return;
  }
  // Paystack takes whole numbers of the currency's smallest unit: 1500.50 goes out as 150050, and
  // HandlePaystackVerify divides by 100 on the way back.
  const std::optional<int64_t> units = SmallestUnit(amount);
  if (!units) {
    tandaro::http::SendJson(tandaro::http::FailureJson("The payment amount is too large."), 422,
                            response);
    return;
  }

  const TPaystack paystack(*this, settings.paystackSecretKey);
  // The members both ways of paying share. The prompt below extends a copy, so this object reaches
  // the checkout request without the mobile money members.
  TOrderedJson charge = TOrderedJson::object();
  charge["email"] = email;
  charge["amount"] = *units;
  charge["currency"] = settings.paystackCurrency;
  charge["reference"] = reference;

  if (!tandaro::http::BoolMember(body, "hostedOnly") && !phone.empty()) {
    TOrderedJson prompt = charge;
    prompt["mobile_money"] = {{"phone", phone}, {"provider", "mpesa"}};
    prompt["metadata"] = {{"description", description}, {"app_slug", AppSlug()}};
    // A prompt that is not accepted gives no error answer: control falls through to the hosted
    // checkout, with the same reference and amount.
    if (Accepted(paystack.Post("/charge", prompt))) {
      tandaro::http::TJsonWriter answer;
      answer.BeginObject()
          .Member("ok", true)
          .Member("reference", reference)
          .Member("phone", phone)
          .Key("amount")
          .Fixed(amount, 2)
          .Member("message", "M-Pesa STK prompt sent to customer (" + phone +
                                 "). Watching for confirmation...")
          .EndObject();
      tandaro::http::SendJson(answer.Take(), 200, response);
      return;
    }
  }

  const TOrderedJson checkout = paystack.Post("/transaction/initialize", charge);
  // Empty when the checkout was refused and also when it was accepted without a link, so the one
  // test below covers both.
  const std::string link =
      Accepted(checkout) ? StringMember(ObjectMember(checkout, "data"), "authorization_url") : "";
  if (link.empty()) {
    tandaro::http::SendJson(
        tandaro::http::FailureJson("Paystack rejected customer charge initiation. Check "
                                   "your Merchant Paystack Secret Key and currency."),
        502, response);
    return;
  }
  TOrderedJson answer = TOrderedJson::object();
  answer["ok"] = true;
  // Sets this answer apart from the prompt's, which has no such member: here the customer pays by
  // opening authorization_url.
  answer["fallback_checkout"] = true;
  answer["reference"] = reference;
  answer["authorization_url"] = link;
  answer["message"] =
      "Paystack checkout link ready. Watching live for customer payment confirmation...";
  tandaro::http::SendJson(CompactJson(answer), 200, response);
}

void TOrvaneManager::HandlePaystackVerify(const THttpRequest& request, const TJson&,
                                          THttpResponse& response) {
  using namespace tandaro::suite;
  const std::string reference = tandaro::text::Trim(request.QueryValue("reference"));
  if (reference.empty()) {
    // Failures carry "paid":false too, so a polling caller finds that member in every answer of
    // this handler.
    tandaro::http::SendJson("{\"ok\":false,\"paid\":false,\"error\":\"Missing reference.\"}", 422,
                            response);
    return;
  }
  const std::string secretKey = ReadIntegrationValues(*this).paystackSecretKey;
  if (secretKey.empty()) {
    tandaro::http::SendJson(
        "{\"ok\":false,\"paid\":false,\"error\":\"Merchant Paystack Secret Key not configured.\"}",
        422, response);
    return;
  }
  // The reference comes from the caller's query, so it is encoded to stay one path segment; a "/"
  // or "?" in it would otherwise change the address.
  const TOrderedJson data = ObjectMember(
      TPaystack(*this, secretKey).Get("/transaction/verify/" + UrlEncode(reference)), "data");
  // No data is reported as pending, not as an error, so the interface can go on polling.
  if (data.is_null()) {
    tandaro::http::SendJson("{\"ok\":true,\"paid\":false,\"status\":\"pending\"}", 200, response);
    return;
  }
  // Lower-cased before the comparison with "success", the one value that counts as paid; a missing
  // status reads as pending.
  const std::string status = tandaro::text::LowerAscii(StringMember(data, "status", "pending"));
  // Anything but an integer gives 0. An amount of 150050 is answered as 1500.50.
  const auto amount = data.find("amount");
  const int64_t units =
      amount != data.end() && amount->is_number_integer() ? amount->get<int64_t>() : 0;
  tandaro::http::TJsonWriter answer;
  answer.BeginObject()
      .Member("ok", true)
      .Member("paid", status == "success")
      .Member("status", status)
      .Member("reference", reference)
      .Key("amount")
      .Fixed(static_cast<double>(units) / 100, 2)
      .Member("gateway_response", StringMember(data, "gateway_response"))
      .EndObject();
  tandaro::http::SendJson(answer.Take(), 200, response);
}
