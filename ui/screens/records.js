// Customers: to be built.
import { html } from "../lib/html.js";

export default {
  id: "records",
  title: "Customers",
  icon: "address-book",
  group: "office",
  suiteTab: "customers",
  markup() {
    return html`<div class="screen-head"><h2 id="h-records" tabindex="-1">Customers</h2></div>`;
  },
  render() {},
};
