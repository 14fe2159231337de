// Small inline-SVG charts for the dashboard: a donut with a legend and horizontal bars. Each
// chart carries its figures as text (title and aria-label) for screen readers.
import { html } from "./html.js";
import { kes } from "./money.js";

export const CHART_COLORS = ["var(--brand)", "#0ea5e9", "#f59e0b", "#10b981", "#ef4444", "#8b5cf6", "#14b8a6", "#f97316", "#94a3b8"];

// The ring's hole is 94 units wide; the centre figure is shortened when it would run over it.
// A figure up to 45 % too wide is squeezed into it; a wider one is shortened.
const HOLE_TEXT = 84, CENTRE_SIZE = 13;
const textWidth = text => text.length * CENTRE_SIZE * 0.7;

// parts: [{label, value}] in shillings; the centre shows two lines of text, the second
// (a figure) in its short form when the whole one would run over the ring.
export function donutChart(parts, centerTop, centerBottom, centerShort = centerBottom) {
  const centre = textWidth(centerBottom) <= HOLE_TEXT * 1.45 ? centerBottom : centerShort;
  const squeeze = textWidth(centre) > HOLE_TEXT ? html` textLength="${HOLE_TEXT}" lengthAdjust="spacingAndGlyphs"` : "";
  const total = parts.reduce((s, p) => s + p.value, 0);
  const r = 60, c = 2 * Math.PI * r;
  let offset = 0;
  const arcs = total > 0 ? parts.map((p, i) => {
    const len = p.value / total * c;
    const arc = html`<circle r="${r}" cx="90" cy="90" fill="none" stroke="${CHART_COLORS[i]}" stroke-width="26" stroke-dasharray="${len} ${c - len}" stroke-dashoffset="${-offset}" transform="rotate(-90 90 90)"><title>${p.label}: ${kes(p.value)}</title></circle>`;
    offset += len; return arc;
  }) : html`<circle r="${r}" cx="90" cy="90" fill="none" stroke="#e2e8f0" stroke-width="26"/>`;
  const label = parts.map(p => p.label + " " + kes(p.value)).join(", ");
  const share = p => total > 0 ? " (" + (p.value / total * 100).toFixed(1) + "%)" : "";
  return html`<svg viewBox="0 0 180 180" role="img" aria-label="${label}" style="max-width:200px;margin:0 auto">${arcs}\
<text x="90" y="86" text-anchor="middle" font-size="11" fill="#64748b">${centerTop}</text><text x="90" y="104" text-anchor="middle" font-size="${CENTRE_SIZE}" font-weight="800" fill="#0f172a"${squeeze}><title>${centerBottom}</title>${centre}</text></svg>\
<div class="legend">${parts.map((p, i) => html`<span><i style="background:${CHART_COLORS[i]}"></i>${p.label}: <b>${kes(p.value)}</b>${share(p)}</span>`)}</div>`;
}

// Horizontal bars, each with its label above and its value at the right end; readable from
// phone to desktop. bars: [{label, value, text?, color?}]; unit formats a value without text.
export function barChart(bars, { unit = v => kes(v) } = {}) {
  const max = Math.max(...bars.map(b => b.value), 0);
  const W = 400, rowH = 38;
  const rows = bars.map((b, i) => {
    const w = max > 0 ? Math.max(3, b.value / max * W) : 3;
    const y = i * rowH;
    const value = b.text || unit(b.value);
    return html`<g><title>${b.label}: ${value}</title>\
<text x="0" y="${y + 13}" font-size="12.5" fill="#334155">${b.label.length > 34 ? b.label.slice(0, 33) + "\u2026" : b.label}</text>\
<text x="${W}" y="${y + 13}" text-anchor="end" font-size="12.5" font-weight="700" fill="#0f172a">${value}</text>\
<rect x="0" y="${y + 19}" width="${W}" height="11" rx="5.5" fill="#f1f5f9"/>\
<rect x="0" y="${y + 19}" width="${w.toFixed(1)}" height="11" rx="5.5" fill="${b.color || CHART_COLORS[0]}"/></g>`;
  });
  const label = bars.map(b => b.label + " " + (b.text || unit(b.value))).join(", ");
  return html`<svg viewBox="0 -2 ${W} ${bars.length * rowH + 2}" role="img" aria-label="${label}">${rows}</svg>`;
}
