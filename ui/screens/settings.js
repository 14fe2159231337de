// Settings: the group's details, lending rules, words and signatories, the look of the
// documents (colour and logo), and the group presets.
import { $ } from "../lib/dom.js";
import { html, icon, setHtml } from "../lib/html.js";
import { apiPost } from "../lib/api.js";
import { formMsg, msgBox, onSubmit, busyButton, submitBar } from "../lib/forms.js";
import { readNumbers } from "../lib/numbers.js";
import { confirmDialog } from "../lib/dialog.js";
import { PRESETS } from "../lib/presets.js";
import { state, refresh } from "../lib/store.js";

const LOGO_MAX_BYTES = 256 * 1024;
const SETTINGS_TEXTS = ["groupName", "motto", "addressLine", "phoneEmail", "paybillAccountInfo", "receiptFooter", "sharesLabel", "welfareLabel", "fineLabel", "sign1Title", "sign2Title", "sign3Title", "brandColor"];
const SETTINGS_NUMBERS = ["maxLoanMultiplier", "defaultMonthlyRatePct", "reserveRetainPct"];
const HEX_COLOR = /^#[0-9a-f]{6}$/i;

function presetCard(p, current) {
  const action = p.key === current
    ? html`<span class="tag brand" style="align-self:flex-start;margin-top:6px">In use</span>`
    : html`<button type="button" class="secondary small" data-preset="${p.key}" aria-label="Apply the ${p.name} preset">Apply</button>`;
  return html`<div class="preset ${p.key === current ? "current" : ""}"><b>${p.name}</b><small>${p.plural} · ${p.shares}</small><small>Loan limit ${p.mult.toFixed(1)}× · ${p.rate}% a month</small>${action}</div>`;
}

export default {
  id: "settings",
  title: "Settings",
  icon: "gear",
  // Reading the settings needs the same right as changing them.
  needs: "canManageSettings",
  // Set while the form holds edits, so a reload does not overwrite them.
  dirty: false,
  logo: "",
  markup() {
    return html`
      <div class="screen-head"><h2 id="h-settings" tabindex="-1">Settings</h2><p>The group's details, lending rules and the words printed on every document.</p></div>
      <form id="settings-form" class="card" novalidate>
        <fieldset>
          <legend>Group details</legend>
          <div class="fields">
            <div class="field span2"><label for="s-groupName">Group name</label><input id="s-groupName" name="groupName"></div>
            <div class="field span2"><label for="s-motto">Motto</label><input id="s-motto" name="motto"></div>
            <div class="field"><label for="s-addressLine">Address</label><input id="s-addressLine" name="addressLine"></div>
            <div class="field"><label for="s-phoneEmail">Phone &amp; e-mail</label><input id="s-phoneEmail" name="phoneEmail"></div>
            <div class="field span2"><label for="s-paybillAccountInfo">How to pay (paybill / till)</label><input id="s-paybillAccountInfo" name="paybillAccountInfo"></div>
            <div class="field wide"><label for="s-receiptFooter">Receipt footer</label><input id="s-receiptFooter" name="receiptFooter"></div>
          </div>
        </fieldset>
        <fieldset>
          <legend>Lending and dividends</legend>
          <div class="fields">
            <div class="field"><label for="s-maxLoanMultiplier">Loan limit (times own shares)</label><input id="s-maxLoanMultiplier" name="maxLoanMultiplier" autocomplete="off" inputmode="decimal"></div>
            <div class="field"><label for="s-defaultMonthlyRatePct">Default interest per month (%)</label><input id="s-defaultMonthlyRatePct" name="defaultMonthlyRatePct" autocomplete="off" inputmode="decimal"></div>
            <div class="field"><label for="s-reserveRetainPct">Reserve kept from dividends (%)</label><input id="s-reserveRetainPct" name="reserveRetainPct" autocomplete="off" inputmode="decimal"></div>
            <div class="field wide"><label class="st-check" for="s-dividendNetOfCosts"><input type="checkbox" id="s-dividendNetOfCosts" name="dividendNetOfCosts"><span>Share out net of the group's costs<small>The dividend pool adds the other income and takes off the expenses recorded on the Money screen.</small></span></label></div>
          </div>
        </fieldset>
        <fieldset>
          <legend>Words used by the group</legend>
          <div class="fields">
            <div class="field"><label for="s-memberSingular">One member is called</label><input id="s-memberSingular" readonly><small>Set by the group preset below.</small></div>
            <div class="field"><label for="s-memberPlural">Members are called</label><input id="s-memberPlural" readonly></div>
            <div class="field"><label for="s-sharesLabel">Shares fund</label><input id="s-sharesLabel" name="sharesLabel"></div>
            <div class="field"><label for="s-welfareLabel">Welfare fund</label><input id="s-welfareLabel" name="welfareLabel"></div>
            <div class="field"><label for="s-fineLabel">Fines and fees</label><input id="s-fineLabel" name="fineLabel"></div>
          </div>
        </fieldset>
        <fieldset>
          <legend>Signatories</legend>
          <div class="fields">
            <div class="field"><label for="s-sign1Title">First signatory (chair)</label><input id="s-sign1Title" name="sign1Title"></div>
            <div class="field"><label for="s-sign2Title">Second signatory (secretary)</label><input id="s-sign2Title" name="sign2Title"></div>
            <div class="field"><label for="s-sign3Title">Third signatory (treasurer)</label><input id="s-sign3Title" name="sign3Title"></div>
          </div>
        </fieldset>
        <fieldset>
          <legend>Look of the documents</legend>
          <div class="fields">
            <div class="field"><label for="s-brandColor">Brand colour</label>
              <div class="inline-row"><input id="s-brandColorPick" type="color" aria-label="Pick the brand colour"><input id="s-brandColor" name="brandColor" placeholder="#7c3aed" autocomplete="off"></div></div>
            <div class="field wide"><span class="label" id="logo-label">Logo</span>
              <div class="inline-row" style="flex-wrap:wrap">
                <div class="logo-preview" id="logo-preview"><i class="fa fa-image" aria-hidden="true"></i></div>
                <div style="flex:1;min-width:180px">
                  <label class="sr-only" for="s-logo">Choose a logo image</label>
                  <input id="s-logo" type="file" accept="image/png,image/jpeg,image/gif,image/webp,image/svg+xml" aria-describedby="logo-help">
                  <small id="logo-help">PNG, JPEG, GIF, WebP or SVG, at most 256 KB. It is printed on every receipt and report.</small>
                  <div><button type="button" class="secondary small" id="logo-remove" style="margin-top:6px"><i class="fa fa-trash" aria-hidden="true"></i>Remove logo</button></div>
                </div>
              </div>
            </div>
          </div>
        </fieldset>
        ${submitBar("check", "Save settings")}
      </form>
      <div class="card">
        <h3><i class="fa fa-palette" aria-hidden="true"></i>Group presets</h3>
        <p class="hint">A preset sets the words for members, funds and signatories, the loan limit and the default interest. Name, motto, contacts, reserve, footer, logo and colour stay as they are.</p>
        <div class="presets" id="presets"></div>
        <div class="form-msg" role="alert" id="preset-msg"></div>
      </div>`;
  },
  init() {
    const form = $("#settings-form");
    form.addEventListener("input", () => { this.dirty = true; });
    $("#s-brandColorPick").addEventListener("input", e => { $("#s-brandColor").value = e.target.value; });
    $("#s-brandColor").addEventListener("input", e => { if (HEX_COLOR.test(e.target.value.trim())) $("#s-brandColorPick").value = e.target.value.trim(); });
    $("#s-logo").addEventListener("change", e => this.readLogo(e.target));
    $("#logo-remove").addEventListener("click", () => { this.logo = ""; this.dirty = true; this.drawLogo(); formMsg(form, "Logo removed; save the settings to keep the change.", "ok"); });
    onSubmit(form, () => this.save(form));
    $("#presets").addEventListener("click", e => { const b = e.target.closest("[data-preset]"); if (b) this.applyPreset(b.dataset.preset, b); });
  },
  async save(form) {
    const nums = readNumbers(form);
    if (!nums) return;
    const body = { logoDataURI: this.logo };
    for (const k of SETTINGS_TEXTS) body[k] = form.elements[k].value;
    for (const k of SETTINGS_NUMBERS) if (nums[k] !== null) body[k] = nums[k];
    body.dividendNetOfCosts = form.elements.dividendNetOfCosts.checked ? 1 : 0;
    const answer = await apiPost("/api/settings", body);
    if (!answer.ok) { formMsg(form, answer.error); return; }
    this.dirty = false;
    await refresh();
    this.fill();
    formMsg(form, "Settings saved.", "ok");
  },
  // The logo travels as a data: URI inside the settings, so it is checked for size here.
  readLogo(input) {
    const form = $("#settings-form");
    const file = input.files[0];
    if (!file) return;
    if (!file.type.startsWith("image/")) { formMsg(form, `${file.name} is not an image.`); input.value = ""; return; }
    if (file.size > LOGO_MAX_BYTES) {
      formMsg(form, `The logo ${file.name} is ${Math.ceil(file.size / 1024)} KB; choose an image of at most 256 KB.`);
      input.value = ""; return;
    }
    const reader = new FileReader();
    reader.onload = () => { this.logo = String(reader.result); this.dirty = true; this.drawLogo(); formMsg(form, "Logo ready; save the settings to keep it.", "ok"); };
    reader.onerror = () => formMsg(form, "Could not read " + file.name + ".");
    reader.readAsDataURL(file);
  },
  drawLogo() {
    setHtml($("#logo-preview"), this.logo ? html`<img alt="Logo preview" src="${this.logo}">` : icon("image"));
    $("#logo-remove").hidden = !this.logo;
  },
  fill() {
    const s = state.settings, f = $("#settings-form").elements;
    for (const k of SETTINGS_TEXTS.concat(SETTINGS_NUMBERS)) f[k].value = s[k];
    f.dividendNetOfCosts.checked = Boolean(s.dividendNetOfCosts);
    this.showWords(s);
    if (HEX_COLOR.test(s.brandColor)) $("#s-brandColorPick").value = s.brandColor;
    this.logo = s.logoDataURI || ""; this.drawLogo();
    $("#s-logo").value = "";
    this.dirty = false;
  },
  // The member words are read-only here: only a preset changes them.
  showWords(s) { $("#s-memberSingular").value = s.memberSingular; $("#s-memberPlural").value = s.memberPlural; },
  async applyPreset(key, button) {
    const p = PRESETS.find(x => x.key === key);
    const ok = await confirmDialog(`Apply the ${p.name} preset?`,
      `Members will be called "${p.plural}" and the shares fund "${p.shares}"; the fund labels and signatory titles change, the loan limit becomes ${p.mult.toFixed(1)}× shares and the default interest ${p.rate}% a month. Unsaved changes in the form above are discarded.`, "Apply preset");
    if (!ok) return;
    const msg = $("#preset-msg");
    await busyButton(button, async () => {
      const answer = await apiPost("/api/preset", { groupType: key });
      if (!answer.ok) { msgBox(msg, answer.error); return; }
      this.dirty = false;
      await refresh();
      this.fill();
      msgBox(msg, `Preset applied: ${answer.data.settings.memberPlural}.`, "ok");
    });
  },
  render(state) {
    if (!this.dirty) this.fill();
    this.showWords(state.settings);
    setHtml($("#presets"), html`${PRESETS.map(p => presetCard(p, state.settings.groupType))}`);
  },
};
