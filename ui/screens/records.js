// Customers: the business details printed for the group's trading side (name, KRA PIN,
// contacts) and the customer list kept for instant recall: search, add, edit and delete.
import { $ } from "../lib/dom.js";
import { html, icon } from "../lib/html.js";
import { apiGet, apiPost, apiDelete } from "../lib/api.js";
import { formMsg, msgBox, onSubmit, submitBar } from "../lib/forms.js";
import { confirmDialog } from "../lib/dialog.js";
import { DataTable, searchField, stamp } from "../lib/table.js";
import { phoneKey } from "../lib/search.js";

const PROFILE_FIELDS = [
  ["businessName", "Business name", "span2"], ["kraPin", "KRA PIN", ""], ["phone", "Phone", ""],
  ["email", "E-mail", ""], ["address", "Address", "span2"],
];
const CUSTOMER_FIELDS = [
  ["name", "Name", "span2"], ["phone", "Phone", ""], ["email", "E-mail", ""], ["kraPin", "KRA PIN", ""],
  ["nfcTag", "NFC card or tag", ""], ["address", "Address", "span2"], ["notes", "Notes", "wide"],
];

function fieldsMarkup(prefix, fields) {
  return html`<div class="fields">${fields.map(([name, label, cls]) =>
    html`<div class="field ${cls}"><label for="${prefix}-${name}">${label}</label><input id="${prefix}-${name}" name="${name}" autocomplete="off"></div>`)}</div>`;
}

const COLUMNS = [
  { key: "name", label: "Name", html: c => html`<strong>${c.name}</strong>${c.kraPin ? html` <span class="tag">${c.kraPin}</span>` : ""}` },
  { key: "phone", label: "Phone", nowrap: true },
  { key: "email", label: "E-mail", wrap: true },
  { key: "address", label: "Address", wrap: true },
  { key: "updatedAt", label: "Saved", html: c => stamp(c.updatedAt) },
  { key: "actions", label: "", sortable: false, html: c => html`<button type="button" class="secondary small" data-edit="${c.id}" data-needs="canEdit" aria-label="Edit ${c.name}">${icon("pen")}Edit</button> \
<button type="button" class="secondary small" data-delete="${c.id}" data-needs="canDelete" aria-label="Delete ${c.name}">${icon("trash")}Delete</button>` },
];

// What a search matches: every text of the customer, the phone also as figures only.
function searchKey(c) {
  return [c.name, phoneKey(c.phone), c.phone, c.email, c.kraPin, c.nfcTag, c.address, c.notes].join(" ").toLowerCase();
}

export default {
  id: "records",
  title: "Customers",
  icon: "address-book",
  group: "office",
  suiteTab: "customers",
  customers: [],
  // Count the loads and changes of each record, so a load overtaken by a save is dropped.
  asked: { profile: 0, customers: 0 },
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-records" tabindex="-1">Customers</h2><p>The customers the group trades with, kept for instant recall, and the business details.</p></div>
      <form class="card" id="records-form" novalidate>
        <h3>${icon("user-plus")}<span id="records-form-title">Add a customer</span></h3>
        <input type="hidden" name="id">
        ${fieldsMarkup("records-customer", CUSTOMER_FIELDS)}
        <div class="actions"><button type="submit" class="primary" data-needs="canCreate">${icon("check")}Save customer</button>
          <button type="button" class="secondary" id="records-new" hidden>${icon("xmark")}Stop editing</button></div>
        <div class="form-msg" role="alert"></div>
      </form>
      <div class="card">
        <h3>${icon("address-book")}Customer list</h3>
        <div class="toolbar">${searchField("records-search", "Search the customers", "Name, phone, e-mail or KRA PIN")}</div>
        <div class="form-msg" role="alert" id="records-list-msg"></div>
        <div id="records-table"></div>
      </div>
      <form class="card" id="records-profile" novalidate>
        <h3>${icon("building")}Business details</h3>
        ${fieldsMarkup("records-profile", PROFILE_FIELDS)}
        <div data-needs="canManageSettings">${submitBar("check", "Save business details")}</div>
      </form>`;
  },
  init() {
    onSubmit($("#records-profile"), () => this.saveProfile($("#records-profile")));
    $("#records-profile").addEventListener("input", () => { this.profileTyped = true; });
    onSubmit($("#records-form"), () => this.save($("#records-form")));
    $("#records-new").addEventListener("click", () => this.edit(null));
    this.table = new DataTable($("#records-table"), { columns: COLUMNS, pageSize: 25, sortKey: "name", caption: "Customers", empty: "No customers saved yet." });
    this.table.bindSearch($("#records-search"));
    $("#records-table").addEventListener("click", e => {
      const edit = e.target.closest("[data-edit]"), del = e.target.closest("[data-delete]");
      if (edit) this.edit(this.customers.find(c => c.id === edit.dataset.edit));
      if (del) this.remove(this.customers.find(c => c.id === del.dataset.delete));
    });
  },
  route() {
    // The stored details fill the form unless the user has started typing before they arrived.
    this.profileTyped = false;
    this.load("profile", "/api/orvane/business-profile", data => { if (!this.profileTyped) this.fillProfile(data.profile); }, error => formMsg($("#records-profile"), error));
    this.load("customers", "/api/orvane/customers", data => this.show(data.customers), error => msgBox($("#records-list-msg"), error));
  },
  async load(record, path, show, refused) {
    const asked = ++this.asked[record];
    const answer = await apiGet(path);
    if (asked !== this.asked[record]) return;
    if (answer.ok) show(answer.data); else refused(answer.error);
  },
  fillProfile(profile) {
    const f = $("#records-profile").elements;
    for (const [name] of PROFILE_FIELDS) f[name].value = profile[name] || "";
  },
  async saveProfile(form) {
    const body = Object.fromEntries(PROFILE_FIELDS.map(([name]) => [name, form.elements[name].value]));
    this.asked.profile++;
    const answer = await apiPost("/api/orvane/business-profile", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.fillProfile(answer.data.profile);
    formMsg(form, answer.data.message, "ok");
  },
  show(customers) {
    this.customers = customers;
    this.table.setRows(customers.map(c => ({ ...c, _key: searchKey(c) })));
  },
  // Fills the form with a customer to change, or empties it for a new one.
  edit(customer) {
    const form = $("#records-form");
    form.reset();
    formMsg(form, "");
    for (const [name] of CUSTOMER_FIELDS) form.elements[name].value = customer ? customer[name] : "";
    form.elements.id.value = customer ? customer.id : "";
    $("#records-form-title").textContent = customer ? `Edit ${customer.name}` : "Add a customer";
    $("#records-new").hidden = !customer;
    if (customer) { form.scrollIntoView({ block: "start" }); form.elements.name.focus({ preventScroll: true }); }
  },
  async save(form) {
    const body = Object.fromEntries([...CUSTOMER_FIELDS.map(([name]) => name), "id"].map(name => [name, form.elements[name].value]));
    this.asked.customers++;
    const answer = await apiPost("/api/orvane/customers", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.show(answer.data.customers);
    this.edit(null);
    formMsg(form, `${answer.data.customer.name}: ${answer.data.message}`, "ok");
  },
  async remove(customer) {
    const box = $("#records-list-msg");
    msgBox(box, "");
    if (!await confirmDialog(`Delete ${customer.name}?`, `${customer.name} leaves the customer list for good. Receipts and the group's books are not touched.`, "Delete customer")) return;
    this.asked.customers++;
    const answer = await apiDelete("/api/orvane/customers?id=" + encodeURIComponent(customer.id));
    if (!answer.ok) { msgBox(box, answer.error); return; }
    this.show(answer.data.customers);
    if ($("#records-form").elements.id.value === customer.id) this.edit(null);
    msgBox(box, `${customer.name} deleted.`, "ok");
  },
  render() {},
};
