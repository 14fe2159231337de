// Calls to the program's JSON API. Every answer becomes {ok:true, data} or {ok:false, error},
// where the error is the program's own message, so screens show it as it is. A refusal of the
// staff gate also carries `status` and its flag (`rbacRequired`: nobody signed in, or
// `rbacDenied`: the role does not allow it; `staffAccessOff`: a restore that would turn Staff
// Access off, asking to be confirmed).
//
// While a staff member is signed in, every request to /api/ carries the session token in the
// "X-Tandaro-Session" header, never in its address (where history and logs would keep it).
const NETWORK_ERROR = "Could not reach the Tandaro ledger. Check that the program is still running, then try again.";

let sessionToken = "";
let signInNeeded = () => {};

export function setSessionToken(token) { sessionToken = token || ""; }
// The staff requests (save, sign-out, audit) take the token in their body as well.
export function currentSessionToken() { return sessionToken; }
// Called (once per refused request) when the gate answers that someone must sign in.
export function whenSignInNeeded(handler) { signInNeeded = handler; }

async function api(method, path, body) {
  let response;
  try {
    const init = { method, headers: {} };
    if (sessionToken && String(path).startsWith("/api/")) init.headers["X-Tandaro-Session"] = sessionToken;
    if (body !== undefined) { init.headers["Content-Type"] = "application/json"; init.body = JSON.stringify(body); }
    response = await fetch(path, init);
  } catch (e) {
    return { ok: false, error: NETWORK_ERROR, network: true };
  }
  let data = null;
  try { data = await response.json(); } catch (e) { /* not JSON */ }
  if (data && data.ok === false) {
    const refusal = { ok: false, status: response.status, error: data.error || ("The ledger refused the request (status " + response.status + ").") };
    if (data.rbacRequired) { refusal.rbacRequired = true; signInNeeded(refusal.error); }
    if (data.rbacDenied) refusal.rbacDenied = true;
    if (data.staffAccessOff) refusal.staffAccessOff = true;
    // A meeting entry typed twice in minutes: the earlier entry's id, to ask before recording it again.
    if (data.repeatOf) refusal.repeatOf = data.repeatOf;
    return refusal;
  }
  if (!response.ok || !data) return { ok: false, status: response.status, error: "The ledger answered with status " + response.status + "." };
  return { ok: true, data };
}

export const apiGet = path => api("GET", path);
export const apiPost = (path, body) => api("POST", path, body);
export const apiDelete = (path, body) => api("DELETE", path, body);

// A DataTable source reading one of the ledger's paged registers (/api/list/<name>); filters()
// adds the screen's own narrowing (a status, say) to each request.
export function listSource(name, filters = () => ({})) {
  return ({ offset, limit, q }) => apiGet(`/api/list/${name}?` + new URLSearchParams({ offset, limit, q, ...filters() }));
}
