// Figures that never wrap: a figure is shown whole when it fits its box, else in a smaller
// type, else shortened ("KES 329.16M"); the whole figure stays on hover (title) and for
// screen readers.
import { html } from "./html.js";

export function figure(full, short = full) {
  return html`<span class="fig" title="${full}"><span class="fig-shown" aria-hidden="true" data-full="${full}" data-short="${short}">${full}</span><span class="sr-only">${full}</span></span>`;
}

// Fits every figure under root to its box now and whenever the box changes size.
const observed = new WeakSet();
export function fitFigures(root) {
  for (const shown of root.querySelectorAll(".fig-shown")) {
    const box = shown.closest(".fig").parentElement;
    const over = () => box.scrollWidth > box.clientWidth + 1;
    shown.textContent = shown.dataset.full;
    shown.classList.remove("tight");
    if (over()) shown.classList.add("tight");
    if (over()) shown.textContent = shown.dataset.short;
  }
  if (!observed.has(root)) {
    observed.add(root);
    new ResizeObserver(() => requestAnimationFrame(() => fitFigures(root))).observe(root);
  }
}
