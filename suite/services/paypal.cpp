// Collecting a card payment through a PayPal checkout in US dollars: the create request makes an
// order and gives its approval link; the verify request the interface polls captures the order
// the first time it sees it approved and reports it paid once PayPal says it is completed. The
// credentials are read under the manager lock, which is released before any call to PayPal.
#include "base/base64.h"
#include "base/text_util.h"
#include "http/json_envelope.h"
#include "http/json_writer.h"
#include "http/request_members.h"
#include "http/senders.h"
#include "suite/core/browser_url.h"
#include "suite/core/helpers.h"
#include "suite/core/uorvane.h"
#include "suite/services/gateway_json.h"
#include "suite/services/integration_values.h"
#include "suite/services/merchant_terms.h"

namespace {

using tandaro::suite::TOrderedJson;

constexpr const char* kJson = "application/json";

// The upper-cased "status" of an order in PayPal's answer, or the fallback when it has none.
std::string OrderState(const tandaro::suite::HttpResult& result, const std::string& fallback) {
  // The fallback also applies when the exchange failed or the answer was no object, because
  // AnswerObject then gives null. Upper-casing lets the callers compare with "APPROVED" and
  // "COMPLETED" directly.
  return tandaro::text::UpperAscii(
      tandaro::suite::StringMember(tandaro::suite::AnswerObject(result), "status", fallback));
}

// The "href" of the first link whose "rel" is exactly "approve"; "" when there is none.
std::string ApprovalLink(const TOrderedJson& order) {
  // find() on a null value gives end(), so the null AnswerObject returns for an unusable answer
  // ends here as "".
  const auto links = order.find("links");
  if (links == order.end() || !links->is_array()) return "";
  for (const auto& link : *links)
    if (tandaro::suite::StringMember(link, "rel") == "approve")
      return tandaro::suite::StringMember(link, "href");
  return "";
}

// One signed-in session with PayPal's REST API for the merchant's credentials.
class TPaypalSession {
 public:
  // Picks the sandbox or the live API (mode "sandbox", any case, is the sandbox) and asks for an
  // access token. On failure error() says why.
  TPaypalSession(const TOrvaneManager& manager, const tandaro::suite::TIntegrationValues& values)
      : base_(manager.Addresses().Base(values.paypalMode == "sandbox" ? TService::PaypalSandbox
                                                                      : TService::Paypal)) {
    // The client id and secret travel as HTTP Basic credentials: id "abc" and secret "xyz" are
    // sent as the Base64 of "abc:xyz". The mode test above is an exact match that relies on
    // ReadIntegrationValues having lower-cased it; a mode other than "sandbox" selects the live
    // API.
    const auto result = tandaro::suite::HttpRequest(
        "POST", base_ + "/v1/oauth2/token", "grant_type=client_credentials",
        "application/x-www-form-urlencoded", kJson,
        {"Authorization: Basic " +
         tandaro::Base64Encode(values.paypalClientId + ":" + values.paypalClientSecret)});
    if (!result.ok) {
      error_ = "Could not connect to PayPal OAuth2 server.";
      return;
    }
    const TOrderedJson answer = tandaro::http::ParseOutsideJson<TOrderedJson>(result.answer);
    if (answer.is_discarded()) {
      error_ = "Invalid PayPal token response.";
      return;
    }
    // The HTTP status is not consulted. A refusal that arrives as JSON without a string
    // access_token is recognised by the token staying empty.
    token_ = tandaro::suite::StringMember(answer, "access_token");
    if (token_.empty()) error_ = "PayPal rejected Merchant Client ID / Secret.";
  }

  // An empty error_ doubles as the success flag, so each failing path in the constructor has to
  // set a text.
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Call only when ready() is true, otherwise the bearer token is empty. The path is appended to
  // base_ as it stands, so it needs its leading slash and any encoding done beforehand. An empty
  // body is sent with no content type.
  tandaro::suite::HttpResult Call(const std::string& method, const std::string& path,
                                  const std::string& body) const {
    return tandaro::suite::HttpRequest(method, base_ + path, body, body.empty() ? "" : kJson, kJson,
                                       {"Authorization: Bearer " + token_});
  }

 private:
  std::string base_;
  // Set once by the constructor and not renewed; each handler call builds its own session and so
  // signs in again.
  std::string token_;
  std::string error_;
};

}  // namespace

// Input and credentials are checked before the first outbound call and refused with 422; failures
// on PayPal's side give 502. The order is not stored here: its id goes back in the reply, and
// HandlePaypalVerify expects it as the orderId query value.
void TOrvaneManager::HandlePaypalCreate(const THttpRequest&, const TJson& body,
                                        THttpResponse& response) {
  using namespace tandaro::suite;
  const double amount = tandaro::http::NumberMember(body, "amountUsd");
  std::string description = tandaro::text::Trim(tandaro::http::TextMember(body, "description"));
  if (description.empty()) description = DefaultPaymentDescription(AppName());
  // Written as a negation so that NaN is refused along with zero and negative amounts.
  if (!(amount > 0)) {
    tandaro::http::SendJson(tandaro::http::FailureJson("Enter a valid USD amount greater than 0."),
                            422, response);
    return;
  }
  const TIntegrationValues values = ReadIntegrationValues(*this);
  if (values.paypalClientId.empty() || values.paypalClientSecret.empty()) {
    tandaro::http::SendJson(tandaro::http::FailureJson(
                                "Save your Merchant PayPal Client ID and Secret Key above first."),
                            422, response);
    return;
  }
  const TPaypalSession paypal(*this, values);
  if (!paypal.ready()) {
    tandaro::http::SendJson(tandaro::http::FailureJson(paypal.error()), 502, response);
    return;
  }

  // PayPal's order takes the amount as decimal text, not as a JSON number; the same text is reused
  // in the message below.
  const std::string dollars = tandaro::text::FixedDecimal(amount, 2);  // "12.50"
  TOrderedJson order = TOrderedJson::object();
  order["intent"] = "CAPTURE";
  // The explicit array() keeps purchase_units a list holding one object; the inner braces, being
  // pairs that start with a string, become objects.
  order["purchase_units"] = TOrderedJson::array(
      {{{"description", description}, {"amount", {{"currency_code", "USD"}, {"value", dollars}}}}});
  order["application_context"] = {{"shipping_preference", "NO_SHIPPING"},
                                  {"user_action", "PAY_NOW"}};
  const auto created = paypal.Call("POST", "/v2/checkout/orders", CompactJson(order));
  if (!created.ok) {
    tandaro::http::SendJson(tandaro::http::FailureJson("Could not create PayPal order."), 502,
                            response);
    return;
  }
  const TOrderedJson answer = AnswerObject(created);
  const std::string orderId = StringMember(answer, "id");
  const std::string approveUrl = ApprovalLink(answer);
  // One test covers several failures: an error body, an answer that is not an object, or a missing
  // member leaves at least one of the two texts empty.
  if (orderId.empty() || approveUrl.empty()) {
    tandaro::http::SendJson(
        tandaro::http::FailureJson("PayPal did not return an approval link. Verify your Merchant "
                                   "PayPal credentials."),
        502, response);
    return;
  }
  // The link is opened from here only on request; the reply carries approve_url either way.
  if (tandaro::http::BoolMember(body, "openBrowser")) OpenInBrowser(approveUrl);

  tandaro::http::TJsonWriter reply;
  reply.BeginObject()
      .Member("ok", true)
      .Member("orderId", orderId)
      .Member("approve_url", approveUrl)
      .Key("amountUsd")
      .Fixed(amount, 2)
      .Member("message",
              "PayPal checkout opened ($" + dollars + " USD). Watching live for confirmation...")
      .EndObject();
  tandaro::http::SendJson(reply.Take(), 200, response);
}

// Built for repeated polling: trouble reaching or signing in to PayPal is answered with 200 and
// "pending", so a brief outage does not look like a failed payment. No state is kept between
// polls; each one asks PayPal afresh.
void TOrvaneManager::HandlePaypalVerify(const THttpRequest& request, const TJson&,
                                        THttpResponse& response) {
  using namespace tandaro::suite;
  const std::string orderId = tandaro::text::Trim(request.QueryValue("orderId"));
  if (orderId.empty()) {
    tandaro::http::SendJson("{\"ok\":false,\"paid\":false,\"error\":\"Missing orderId.\"}", 422,
                            response);
    return;
  }
  const TIntegrationValues values = ReadIntegrationValues(*this);
  if (values.paypalClientId.empty() || values.paypalClientSecret.empty()) {
    tandaro::http::SendJson(
        "{\"ok\":false,\"paid\":false,\"error\":\"Merchant PayPal credentials not configured.\"}",
        200, response);
    return;
  }
  const std::string pending = "{\"ok\":true,\"paid\":false,\"status\":\"pending\"}";
  const TPaypalSession paypal(*this, values);
  if (!paypal.ready()) {
    tandaro::http::SendJson(pending, 200, response);
    return;
  }
  // The id comes from the query string, so it is encoded to keep a "/" or "?" in it from changing
  // which PayPal path is called.
  const std::string path = "/v2/checkout/orders/" + UrlEncode(orderId);
  const auto looked = paypal.Call("GET", path, "");
  if (!looked.ok) {
    tandaro::http::SendJson(pending, 200, response);
    return;
  }
  // An answer without a status reads as PENDING and is reported in lower case, the same word as
  // the fixed reply above.
  std::string state = OrderState(looked, "PENDING");
  // An approved order is not yet paid; the capture takes the money. If it answers COMPLETED, this
  // same poll reports paid. If it fails or has no status, the state stays APPROVED, the reply says
  // paid false, and the next poll that still sees APPROVED tries again. An order already COMPLETED
  // skips the capture. The "{}" body makes Call send a JSON content type.
  if (state == "APPROVED") state = OrderState(paypal.Call("POST", path + "/capture", "{}"), state);

  tandaro::http::TJsonWriter reply;
  reply.BeginObject()
      .Member("ok", true)
      .Member("paid", state == "COMPLETED")
      .Member("status", tandaro::text::LowerAscii(state))
      .Member("reference", orderId)
      .EndObject();
  tandaro::http::SendJson(reply.Take(), 200, response);
}
