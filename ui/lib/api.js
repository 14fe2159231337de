// Calls to the ledger's JSON API. Every answer becomes {ok:true, data} or {ok:false, error},
// where the error is the ledger's own message, so screens show it as it is.
const NETWORK_ERROR = "Could not reach the Tandaro ledger. Check that the program is still running, then try again.";

async function api(method, path, body) {
  let response;
  try {
    const init = { method, headers: {} };
    if (body !== undefined) { init.headers["Content-Type"] = "application/json"; init.body = JSON.stringify(body); }
    response = await fetch(path, init);
  } catch (e) {
    return { ok: false, error: NETWORK_ERROR, network: true };
  }
  let data = null;
  try { data = await response.json(); } catch (e) { /* not JSON */ }
  if (data && data.ok === false) return { ok: false, error: data.error || ("The ledger refused the request (status " + response.status + ").") };
  if (!response.ok || !data) return { ok: false, error: "The ledger answered with status " + response.status + "." };
  return { ok: true, data };
}

export const apiGet = path => api("GET", path);
export const apiPost = (path, body) => api("POST", path, body);

// A DataTable source reading one of the ledger's paged registers (/api/list/<name>); filters()
// adds the screen's own narrowing (a status, say) to each request.
export function listSource(name, filters = () => ({})) {
  return ({ offset, limit, q }) => apiGet(`/api/list/${name}?` + new URLSearchParams({ offset, limit, q, ...filters() }));
}
