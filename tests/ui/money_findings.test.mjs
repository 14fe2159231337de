// The treasurer's money, met in the page: a payment dated the day it came, a statement whose
// every row is accounted for, and a guarantor whose shares back only what they have not pledged.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { DESKTOP, PHONE, openLedger, go, pickMember, registerMembers, apiState, apiPost, screenshot } from "./support.mjs";

for (const [width, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
  describe(`money in the page (${width})`, () => {
    let ledger, page, session;
    const msg = form => page.locator(`${form} .form-msg`).first();
    before(async () => {
      session = await openLedger({ viewport, seed: url => registerMembers(url, [
        { memberNo: "M001", fullName: "Grace Akinyi", openingShares: 15000 },
        { memberNo: "M002", fullName: "Amina Njeri", openingShares: 10000 },
        { memberNo: "M003", fullName: "Baraka Otieno", openingShares: 2000 }]) });
      ({ ledger, page } = session);
    });
    after(() => session?.close());

    it("dates a receipt the day the money came, and refuses a day that has not come", async () => {
      await go(page, "receipts");
      const form = page.locator("#receipt-form");
      const date = form.getByLabel("Date received");
      const today = await date.inputValue();
      assert.match(today, /^\d{4}-\d\d-\d\d$/, "the date starts at today");
      await pickMember(form, "Chama Member", "Amina");
      await form.getByLabel("Payment mode").selectOption("Cash");
      await form.getByLabel(/^Monthly Table Shares/).fill("500");
      await date.fill("2099-01-01");
      await form.getByRole("button", { name: "Post receipt" }).click();
      await msg("#receipt-form").filter({ hasText: "is in the future" }).waitFor();
      assert.equal((await apiState(ledger.url)).kpis.receiptCount, 0);
      await date.fill(today);
      await form.getByRole("button", { name: "Post receipt" }).click();
      await msg("#receipt-form").filter({ hasText: /Receipt CHM-\d{4}-0001 posted/ }).waitFor();
      assert.equal(await date.inputValue(), today, "the next receipt starts at today again");
      await screenshot(page, `money-receipt-date-${width}`);
    });

    it("accounts for every row of a statement, naming the line and the reason of each row not stored", async () => {
      await go(page, "mpesa");
      const csv = ["ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference,PaidInKES",
        "QK1AAA0001,2026-03-01 09:15:00,,AMINA,M002,1500",
        "QK1AAA0002,2026-03-01 09:16:00,,AMINA,M002,abc",
        "QK1AAA0003,2026-03-01 09:17:00,,AMINA,M002,-300",
        ",2026-03-01 09:18:00,,AMINA,M002,100",
        "QK1AAA0005,2026-03-01 09:19:00,,AMINA,M002,1500.555",
        "QK1AAA0006,2026-03-01 09:20:00,,STRANGER,ZZZ,700"].join("\r\n");
      await page.getByLabel("Statement CSV file").setInputFiles({ name: "rows.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
      await page.getByRole("button", { name: "Import statement" }).click();
      await msg("#mpesa-form").filter({ hasText: "Imported rows.csv." }).waitFor();
      const tiles = await page.locator("#mpesa-result .kpi").evaluateAll(ts => ts.map(t => t.querySelector(".k").textContent + ": " + t.querySelector(".v").textContent).join(", "));
      assert.equal(tiles, "Rows read: 6, Matched and posted: 1, Parked for you: 1, Skipped (already seen): 0, Refused (not a payment): 4");
      const rows = await page.locator("#mpesa-skipped tbody tr").allInnerTexts();
      assert.deepEqual(rows.map(r => r.replace(/\s+/g, " ").trim()), [
        "3 QK1AAA0002 The amount \"abc\" is not a number.",
        "4 QK1AAA0003 The amount -300 is not a payment received.",
        "5 It has no M-Pesa code.",
        "6 QK1AAA0005 The amount 1500.555 has more than 2 decimal places."]);
      await screenshot(page, `money-import-rows-${width}`);
    });

    it("lets a guarantor's shares back only the cover they have not pledged", async () => {
      const ids = Object.fromEntries((await apiState(ledger.url)).members.map(m => [m.memberNo, m.id]));
      // Grace pledges all her 15,000 on Amina's loan: 27,000 over Amina's 12,000 of shares (10,000
      // at registration, 1,500 from the statement and 500 from the receipt above).
      const first = await apiPost(ledger.url, "api/loan", { memberId: ids.M002, principalKES: 27000, ratePctPerMonth: 0, monthsTerm: 1, guarantor1Id: ids.M001 });
      assert.equal(first.ok, true, JSON.stringify(first));
      await page.reload();  // the page learns of the loan made beside it
      await go(page, "loans");
      const form = page.locator("#loan-form");
      await pickMember(form, "Borrower", "Baraka");
      await form.getByLabel("Principal (KES)").fill("6000");
      await pickMember(form, "First guarantor", "Grace");
      const guidance = page.locator("#loan-guidance");
      await guidance.filter({ hasText: "Guarantors' free cover; less than the KES 4,000.00 to guarantee" }).waitFor();
      assert.match(await guidance.innerText(), /Grace Akinyi: free cover \(KES 15,000\.00 of KES 15,000\.00 pledged on other loans\)\s*KES 0\.00/);
      await screenshot(page, `money-loan-cover-${width}`);
      const refused = await apiPost(ledger.url, "api/loan", { memberId: ids.M003, principalKES: 6000, guarantor1Id: ids.M001 });
      assert.match(refused.error, /^INSUFFICIENT GUARANTOR COVER: KES 4,000\.00 .*Grace Akinyi \(M001\) KES 0\.00 free/);

      await go(page, "members");
      const grace = page.locator("#member-table tbody tr", { hasText: "Grace Akinyi" });
      assert.match(await grace.innerText(), /Pledged as guarantor 15,000\.00 · free cover 0\.00/);
      await screenshot(page, `money-member-cover-${width}`);
    });
  });
}
