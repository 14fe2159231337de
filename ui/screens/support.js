// Support: to be built.
import { html } from "../lib/html.js";

export default {
  id: "support",
  title: "Support",
  icon: "life-ring",
  group: "office",
  suiteTab: "support",
  markup() {
    return html`<div class="screen-head"><h2 id="h-support" tabindex="-1">Support</h2></div>`;
  },
  render() {},
};
