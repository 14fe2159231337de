// The screens on the machines treasurers have: every table whole on a 1366-pixel desktop, and on
// a 390-pixel phone a menu that reaches every screen, tables as cards, and touch targets of at
// least 44 pixels.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, apiPost, apiState, screenshot, DESKTOP, PHONE } from "./support.mjs";

const LAPTOP = { width: 1366, height: 768 };
const LIST_SCREENS = ["members", "loans", "receipts", "mpesa", "merry", "meetings", "money"];
const OFFICE_SCREENS = ["staff", "backups", "messages", "devices", "records", "sync", "about", "support"];

// A register with long names, large amounts and one of everything, as a working group has.
async function seed(url) {
  const names = [["L001", "Wanjiru Nyambura Kamau-Gitau"], ["L002", "Kiprotich Arap Sang Cheruiyot"], ["L003", "Nasimiyu Wafula Barasa"]];
  for (const [no, name] of names) {
    assert.equal((await apiPost(url, "api/member", { memberNo: no, fullName: name, phoneNo: "0712 000 1" + no.slice(-2), openingShares: 12345678.9, openingWelfare: 987654.32 })).ok, true);
  }
  const ids = (await apiState(url)).members.map(m => m.id);
  const post = async (route, body) => { const a = await apiPost(url, route, body); assert.equal(a.ok, true, `${route}: ${a.error}`); };
  await post("api/receipt", { memberId: ids[0], paymentMode: "M-Pesa Paybill", refCode: "QK7ABC1234", sharesKES: 1234567.89, welfareKES: 123456.78, loanRepayKES: 0, finesKES: 12345.67 });
  await post("api/loan", { memberId: ids[1], principalKES: 23456789.01, ratePctPerMonth: 2.5, monthsTerm: 12, guarantor1Id: ids[0], guarantor2Id: ids[2] });
  await post("api/meeting-fine", { memberId: ids[2], entryKind: "Welfare Payout - Bereavement support for the family", amountKES: 150000, notes: "Paid at the graveside after the service, in cash, by the treasurer" });
  await post("api/merry-round", { cycleName: "2026 Rotational Cycle", turnNo: 1, payoutDate: "2026-03-01", memberId: ids[0], potAmountKES: 1200000, status: "Scheduled", notes: "First turn of the year" });
  await post("api/import-mpesa", { csvContent: "QK2BBB0002,2026-03-01 10:02:00,0799888777,JANE WANJIKU STRANGER-MUTHONI,XYZ999-UNKNOWN-REF,1234567.89\r\n" });
}

// What breaks a screen on a phone: sideways scroll, touch targets under 44 px, row buttons past
// the edge, and table headers left showing where the rows are cards.
function phoneFindings(p, screen) {
  return p.evaluate(({ name, width }) => {
    const visible = el => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden";
    const section = document.querySelector(`#screen-${name}`);
    const targets = [...section.querySelectorAll("button, a, input, select"), document.querySelector("#menu-toggle")]
      .filter(el => visible(el) && !(el.type === "radio" && el.closest("label")) && !(el.type === "checkbox" && el.closest("label")) && !el.closest(".sr-only")
        // A link inside a sentence is read, not tapped at speed; it may stay the text's size.
        && !(el.tagName === "A" && el.closest("p")));
    return {
      sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth,
      small: targets.map(el => [el.id || el.innerText.trim() || el.getAttribute("aria-label"), el.getBoundingClientRect()])
        .filter(([, r]) => r.height < 44 || r.width < 44).map(([n, r]) => `${n} ${Math.round(r.width)}x${Math.round(r.height)}`),
      offscreen: [...section.querySelectorAll("tbody button, tbody a")].filter(el => el.getBoundingClientRect().right > width).length,
      headers: [...section.querySelectorAll("table.data thead")].filter(visible).length,
    };
  }, { name: screen, width: PHONE.width });
}

describe("layout on a laptop and a phone", () => {
  let page, session;
  before(async () => { session = await openLedger({ seed, viewport: LAPTOP }); page = session.page; });
  after(() => session?.close());

  it("fits every table of every list screen on a 1366-pixel desktop, buttons in view", async () => {
    for (const screen of LIST_SCREENS) {
      await go(page, screen);
      const tables = await page.evaluate(name => [...document.querySelectorAll(`#screen-${name} .table-wrap`)].map(w => ({
        overflow: w.scrollWidth - w.clientWidth,
        buttons: [...w.querySelectorAll("tbody button, tbody a")].filter(b => b.getBoundingClientRect().right > w.getBoundingClientRect().right + 1).length,
      })), screen);
      assert.ok(tables.length > 0, `a table on ${screen}`);
      for (const t of tables) assert.deepEqual(t, { overflow: 0, buttons: 0 }, `a table on ${screen} scrolls sideways`);
      await screenshot(page, `${screen}-1366x768`);
    }
  });

  it("on a phone, reaches every screen from a menu, shows tables as cards, and keeps touch targets at 44 px", async () => {
    const phone = await session.browser.newContext({ viewport: PHONE });
    const p = await phone.newPage();
    try {
      await p.goto(session.ledger.url);
      await p.locator("#kpis .kpi").first().waitFor();
      const menu = p.getByRole("button", { name: /^Menu/ });
      assert.match(await menu.innerText(), /^Menu\s*1$/, "the parked-payments count shows on the closed menu");
      await menu.click();
      const links = p.locator("nav.side a");
      const boxes = await links.evaluateAll(as => as.map(a => { const r = a.getBoundingClientRect(); return { text: a.innerText.trim(), left: r.left, right: r.right, height: r.height }; }));
      assert.equal(boxes.length, 18, "the ledger's ten screens and the eight office screens");
      for (const b of boxes) assert.ok(b.left >= 0 && b.right <= PHONE.width && b.height >= 44, `${b.text} is reachable: ${JSON.stringify(b)}`);
      assert.match(boxes.find(b => b.text.startsWith("M-Pesa")).text, /M-Pesa\s*1$/);
      await links.filter({ hasText: "Meetings" }).click();
      await p.locator("#screen-meetings").waitFor();
      assert.equal(await p.locator("nav.side").isVisible(), false, "choosing a screen closes the menu");

      for (const screen of LIST_SCREENS) {
        await go(p, screen);
        const found = await phoneFindings(p, screen);
        assert.deepEqual(found, { sideways: 0, small: [], offscreen: 0, headers: 0 }, screen);
        await p.evaluate(() => window.scrollTo(0, 0));
        await screenshot(p, `${screen}-cards-390x844`);
      }

      // The official receipt is scaled to the phone's width.
      await go(p, "receipts");
      await p.locator("#receipt-table").getByRole("button", { name: "View" }).first().click();
      await p.locator("#receipt-doc .jr-paper").waitFor();
      const frame = await p.locator("#receipt-doc .doc-frame").evaluate(el => el.scrollWidth - el.clientWidth);
      assert.equal(frame, 0, "the receipt needs no sideways swipe");
      await screenshot(p, "receipt-390x844");
    } finally {
      await phone.close();
    }
  });

  it("fits every office screen on a 1360-pixel desktop and on a phone, with 44 px touch targets", async () => {
    for (const [viewport, size] of [[DESKTOP, "1360x850"], [PHONE, "390x844"]]) {
      const context = await session.browser.newContext({ viewport });
      const p = await context.newPage();
      try {
        await p.goto(session.ledger.url);
        await p.locator("#kpis .kpi").first().waitFor();
        for (const screen of OFFICE_SCREENS) {
          await go(p, screen);
          await p.waitForLoadState("networkidle");
          if (viewport === PHONE) assert.deepEqual(await phoneFindings(p, screen), { sideways: 0, small: [], offscreen: 0, headers: 0 }, screen);
          else assert.equal(await p.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0, screen);
          await screenshot(p, `office-${screen}-${size}`);
        }
      } finally { await context.close(); }
    }
  });
});
