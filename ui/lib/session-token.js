// The session token of the signed-in staff member, for the one request that reads it from its
// body (saving staff and roles). The API module keeps the token to itself and adds it to the
// address of every request, so it is read back from there; "" while nobody is signed in.
import { withToken } from "./api.js";

export function sessionToken() {
  const address = withToken("/api/");
  return new URLSearchParams(address.slice(address.indexOf("?") + 1)).get("_orv_tok") || "";
}
