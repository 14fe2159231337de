// The member picker: a searchable combobox that never lists more than a handful of members,
// so it stays quick with 10,000 on the register. A host element marked data-picker="name"
// (with data-label, or data-word-label for one of the group's words) becomes one picker.
import { $ } from "./dom.js";
import { html, setHtml } from "./html.js";
import { kes } from "./money.js";
import { searchWords } from "./search.js";
import { state, membersById, word, normalizeMemberNo, watchState } from "./store.js";

// The list opens with a dozen matches and grows by a page at a time when asked for more.
const FIRST_MATCHES = 12;
const MORE_MATCHES = 50;
const pickers = [];
const count = n => n.toLocaleString("en-US");
let pickerSeq = 0;

// The group's words and the members' balances may change with every load.
watchState({ loaded() { for (const p of pickers) p.updateLabel(); } });

class MemberPicker {
  constructor(host, { label, wordLabel, onChange, exclude, inGroup }) {
    this.host = host; this.label = label; this.wordLabel = wordLabel; this.onChange = onChange || (() => {}); this.exclude = exclude || (() => []);
    this.inGroup = Boolean(inGroup);
    this.value = 0; this.matches = []; this.total = 0; this.limit = FIRST_MATCHES; this.active = -1;
    const id = "picker-" + (++pickerSeq);
    setHtml(host, html`<label for="${id}"></label><div class="picker-box"><input id="${id}" role="combobox" aria-autocomplete="list" aria-expanded="false" aria-controls="${id}-list" autocomplete="off" placeholder="Type a name, number or phone"><ul id="${id}-list" role="listbox" hidden></ul></div><div class="picked" id="${id}-picked" aria-live="polite"></div>`);
    this.labelEl = $("label", host); this.input = $("input", host); this.list = $("ul", host); this.picked = $(".picked", host);
    this.input.setAttribute("aria-describedby", id + "-picked");
    this.updateLabel();
    this.input.addEventListener("input", () => { if (this.value) this.setValue(0, true); this.limit = FIRST_MATCHES; this.search(); });
    this.input.addEventListener("focus", () => { if (!this.value && this.input.value.trim()) this.search(); });
    this.input.addEventListener("keydown", e => this.key(e));
    this.input.addEventListener("blur", () => setTimeout(() => { if (document.activeElement !== this.input) this.close(); }, 120));
    // Keeps the focus in the input while an option is clicked.
    this.list.addEventListener("mousedown", e => e.preventDefault());
    this.list.addEventListener("click", e => {
      const li = e.target.closest("li[data-id]");
      if (li) this.choose(Number(li.dataset.id));
      else if (e.target.closest("[data-more]")) this.showMore();
    });
  }
  updateLabel() { this.labelEl.textContent = this.wordLabel ? word(this.wordLabel) : this.label; this.showPicked(); }
  showPicked() {
    const m = membersById.get(this.value);
    this.picked.textContent = m ? `${word("sharesLabel")}: ${kes(m.sharesKES)} · loan balance ${kes(m.activeLoanBalKES)}` : "";
  }
  // An exact member number comes first, then members whose text holds every typed word. Every
  // match is counted, so the list can say how many it leaves out.
  search() {
    const words = searchWords(this.input.value);
    const excluded = new Set(this.exclude());
    // Members who left the group are offered only where their history is looked at.
    if (this.inGroup) for (const m of state.members) if (m.leftOn) excluded.add(m.id);
    const out = [];
    let total = 0;
    if (words.length && state) {
      const exact = membersById.size && state.members.find(m => m.memberNo === normalizeMemberNo(this.input.value));
      if (exact && !excluded.has(exact.id)) { out.push(exact); total++; }
      for (const m of state.members) {
        if (excluded.has(m.id) || m === exact) continue;
        let hit = true; for (const w of words) if (!m._key.includes(w)) { hit = false; break; }
        if (hit && ++total <= this.limit) out.push(m);
      }
    }
    this.matches = out; this.total = total; this.active = out.length ? 0 : -1;
    this.draw(words.length > 0);
  }
  draw(show) {
    if (!show) { this.close(); return; }
    setHtml(this.list, this.matches.length
      ? html`${this.matches.map((m, i) => html`<li role="option" id="${this.input.id}-o${i}" data-id="${m.id}" aria-selected="${i === this.active}"><span>${m.fullName}</span><span>${m.memberNo}</span></li>`)}${this.moreNote()}`
      : html`<li class="none" role="option" aria-disabled="true">No ${word("memberSingular").toLowerCase()} matches</li>`);
    this.list.hidden = false;
    this.input.setAttribute("aria-expanded", "true");
    if (this.active >= 0) this.input.setAttribute("aria-activedescendant", `${this.input.id}-o${this.active}`); else this.input.removeAttribute("aria-activedescendant");
  }
  // Below a shortened list: how many matches are not shown, and a way to see more of them.
  moreNote() {
    const left = this.total - this.matches.length;
    if (left <= 0) return "";
    return html`<li class="more" role="presentation"><span>${count(this.matches.length)} of ${count(this.total)} shown. Type more to narrow them, or</span><button type="button" class="secondary small" data-more tabindex="-1">Show ${Math.min(MORE_MATCHES, left)} more</button></li>`;
  }
  showMore() { this.limit += MORE_MATCHES; this.search(); this.input.focus(); }
  close() { this.list.hidden = true; this.input.setAttribute("aria-expanded", "false"); this.input.removeAttribute("aria-activedescendant"); }
  key(e) {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      if (this.list.hidden) { this.search(); return; }
      if (!this.matches.length) return;
      // Down from the last match of a shortened list brings the next ones in.
      const next = this.active + 1;
      if (e.key === "ArrowDown" && next === this.matches.length && this.total > next) { this.showMore(); this.active = next; }
      else this.active = (this.active + (e.key === "ArrowDown" ? 1 : -1) + this.matches.length) % this.matches.length;
      this.draw(true);
      const li = this.list.children[this.active]; if (li) li.scrollIntoView({ block: "nearest" });
    } else if (e.key === "Enter") {
      // Enter chooses the highlighted member or does nothing: it never submits the form around it.
      e.preventDefault();
      if (!this.list.hidden && this.active >= 0) this.choose(this.matches[this.active].id);
    } else if (e.key === "Escape") { if (!this.list.hidden) { e.preventDefault(); this.close(); } }
  }
  choose(id) { this.setValue(id); this.close(); }
  setValue(id, keepText) {
    this.value = id || 0;
    const m = membersById.get(this.value);
    if (!keepText) this.input.value = m ? m._label : "";
    this.showPicked();
    this.onChange(this.value);
  }
  clear() { this.setValue(0); }
  // The chosen member as the registers name them, or the typed text for someone not registered.
  nameText() { const m = membersById.get(this.value); return m ? m._label : this.input.value; }
}

// Turns the element marked data-picker="name" into a picker; options: onChange(id), exclude() → ids,
// inGroup (true: only members who have not left the group).
export function makePicker(name, options = {}) {
  const host = $(`[data-picker="${name}"]`);
  const picker = new MemberPicker(host, { label: host.dataset.label, wordLabel: host.dataset.wordLabel, ...options });
  pickers.push(picker);
  return picker;
}
