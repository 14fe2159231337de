// The documents the ledger builds (receipts, vouchers, reports) as the treasurer opens them
// side by side and prints them: each drawn whole, whatever else is open.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, apiPost, apiState, DESKTOP } from "./support.mjs";

// Share of a screenshot's pixels in the crest's colours (brand purple to teal: more blue than red).
async function crestShare(page, locator) {
  const png = await locator.screenshot();
  return page.evaluate(async b64 => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const canvas = document.createElement("canvas");
    canvas.width = img.width; canvas.height = img.height;
    const g = canvas.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, canvas.width, canvas.height).data;
    let hits = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i + 2] - d[i] > 30) hits++;
    return hits / (d.length / 4);
  }, png.toString("base64"));
}

describe("documents", () => {
  let page, loanNo, session;
  // Long names and large amounts, as real registers have them, widen the loan schedule.
  async function seed(url) {
    for (const [no, name] of [["D001", "Halima Abdi"], ["D002", "Wanjiru Nyambura Kamau-Gitau Wairimu"], ["D003", "Kiprotich Arap Sang Cheruiyot Kibet"]]) {
      assert.equal((await apiPost(url, "api/member", { memberNo: no, fullName: name, openingShares: 4000000 })).ok, true);
    }
    const ids = Object.fromEntries((await apiState(url)).members.map(m => [m.memberNo, m.id]));
    const receipt = await apiPost(url, "api/receipt", { memberId: ids.D001, paymentMode: "Cash", sharesKES: 1500 });
    assert.equal(receipt.ok, true, receipt.error);
    const loan = await apiPost(url, "api/loan", { memberId: ids.D001, principalKES: 9999999.99, ratePctPerMonth: 2, monthsTerm: 6, guarantor1Id: ids.D002, guarantor2Id: ids.D003 });
    assert.equal(loan.ok, true, loan.error);
    loanNo = loan.loanNo;
  }
  before(async () => { session = await openLedger({ seed }); page = session.page; });
  after(() => session?.close());

  it("draws every document's crest whole, however many documents are open", async () => {
    // A voucher opened first, then left on its hidden screen, must not take over later crests.
    await go(page, "loans");
    await page.locator("#loan-table").getByRole("button", { name: "Voucher" }).first().click();
    await page.locator("#loan-doc .jr-paper").waitFor();
    await go(page, "receipts");
    await page.locator("#receipt-table").getByRole("button", { name: "View" }).first().click();
    await page.locator("#receipt-doc .jr-paper").waitFor();
    await go(page, "reports");
    await page.getByRole("button", { name: "Preview" }).click();
    await page.locator("#report-doc .jr-paper").waitFor();
    assert.ok(await crestShare(page, page.locator("#report-doc .jr-paper svg").first()) > 0.3, "report crest drawn");
    await go(page, "receipts");
    assert.ok(await crestShare(page, page.locator("#receipt-doc .jr-paper svg").first()) > 0.3, "receipt crest drawn");
    // No id of a document reaches the page.
    assert.equal(await page.evaluate(() => document.querySelectorAll("#chamaCrest").length), 0);
  });

  // In print media at the printable width of A4 (186 mm), what of `selector` is printed: the
  // right edge of its widest part and the parts that would scroll (and print a scrollbar).
  async function printedLayout(selector) {
    await page.setViewportSize({ width: 703, height: 1000 });
    await page.emulateMedia({ media: "print" });
    try {
      return await page.evaluate(sel => {
        const root = document.querySelector(sel);
        const parts = [root, ...root.querySelectorAll("*")];
        const visible = el => el.getClientRects().length > 0;
        // An element's right edge as printed: cut by any ancestor that hides its overflow.
        const clippedRight = el => {
          let right = el.getBoundingClientRect().right;
          for (let a = el.parentElement; a && a !== document.body; a = a.parentElement)
            if (/hidden|clip/.test(getComputedStyle(a).overflowX)) right = Math.min(right, a.getBoundingClientRect().right);
          return right;
        };
        return {
          shown: visible(root),
          right: Math.max(...parts.filter(visible).map(clippedRight)),
          scrollers: parts.filter(el => /auto|scroll/.test(getComputedStyle(el).overflowX) && el.scrollWidth > el.clientWidth + 1).length,
          frame: ["nav.side", ".topbar", "#main"].filter(s => visible(document.querySelector(s))),
        };
      }, selector);
    } finally {
      await page.emulateMedia({ media: "screen" });
      await page.setViewportSize(DESKTOP);
    }
  }

  it("prints wide documents whole on A4, and Ctrl+P on a list screen prints that list", async () => {
    await page.evaluate(() => { window.print = () => { window.__printed = (window.__printed || 0) + 1; }; });
    await go(page, "reports");
    await page.getByLabel("Report", { exact: true }).selectOption("loans");
    await page.getByRole("button", { name: "Preview" }).click();
    await page.locator("#report-doc .jr-paper", { hasText: loanNo }).waitFor();
    await page.getByRole("button", { name: "Print report" }).click();
    let printed = await printedLayout("#print-area");
    assert.ok(printed.shown, "the report is printed");
    assert.ok(printed.right <= 704, `the loan schedule reaches ${printed.right} px, beyond the 703 px of the page`);
    assert.equal(printed.scrollers, 0, "no scrollbar is printed");
    assert.deepEqual(printed.frame, [], "nothing outside the document is printed");
    assert.match(await page.locator("#print-area").innerText(), /STATUS/i);

    await go(page, "loans");
    await page.locator("#loan-table").getByRole("button", { name: "Voucher" }).first().click();
    await page.locator("#loan-doc").getByRole("button", { name: "Print voucher" }).click();
    printed = await printedLayout("#print-area");
    assert.ok(printed.right <= 704, `the voucher reaches ${printed.right} px`);
    assert.equal(printed.scrollers, 0);

    // The print dialog closes; the browser's own print now prints the open list, not the voucher.
    await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    printed = await printedLayout("#loan-table");
    assert.ok(printed.shown, "the loan book is printed");
    assert.ok(printed.right <= 704, `the loan book reaches ${printed.right} px`);
    assert.equal(printed.scrollers, 0);
    assert.deepEqual(printed.frame, ["#main"], "only the screen's content is printed");
    await page.emulateMedia({ media: "print" });
    const hidden = await page.evaluate(() => ["#print-area", "#loan-form", "nav.side"].filter(s => document.querySelector(s).getClientRects().length === 0));
    await page.emulateMedia({ media: "screen" });
    assert.deepEqual(hidden, ["#print-area", "#loan-form", "nav.side"]);
  });
});
