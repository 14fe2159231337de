// Printers & devices: to be built.
import { html } from "../lib/html.js";

export default {
  id: "devices",
  title: "Printers & devices",
  icon: "print",
  group: "office",
  suiteTab: "hardware",
  markup() {
    return html`<div class="screen-head"><h2 id="h-devices" tabindex="-1">Printers &amp; devices</h2></div>`;
  },
  render() {},
};
