// Changes after the fact, from the page at desktop and phone widths: a parked M-Pesa payment split
// over a member's accounts, one that is no member's payment dismissed with its reason, an opening
// balance corrected by an adjustment, and a member leaving the group.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, pickMember, registerMembers, apiPost, apiState, screenshot, DESKTOP, PHONE } from "./support.mjs";

const TODAY = new Date().toISOString().slice(0, 10);

async function seed(url) {
  await registerMembers(url, [
    { memberNo: "K001", fullName: "Akinyi Odera", openingShares: 5000, openingWelfare: 200 },
    { memberNo: "K002", fullName: "Mwangi Kibet", openingShares: 12000 }]);
  const csv = ["QP7AAA0001,2026-03-02 09:15:00,0799000001,JOHN DOE,ZZZ,1500",
    "QP7AAA0002,2026-03-02 09:20:00,0799000002,WRONG PAYBILL,XYZ,250"].join("\r\n");
  const parked = await apiPost(url, "api/import-mpesa", { csvContent: csv });
  if (!parked.ok || parked.unmatchedCount !== 2) throw new Error("seeding: " + JSON.stringify(parked));
}

for (const [name, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
  describe(`member changes on a ${name}`, () => {
    let ledger, page, session;
    const dialog = () => page.locator("#correction-dialog");
    before(async () => {
      session = await openLedger({ seed, viewport });
      ({ ledger, page } = session);
    });
    after(() => session?.close());

    it("splits a parked payment over the accounts, to the shilling of the payment", async () => {
      await go(page, "mpesa");
      await page.locator("#parked-table tbody tr", { hasText: "QP7AAA0001" }).getByRole("button", { name: "Assign" }).click();
      const form = page.locator("#assign-form");
      await pickMember(form, "Chama Member", "Akinyi");
      await form.getByLabel("Post as").selectOption("split");
      await form.getByLabel(/^Monthly Table Shares/).fill("1000");
      await form.getByLabel(/Welfare/).fill("400");
      await page.locator("#assign-split-total", { hasText: "KES 100.00 still to place" }).waitFor();
      await form.getByRole("button", { name: "Assign payment" }).click();
      await form.locator(".form-msg", { hasText: "The parts add up to KES 1,400.00 but the payment is KES 1,500.00." }).waitFor();
      assert.equal((await apiState(ledger.url)).kpis.receiptCount, 0);
      await form.getByLabel(/Fines|Penalties/).fill("100");
      await screenshot(page, `member-changes-split-${name}`);
      await form.getByRole("button", { name: "Assign payment" }).click();
      await page.locator("#assign-doc", { hasText: "QP7AAA0001" }).waitFor();
      const [receipt] = (await apiState(ledger.url)).recentReceipts;
      assert.deepEqual([receipt.refCode, receipt.sharesPaidKES, receipt.welfarePaidKES, receipt.finesPaidKES, receipt.createdAt.slice(0, 10)],
        ["QP7AAA0001", 1000, 400, 100, "2026-03-02"]);
    });

    it("dismisses a payment that is no member's, with its reason, and lists it as dismissed", async () => {
      await go(page, "mpesa");
      await page.locator("#parked-table tbody tr", { hasText: "QP7AAA0002" }).getByRole("button", { name: "Dismiss" }).click();
      assert.match(await dialog().innerText(), /Dismiss payment QP7AAA0002\?[\s\S]*KES 250.00 from WRONG PAYBILL/);
      await dialog().getByLabel("Reason for the correction").fill("Paid to our paybill by mistake; refunded");
      await dialog().getByRole("button", { name: "Dismiss payment" }).click();
      await page.locator("#parked-msg", { hasText: "Payment QP7AAA0002 dismissed." }).waitFor();
      const row = page.locator("#dismissed-table tbody tr", { hasText: "QP7AAA0002" });
      await row.waitFor();
      assert.match(await row.innerText(), /Paid to our paybill by mistake; refunded[\s\S]*Treasurer/);
      assert.equal((await apiState(ledger.url)).kpis.unmatchedMpesaCount, 0);
      await screenshot(page, `member-changes-dismissed-${name}`);
    });

    it("corrects an opening balance by a visible adjustment with its reason", async () => {
      await go(page, "members");
      const row = page.locator("#member-table tbody tr", { hasText: "Mwangi Kibet" });
      await row.getByRole("button", { name: "Correct the opening balances of Mwangi Kibet (K002)" }).click();
      const form = page.locator("#adjust-form");
      await form.getByLabel(/Shares change/).fill("-10800");
      await form.getByRole("button", { name: "Record adjustment" }).click();
      await form.locator(".field-msg", { hasText: "Please enter the reason for this adjustment." }).waitFor();
      await form.getByLabel("Reason").fill("12,000 typed for 1,200 at registration");
      await form.getByRole("button", { name: "Record adjustment" }).click();
      await page.locator("#member-form .form-msg", { hasText: "Recorded the correction of Mwangi Kibet (K002)." }).waitFor();
      const correction = page.locator("#adjustment-table tbody tr", { hasText: "Mwangi Kibet" });
      await correction.waitFor();
      assert.match(await correction.innerText(), /\u221210,800.00[\s\S]*12,000 typed for 1,200 at registration/);
      const { members, kpis } = await apiState(ledger.url);
      assert.equal(members.find(m => m.memberNo === "K002").sharesKES, 1200);
      assert.equal(kpis.totalSharesKES, 5000 + 1000 + 1200);
      await screenshot(page, `member-changes-adjusted-${name}`);
    });

    it("records a member leaving: marked in the register, filtered, and offered for nothing new", async () => {
      await go(page, "members");
      await page.locator("#member-table tbody tr", { hasText: "Mwangi Kibet" }).getByRole("button", { name: "Mwangi Kibet (K002) leaves the group" }).click();
      const form = page.locator("#leave-form");
      assert.equal(await form.getByLabel("Left on").inputValue(), TODAY);
      await form.getByLabel("Reason").fill("Moved to Mombasa");
      await form.getByRole("button", { name: "Record leaving" }).click();
      await page.locator("#member-form .form-msg", { hasText: `Mwangi Kibet (K002) left the group on ${TODAY}.` }).waitFor();
      await page.locator("#member-table tbody tr", { hasText: `Left ${TODAY}` }).waitFor();
      await page.getByLabel("Show in the register").selectOption("active");
      assert.equal(await page.locator("#member-table tbody tr", { hasText: "Mwangi Kibet" }).count(), 0);
      await page.getByLabel("Show in the register").selectOption("left");
      await page.locator("#member-table tbody tr", { hasText: "Mwangi Kibet" }).waitFor();
      assert.equal(await page.locator("#member-table tbody tr", { hasText: "Akinyi Odera" }).count(), 0);
      await screenshot(page, `member-changes-left-${name}`);
      await page.getByLabel("Show in the register").selectOption("all");

      // The receipt form no longer offers the member; the ledger refuses one posted anyway.
      await go(page, "receipts");
      const picker = page.locator("#receipt-form").getByRole("combobox", { name: "Chama Member", exact: true });
      await picker.fill("Mwangi");
      await page.locator(`#${await picker.getAttribute("id")}-list li.none`).waitFor();
      const id = (await apiState(ledger.url)).members.find(m => m.memberNo === "K002").id;
      const refused = await apiPost(ledger.url, "api/receipt", { memberId: id, paymentMode: "Cash", sharesKES: 100 });
      assert.equal(refused.error, `Mwangi Kibet (K002) left the group on ${TODAY}. A receipt cannot be posted for a member who has left.`);
    });
  });
}
