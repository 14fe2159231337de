// The HTTP transport: libmicrohttpd in thread-per-connection mode, turning its callbacks into
// THttpRequest / THttpResponse and enforcing the limits the network needs (connection cap, idle
// timeout, body size).
#include <microhttpd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "api/uapi.h"
#include "http/json_envelope.h"
#include "http/senders.h"
#include "ledger/ledger_host.h"
#include "platform/net.h"
#include "platform/paths.h"

namespace {

// The slowest average body rate accepted once the idle timeout has passed (see BodyTooSlow).
constexpr uint64_t kMinBodyBytesPerSecond = 4096;

// What one connection accumulates between libmicrohttpd's calls for the same request.
struct RequestContext {
  std::string body;
  bool tooLarge = false;
  bool answered = false;  // the 413 went out before the body was read
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  uint64_t received = 0;  // body bytes that arrived, kept or not
};

// libmicrohttpd's timeout counts from the last byte received, so a client that sends a byte now
// and then would hold its connection (and its thread) for ever. A body may therefore take the
// idle timeout plus one second for every kMinBodyBytesPerSecond bytes that arrived: a large
// upload over a slow link finishes, a trickle is cut off.
bool BodyTooSlow(const RequestContext& context, unsigned idleTimeoutSeconds) {
  const auto allowed =
      std::chrono::seconds(idleTimeoutSeconds) +
      std::chrono::milliseconds(context.received * 1000 / kMinBodyBytesPerSecond);
  return std::chrono::steady_clock::now() - context.started > allowed;
}

// Collects a query argument or a header into a list of name and value pairs.
MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* query = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
  query->emplace_back(key ? key : "", value ? value : "");
  return MHD_YES;
}

// Who is asking: whether the peer is this computer, and its address.
void NotePeer(MHD_Connection* connection, THttpRequest& request) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info) return;
  request.fromLoopback = tandaro::net::IsLoopbackPeer(info->client_addr);
  request.peerAddress = tandaro::net::PeerAddressText(info->client_addr);
}

void FreeBody(void* body) { delete static_cast<std::string*>(body); }

MHD_Result Queue(MHD_Connection* connection, THttpResponse& answer) {
  MHD_Response* response = nullptr;
  if (!answer.filePath.empty()) {
    uint64_t size = 0;
    const int fd = tandaro::paths::OpenRegularFile(answer.filePath, size);
    // libmicrohttpd owns (and closes) the descriptor from here.
    if (fd >= 0) {
      response = MHD_create_response_from_fd(size, fd);
      if (!response) tandaro::paths::CloseFile(fd);
    }
  }
  if (!response) {
    // The body is handed over whole; libmicrohttpd frees it after sending.
    auto* body = new std::string(std::move(answer.body));
    response = MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(),
                                                                      &FreeBody, body);
    if (!response) delete body;
  }
  if (!response) return MHD_NO;
  if (!answer.contentType.empty())
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  for (const auto& [name, value] : answer.headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  MHD_Result rc = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return rc;
}

MHD_Result QueueTooLarge(MHD_Connection* connection) {
  THttpResponse answer;
  tandaro::http::SendJson(tandaro::http::FailureJson("Request body is too large."), 413, answer);
  return Queue(connection, answer);
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char* uploadData, size_t* uploadSize, void** state) {
  auto* server = static_cast<TChamaApiThread*>(cls);
  auto* context = static_cast<RequestContext*>(*state);
  if (!context) {
    context = new RequestContext();
    *state = context;
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length && std::strtoull(length, nullptr, 10) > TChamaApiThread::kMaxBodyBytes) {
      context->tooLarge = true;
      context->answered = true;
      return QueueTooLarge(connection);
    }
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    context->received += *uploadSize;
    if (BodyTooSlow(*context, server->IdleTimeoutSeconds())) return MHD_NO;  // closes it
  }
  if (context->answered) {
    *uploadSize = 0;  // drain and drop the rest of a refused body
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    if (!context->tooLarge) {
      if (context->body.size() + *uploadSize > TChamaApiThread::kMaxBodyBytes) {
        context->tooLarge = true;
        std::string().swap(context->body);
      } else {
        context->body.append(uploadData, *uploadSize);
      }
    }
    *uploadSize = 0;
    return MHD_YES;
  }
  if (context->tooLarge) return QueueTooLarge(connection);

  THttpRequest request;
  request.method = method ? method : "";
  request.path = url ? url : "";
  request.body = std::move(context->body);
  NotePeer(connection, request);
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectArgument, &request.query);
  MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectArgument, &request.headers);

  THttpResponse answer;
  try {
    server->HandleNetworkRequest(request, answer);
  } catch (const std::exception& e) {
    // Only the framework's own step can get here; its failures are answered like any other.
    answer = THttpResponse{};
    tandaro::http::SendJson(tandaro::http::FailureJson(e.what()), 500, answer);
  }
  return Queue(connection, answer);
}

void OnCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<RequestContext*>(*state);
  *state = nullptr;
}

}  // namespace

TChamaApiThread::TChamaApiThread(TLedgerHost& ledger, const std::string& appDir, uint16_t port,
                                 IRequestDispatcher* framework, unsigned idleTimeoutSeconds)
    : ledger_(ledger),
      db_(ledger.Db()),
      appDir_(tandaro::paths::WithTrailingSlash(appDir)),
      port_(port),
      idleTimeoutSeconds_(idleTimeoutSeconds),
      framework_(framework) {
  RegisterLedgerRoutes();
}

TChamaApiThread::~TChamaApiThread() { Stop(); }

bool TChamaApiThread::Start() {
  if (daemon_) return true;
  daemon_ = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, port_,
      nullptr, nullptr, &OnRequest, this,
      MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr,
      MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
      MHD_OPTION_CONNECTION_TIMEOUT, idleTimeoutSeconds_,
      MHD_OPTION_THREAD_STACK_SIZE, static_cast<size_t>(4u * 1024u * 1024u),
      MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
      MHD_OPTION_END);
  if (!daemon_) return false;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  if (info) port_ = info->port;
  return true;
}

void TChamaApiThread::HandleNetworkRequest(THttpRequest& request, THttpResponse& response) {
  const tandaro::http::TForeignRefusal refusal =
      tandaro::http::RefuseForeignRequest(request, port_, ownAddresses_);
  if (refusal.status != 0) {
    tandaro::http::SendJson(tandaro::http::FailureJson(refusal.message), refusal.status, response);
    return;
  }
  HandleRequest(request, response);
}

void TChamaApiThread::Stop() {
  if (!daemon_) return;
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}
