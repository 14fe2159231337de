// Backups: to be built.
import { html } from "../lib/html.js";

export default {
  id: "backups",
  title: "Backups",
  icon: "box-archive",
  group: "office",
  suiteTab: "backups",
  markup() {
    return html`<div class="screen-head"><h2 id="h-backups" tabindex="-1">Backups</h2></div>`;
  },
  render() {},
};
