// Reports the page's own faults to the maker's support team: an uncaught error or a rejected
// promise nobody handled is sent through the program's error-report request, at most one a
// minute, so a fault that repeats on every redraw does not flood the program or the maker.
// Importing this module installs the listeners.
import { apiPost } from "./api.js";

const GAP_MS = 60000;
let lastSent = -Infinity;

function report(message, stack) {
  const now = Date.now();
  if (now - lastSent < GAP_MS) return;
  lastSent = now;
  apiPost("/api/orvane/error-report", {
    section: location.hash.replace(/^#/, "").split("/")[0] || "dashboard",
    error_message: String(message || "").slice(0, 500),
    error_stack: String(stack || "").slice(0, 4000),
    url: location.href,
    user_agent: navigator.userAgent,
  });
}

window.addEventListener("error", e => report(e.message, e.error?.stack));
window.addEventListener("unhandledrejection", e => report(e.reason?.message ?? e.reason, e.reason?.stack));
