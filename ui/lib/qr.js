// QR codes for addresses a phone should open: drawn as one SVG path of dark squares, so the
// code scales sharply and needs no canvas or inline markup. The encoder is the qrcode-generator
// package, copied beside the page by the build.
import qrcode from "../qrcode.mjs";

const SVG = "http://www.w3.org/2000/svg";
const QUIET = 4; // the blank border scanners expect, in modules

// An <svg> showing `text` as a QR code (smallest version that fits, medium error correction),
// labelled for screen readers.
export function qrSvg(text, label) {
  const code = qrcode(0, "M");
  code.addData(text);
  code.make();
  const count = code.getModuleCount();
  let d = "";
  for (let row = 0; row < count; row++)
    for (let col = 0; col < count; col++)
      if (code.isDark(row, col)) d += `M${col + QUIET} ${row + QUIET}h1v1h-1z`;
  const size = count + 2 * QUIET;
  const svg = document.createElementNS(SVG, "svg");
  svg.setAttribute("viewBox", `0 0 ${size} ${size}`);
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", label);
  svg.setAttribute("shape-rendering", "crispEdges");
  const back = document.createElementNS(SVG, "rect");
  back.setAttribute("width", size); back.setAttribute("height", size); back.setAttribute("fill", "#fff");
  const dark = document.createElementNS(SVG, "path");
  dark.setAttribute("d", d); dark.setAttribute("fill", "#000");
  svg.append(back, dark);
  return svg;
}
