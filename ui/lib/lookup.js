// Numbered documents the treasurer reopens (loan vouchers, receipts): the card the document
// opens in, and the book card with a find-by-number form above the table. A row's button
// carrying data-<key>="number" opens that document too. Element ids derive from `name`:
// <name>-doc-card, <name>-doc, <name>-lookup, <name>-lookup-no and <name>-table. `filters` is
// markup for the toolbar that narrows the table (a search box, a status).
import { $ } from "./dom.js";
import { html, icon } from "./html.js";
import { apiGet } from "./api.js";
import { formMsg, onSubmit } from "./forms.js";

export function lookupMarkup({ name, title, label, placeholder, button, buttonIcon, filters = "" }) {
  return html`<div class="card" id="${name}-doc-card" hidden><div id="${name}-doc"></div></div>
      <div class="card">
        <h3>${icon("book")}${title}</h3>
        <form id="${name}-lookup" class="toolbar" novalidate>
          <div class="field" style="flex:1;max-width:320px"><label for="${name}-lookup-no">${label}</label><input id="${name}-lookup-no" name="no" placeholder="${placeholder}" autocomplete="off"></div>
          <button type="submit" class="secondary" style="align-self:flex-end">${icon(buttonIcon)}${button}</button>
          <div class="form-msg" role="alert" style="flex-basis:100%"></div>
        </form>
        ${filters ? html`<div class="toolbar">${filters}</div>` : ""}
        <div id="${name}-table"></div>
      </div>`;
}

// Fetches `${path}?no=…` and hands the answer to show(data); refusals appear under the form.
// resolve(typed) may turn what was typed into the document's number first.
export function wireLookup({ name, path, key, show, resolve = async typed => typed }) {
  const form = $(`#${name}-lookup`);
  const open = async no => {
    formMsg(form, "");
    const answer = await apiGet(path + "?no=" + encodeURIComponent(no));
    if (!answer.ok) { formMsg(form, answer.error); return; }
    show(answer.data);
    $(`#${name}-doc-card`).scrollIntoView({ block: "start" });
  };
  onSubmit(form, async () => open(await resolve(form.elements.no.value.trim())));
  $(`#${name}-table`).addEventListener("click", e => { const b = e.target.closest(`[data-${key}]`); if (b) open(b.dataset[key]); });
}
