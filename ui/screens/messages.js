// Messages: to be built.
import { html } from "../lib/html.js";

export default {
  id: "messages",
  title: "Messages",
  icon: "comment-sms",
  group: "office",
  needs: "canManageSettings",
  markup() {
    return html`<div class="screen-head"><h2 id="h-messages" tabindex="-1">Messages</h2></div>`;
  },
  render() {},
};
