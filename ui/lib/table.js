// A sortable, filterable, paged data table. Columns are {key, label, num, wrap, nowrap, sortable,
// html(row), sort(row)}: `label` may be a function (for the group's own words), `html` returns
// an html`…` result for the cell, otherwise the cell shows row[key] as text.
//
// The rows either come whole from the page (setRows), or, for registers longer than the state
// document holds, from the ledger a page at a time: `source({offset, limit, q})` answers like
// apiGet with {total, rows}, the table shows the ledger's order and true count, and search
// words go to the ledger. reload() fetches the current page again after a change.
import { $ } from "./dom.js";
import { html, icon, setHtml } from "./html.js";
import { searchWords } from "./search.js";

// Texts sort as people read them: case-blind, and "Member 2" before "Member 10".
const collator = new Intl.Collator("en", { numeric: true, sensitivity: "base" });

// A stamp "2026-03-01 10:02:00" that may break between the date and the time, never inside either.
export function stamp(text) {
  const [date, time] = String(text).split(" ");
  return time ? html`<span class="nobr">${date}</span> <span class="nobr">${time}</span>` : html`<span class="nobr">${text}</span>`;
}

// A search box above a table; DataTable.bindSearch wires it.
export function searchField(id, label, placeholder) {
  return html`<div class="search">${icon("magnifying-glass")}<label class="sr-only" for="${id}">${label}</label><input id="${id}" type="search" placeholder="${placeholder}" autocomplete="off"></div>`;
}

export class DataTable {
  // sortKey: the column the rows are sorted by until the user chooses another.
  // rowClass(row), when given, names a class for the row's <tr> (a corrected record).
  constructor(host, { columns, pageSize = 0, empty = "Nothing here yet.", caption = "", sortKey = null, source = null, rowClass = null }) {
    this.host = host; this.columns = columns; this.rowClass = rowClass; this.pageSize = pageSize; this.empty = empty; this.caption = caption;
    this.rows = []; this.sorted = []; this.view = []; this.sortKey = sortKey; this.sortDir = 1; this.page = 0; this.filterText = "";
    this.source = source; this.total = 0; this.error = ""; this.asked = 0;
    setHtml(host, html`<div class="table-wrap" role="region" tabindex="0" aria-label="${caption}"><table class="data"><thead><tr></tr></thead><tbody></tbody></table></div><div class="pager"></div>`);
    this.thead = $("thead tr", host); this.tbody = $("tbody", host); this.pager = $(".pager", host);
    this.thead.addEventListener("click", e => { const b = e.target.closest("button[data-key]"); if (b) this.sortBy(b.dataset.key); });
    this.pager.addEventListener("click", e => {
      const b = e.target.closest("button[data-page]"); if (!b) return;
      const to = b.dataset.page;
      this.goTo(to === "first" ? 0 : to === "last" ? this.pageCount() - 1 : this.page + Number(to));
    });
    // A page number typed in the pager opens that page on Enter or when the box is left.
    this.pager.addEventListener("change", e => { if (e.target.matches("input.page-no")) this.jump(e.target); });
    this.pager.addEventListener("keydown", e => { if (e.key === "Enter" && e.target.matches("input.page-no")) { e.preventDefault(); this.jump(e.target); } });
  }
  pageCount() { return this.pageSize ? Math.max(1, Math.ceil((this.source ? this.total : this.view.length) / this.pageSize)) : 1; }
  async goTo(page) {
    this.page = Math.min(Math.max(0, page), this.pageCount() - 1);
    if (this.source) await this.reload(); else this.renderBody();
  }
  async jump(input) {
    const n = Number(input.value.trim());
    if (!Number.isInteger(n)) { input.value = String(this.page + 1); return; }
    await this.goTo(n - 1);
    // The pager was drawn again; the treasurer keeps typing page numbers where they were.
    this.pager.querySelector("input.page-no")?.focus();
  }
  // Filters as the user types, one pass per animation frame so fast typing never queues work.
  bindSearch(input) {
    let pending = false;
    input.addEventListener("input", () => {
      if (pending) return; pending = true;
      requestAnimationFrame(() => { pending = false; this.filter(input.value); });
    });
  }
  // Fetches the current page from the ledger; an answer overtaken by a later request is dropped.
  async reload() {
    const asked = ++this.asked;
    const answer = await this.source({ offset: this.page * this.pageSize, limit: this.pageSize, q: this.filterText.trim() });
    if (asked !== this.asked) return;
    this.error = answer.ok ? "" : answer.error;
    this.view = answer.ok ? answer.data.rows : [];
    this.total = answer.ok ? answer.data.total : 0;
    // A page past the end (the search narrowed the list) falls back to the last page.
    if (answer.ok && !this.view.length && this.total && this.page > 0) {
      this.page = Math.ceil(this.total / this.pageSize) - 1;
      return this.reload();
    }
    this.render();
  }
  setRows(rows) { this.rows = rows; this.resort(); }
  sortBy(key) {
    if (this.sortKey === key) this.sortDir = -this.sortDir; else { this.sortKey = key; this.sortDir = 1; }
    this.resort();
  }
  resort() {
    const col = this.columns.find(c => c.key === this.sortKey);
    if (!col) this.sorted = this.rows;
    else {
      const get = col.sort || (r => r[col.key]);
      const dir = this.sortDir;
      const keyed = this.rows.map(r => [get(r), r]);
      keyed.sort((a, b) => dir * (typeof a[0] === "string" ? collator.compare(a[0], b[0]) : (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)));
      this.sorted = keyed.map(k => k[1]);
    }
    this.applyFilter();
  }
  // Whitespace-separated words (or one phone number) must all appear in the row's _key.
  filter(text) {
    this.filterText = text; this.page = 0;
    if (this.source) this.reload(); else this.applyFilter();
  }
  applyFilter() {
    const words = searchWords(this.filterText);
    this.view = words.length ? this.sorted.filter(r => { const k = r._key || ""; for (const w of words) if (!k.includes(w)) return false; return true; }) : this.sorted;
    this.render();
  }
  render() {
    setHtml(this.thead, html`${this.columns.map(c => this.headCell(c))}`);
    this.renderBody();
  }
  labelOf(c) { return typeof c.label === "function" ? c.label() : c.label; }
  headCell(c) {
    const label = this.labelOf(c);
    const cls = c.num ? "num" : "";
    // The ledger's pages come in its own order (newest first), which the table cannot re-sort.
    if (c.sortable === false || this.source) return html`<th class="${cls}" scope="col">${label}</th>`;
    if (this.sortKey !== c.key) return html`<th class="${cls}" scope="col"><button type="button" data-key="${c.key}">${label}${icon("sort")}</button></th>`;
    const up = this.sortDir > 0;
    return html`<th class="${cls}" scope="col" aria-sort="${up ? "ascending" : "descending"}"><button type="button" data-key="${c.key}">${label}${icon(up ? "sort-up" : "sort-down")}</button></th>`;
  }
  // The rows on show and where they stand in the whole list: {total, start, end, shown}.
  currentPage() {
    if (this.source) {
      const start = this.page * this.pageSize;
      return { total: this.total, start, end: start + this.view.length, shown: this.view };
    }
    const total = this.view.length;
    let start = 0, end = total;
    if (this.pageSize) {
      const pages = Math.max(1, Math.ceil(total / this.pageSize));
      this.page = Math.min(Math.max(0, this.page), pages - 1);
      start = this.page * this.pageSize; end = Math.min(total, start + this.pageSize);
    }
    return { total, start, end, shown: this.view.slice(start, end) };
  }
  renderBody() {
    const { total, start, end, shown } = this.currentPage();
    const rows = [];
    for (const r of shown) {
      const cls = this.rowClass?.(r);
      rows.push(html`<tr${cls ? html` class="${cls}"` : ""}>${this.columns.map(c => html`<td class="${c.num ? "num" : ""}${c.wrap ? " wrap" : ""}${c.nowrap ? " nowrap" : ""}" data-label="${this.labelOf(c)}">${c.html ? c.html(r) : r[c.key]}</td>`)}</tr>`);
    }
    if (!shown.length) rows.push(html`<tr><td class="empty" colspan="${this.columns.length}">${this.emptyText()}</td></tr>`);
    setHtml(this.tbody, html`${rows}`);
    setHtml(this.pager, this.pagerHtml(total, start, end));
  }
  emptyText() {
    if (this.error) return this.error;
    return this.filterText.trim() ? "No match for \u201c" + this.filterText + "\u201d." : this.empty;
  }
  pagerHtml(total, start, end) {
    if (this.pageSize && total > this.pageSize) {
      const first = this.page === 0, last = end >= total, pages = this.pageCount();
      const id = (this.host.id || "table") + "-page-no";
      return html`<span>Showing ${start + 1}\u2013${end} of ${total.toLocaleString("en-US")}</span>\
<button type="button" class="secondary small" data-page="first" ${first ? "disabled" : ""} aria-label="First page">${icon("angles-left")}First</button>\
<button type="button" class="secondary small" data-page="-1" ${first ? "disabled" : ""} aria-label="Previous page">${icon("chevron-left")}Previous</button>\
<span class="page-jump"><label for="${id}">Page</label><input id="${id}" class="page-no" inputmode="numeric" autocomplete="off" value="${this.page + 1}" size="${String(pages).length}"> of ${pages.toLocaleString("en-US")}</span>\
<button type="button" class="secondary small" data-page="1" ${last ? "disabled" : ""} aria-label="Next page">Next${icon("chevron-right")}</button>\
<button type="button" class="secondary small" data-page="last" ${last ? "disabled" : ""} aria-label="Last page">Last${icon("angles-right")}</button>`;
    }
    return total && this.pageSize ? html`<span>${total.toLocaleString("en-US")} shown</span>` : html``;
  }
}
