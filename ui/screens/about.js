// Updates & about: to be built.
import { html } from "../lib/html.js";

export default {
  id: "about",
  title: "Updates & about",
  icon: "circle-info",
  group: "office",
  suiteTab: "about",
  markup() {
    return html`<div class="screen-head"><h2 id="h-about" tabindex="-1">Updates &amp; about</h2></div>`;
  },
  render() {},
};
