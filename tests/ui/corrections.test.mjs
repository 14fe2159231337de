// Correcting mistakes from the page, at desktop and phone widths: reversing a receipt, cancelling
// a loan issued by mistake and reversing a meeting fine. Each asks for the reason and shows the
// amounts that will change; the corrected record stays in its list, marked.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, registerMembers, apiPost, apiState, screenshot, DESKTOP, PHONE } from "./support.mjs";

async function seed(url) {
  await registerMembers(url, [
    { memberNo: "T001", fullName: "Wanjiku Kariuki", openingShares: 20000, openingWelfare: 1000 },
    { memberNo: "T002", fullName: "Juma Hassan", openingShares: 15000 }]);
  const posted = await apiPost(url, "api/receipt", { memberId: 1, paymentMode: "M-Pesa Paybill", refCode: "QK9AAA0001", sharesKES: 99999, finesKES: 1 });
  const loan = await apiPost(url, "api/loan", { memberId: 2, principalKES: 30000, guarantor1Id: 1 });
  const fine = await apiPost(url, "api/meeting-fine", { memberId: 1, entryKind: "Absent Fine", amountKES: 500 });
  for (const answer of [posted, loan, fine]) if (!answer.ok) throw new Error("seeding: " + answer.error);
}

for (const [name, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
  describe(`corrections on a ${name}`, () => {
    let ledger, page, session;
    const dialog = () => page.locator("#correction-dialog");
    before(async () => {
      session = await openLedger({ seed, viewport });
      ({ ledger, page } = session);
    });
    after(() => session?.close());

    it("reverses a receipt after asking why, shows the reversal receipt and marks both", async () => {
      await go(page, "receipts");
      const row = page.locator("#receipt-table tbody tr", { hasText: "CHM-2026-0001" });
      await row.getByRole("button", { name: "Reverse" }).click();
      assert.match(await dialog().innerText(), /Reverse receipt CHM-2026-0001\?[\s\S]*QK9AAA0001 can be posted again[\s\S]*\u2212KES 99,999.00[\s\S]*Total: \u2212KES 100,000.00/);
      // No reason, no reversal: the dialog stays until one is given or the receipt is kept.
      await dialog().getByRole("button", { name: "Reverse receipt" }).click();
      assert.equal(await dialog().isVisible(), true);
      await dialog().getByRole("button", { name: "Keep it" }).click();
      assert.equal((await apiState(ledger.url)).recentReceipts.length, 1);

      await row.getByRole("button", { name: "Reverse" }).click();
      await dialog().getByLabel("Reason for the correction").fill("Typed 99,999 for 999");
      await dialog().getByRole("button", { name: "Reverse receipt" }).click();
      await page.locator("#receipt-lookup .form-msg", { hasText: "Receipt CHM-2026-0001 reversed by CHM-2026-0002." }).waitFor();
      await page.locator("#receipt-doc", { hasText: "Receipt CHM-2026-0002" }).waitFor();
      assert.match(await page.locator("#receipt-doc pre.thermal").innerText(), /REVERSAL RCPT[\s\S]*TOTAL REVERSED/);
      await page.locator("#receipt-table tbody tr", { hasText: "reversal of CHM-2026-0001" }).waitFor();
      const original = page.locator("#receipt-table tbody tr", { hasText: "CHM-2026-0001" }).last();
      assert.match(await original.innerText(), /reversed/);
      assert.equal(await original.getByRole("button", { name: "Reverse" }).count(), 0, "a reversed receipt offers no second reversal");
      // The books are as if the 100,000 had never been posted.
      const { kpis } = await apiState(ledger.url);
      assert.deepEqual([kpis.totalSharesKES, kpis.totalFinesKES, kpis.mpesaInKES, kpis.receiptCount], [35000, 500, 0, 0]);
      await screenshot(page, `corrections-receipt-${name}`);
    });

    it("cancels a loan with nothing repaid, shows its voucher cancelled, and counts it nowhere", async () => {
      await go(page, "loans");
      const row = page.locator("#loan-table tbody tr", { hasText: "LN-2026-0001" });
      await row.getByRole("button", { name: "Cancel loan" }).click();
      assert.match(await dialog().innerText(), /Cancel loan LN-2026-0001\?[\s\S]*Loans out: \u2212KES 30,000.00 principal/);
      await dialog().getByLabel("Reason for the correction").fill("Wrong borrower");
      await dialog().getByRole("button", { name: "Cancel loan" }).click();
      await page.locator("#loan-lookup .form-msg", { hasText: "Loan LN-2026-0001 cancelled." }).waitFor();
      assert.match(await page.locator("#loan-doc").innerText(), /Loan voucher LN-2026-0001/);
      await row.locator(".tag", { hasText: "CANCELLED" }).waitFor();
      assert.equal(await row.getByRole("button", { name: "Cancel loan" }).count(), 0);
      const { kpis, members } = await apiState(ledger.url);
      assert.equal(kpis.activeLoanCount, 0);
      assert.equal(kpis.activeLoanPrincipalOutKES, 0);
      assert.equal(members.find(m => m.memberNo === "T002").activeLoanBalKES, 0);
      await screenshot(page, `corrections-loan-${name}`);
    });

    it("reverses a meeting fine and the fines fund returns to what it was", async () => {
      await go(page, "meetings");
      const row = page.locator("#meeting-table tbody tr", { hasText: "Absent Fine" });
      await row.getByRole("button", { name: "Reverse" }).click();
      assert.match(await dialog().innerText(), /Reverse this fine\?[\s\S]*Meeting Fines & Reg Fee: \u2212KES 500.00/);
      await dialog().getByLabel("Reason for the correction").fill("Was at the meeting");
      await dialog().getByRole("button", { name: "Reverse entry" }).click();
      await page.locator("#meeting-form .form-msg", { hasText: "Reversed: Absent Fine, KES 500.00" }).waitFor();
      await page.locator("#meeting-table tbody tr", { hasText: "reversal of 1" }).waitFor();
      const { kpis } = await apiState(ledger.url);
      assert.equal(kpis.totalFinesKES, 0);
      assert.deepEqual(page.scriptErrors, []);
      await screenshot(page, `corrections-meeting-${name}`);
    });
  });
}
