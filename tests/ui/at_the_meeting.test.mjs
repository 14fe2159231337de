// The small things that cost a treasurer time at a meeting: the payment mode kept between
// receipts, the focus back on the member picker after posting, the register in member-number
// order with phones as written, and a page title per screen.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, pickMember, apiPost } from "./support.mjs";

const SCREENS = { dashboard: "Dashboard", members: "Chama Members", loans: "Loans", receipts: "Receipts", mpesa: "M-Pesa",
  merry: "Merry-go-round", meetings: "Meetings", reports: "Reports", settings: "Settings" };

describe("at the meeting", () => {
  let page, session;
  before(async () => {
    session = await openLedger({ seed: async url => {
      // Registered out of order, the largest shares last.
      for (const [no, name, phone, shares] of [["M010", "Zawadi Njoki", "254711000222", 900], ["M002", "Bakari Salim", "254100200300", 500], ["M001", "Faith Wangari", "", 20000]]) {
        assert.equal((await apiPost(url, "api/member", { memberNo: no, fullName: name, phoneNo: phone, openingShares: shares })).ok, true);
      }
    } });
    page = session.page;
  });
  after(() => session?.close());

  it("keeps the payment mode between receipts and returns to the member picker after posting", async () => {
    await go(page, "receipts");
    const form = page.locator("#receipt-form");
    const picker = form.getByRole("combobox", { name: "Chama Member", exact: true });
    await form.getByLabel("Payment mode").selectOption("Cash");
    for (const name of ["Zawadi", "Bakari"]) {
      await pickMember(form, "Chama Member", name);
      await form.getByLabel(/^Monthly Table Shares/).fill("200");
      await form.getByRole("button", { name: "Post receipt" }).click();
      await form.locator(".form-msg").filter({ hasText: "posted." }).waitFor();
      assert.equal(await form.getByLabel("Payment mode").inputValue(), "Cash");
      assert.equal(await picker.evaluate(el => el === document.activeElement), true, "the focus is back on the picker");
      assert.equal(await picker.inputValue(), "");
    }
    // Still so after the page is reloaded in the same session.
    await page.reload();
    await page.locator("#screen-receipts").waitFor();
    assert.equal(await form.getByLabel("Payment mode").inputValue(), "Cash");
  });

  it("lists the register by member number with phones as the treasurer writes them", async () => {
    await go(page, "members");
    const rows = await page.locator("#member-table tbody tr").allInnerTexts();
    assert.deepEqual(rows.map(r => r.split("\t").slice(0, 3).map(c => c.trim())), [
      ["M001", "Faith Wangari", ""], ["M002", "Bakari Salim", "0100 200 300"], ["M010", "Zawadi Njoki", "0711 000 222"]]);
    assert.equal(await page.locator('#member-table th[aria-sort="ascending"]').innerText(), "No.");
  });

  it("gives every screen its own page title", async () => {
    const titles = [];
    for (const screen of Object.keys(SCREENS)) { await go(page, screen); titles.push(await page.title()); }
    assert.deepEqual(titles, Object.values(SCREENS).map(t => `${t} \u00b7 Our Chama & Investment Group \u00b7 Tandaro`));
  });
});
