// Dresses the page in the group's settings after every load: its name, motto, logo and
// colour in the top bar, and its own words wherever an element is marked data-word.
import { $, $$ } from "./dom.js";
import { PRESETS } from "./presets.js";
import { word } from "./store.js";

const DEFAULT_BRAND = "#7c3aed";

export function applyBranding(state) {
  const s = state.settings;
  for (const el of $$("[data-word]")) el.textContent = word(el.dataset.word);
  $("#group-name").textContent = s.groupName || "Tandaro";
  $("#group-motto").textContent = s.motto || "";
  const preset = PRESETS.find(p => p.key === s.groupType);
  $("#group-type-badge").textContent = preset ? preset.name : s.groupType;
  const color = /^#[0-9a-f]{6}$/i.test(s.brandColor) || /^#[0-9a-f]{3}$/i.test(s.brandColor) ? s.brandColor : DEFAULT_BRAND;
  document.documentElement.style.setProperty("--brand", color);
  document.documentElement.style.setProperty("--brand-ink", inkFor(color));
  const logo = $("#brand-logo");
  if (s.logoDataURI && s.logoDataURI.startsWith("data:image/")) { logo.src = s.logoDataURI; logo.hidden = false; $("#brand-mark").hidden = true; }
  else { logo.hidden = true; logo.removeAttribute("src"); $("#brand-mark").hidden = false; }
}

// Black or white text, whichever reads better on the brand colour.
function inkFor(hex) {
  let h = hex.slice(1);
  if (h.length === 3) h = h.split("").map(c => c + c).join("");
  const [r, g, b] = [0, 2, 4].map(i => parseInt(h.slice(i, i + 2), 16) / 255).map(c => c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.4 ? "#0f172a" : "#ffffff";
}
