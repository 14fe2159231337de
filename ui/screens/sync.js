// Phones & sync: to be built.
import { html } from "../lib/html.js";

export default {
  id: "sync",
  title: "Phones & sync",
  icon: "mobile-screen-button",
  group: "office",
  needs: "canManageSettings",
  markup() {
    return html`<div class="screen-head"><h2 id="h-sync" tabindex="-1">Phones &amp; sync</h2></div>`;
  },
  render() {},
};
