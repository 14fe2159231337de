// Staff & roles: to be built.
import { html } from "../lib/html.js";

export default {
  id: "staff",
  title: "Staff & roles",
  icon: "user-shield",
  group: "office",
  needs: "canManageUsers",
  markup() {
    return html`<div class="screen-head"><h2 id="h-staff" tabindex="-1">Staff &amp; roles</h2></div>`;
  },
  render() {},
};
