// After the meeting: the same fine typed twice is asked about, an unpaid fine is marked paid
// on a receipt, and a merry-go-round keeps one turn per member a cycle, with a turn cancelled
// before it is paid.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, pickMember, registerMembers, apiState, screenshot, PHONE, DESKTOP } from "./support.mjs";

describe("after the meeting", () => {
  let ledger, page, session;
  const dialog = () => page.locator("#confirm-dialog");
  before(async () => {
    session = await openLedger({ seed: url => registerMembers(url, [
      { memberNo: "M001", fullName: "Wanjiku Kariuki", openingShares: 20000 },
      { memberNo: "M002", fullName: "Juma Hassan", openingShares: 15000 }]) });
    ({ ledger, page } = session);
  });
  after(() => session?.close());

  const recordFine = async (member, amount, status = "Paid") => {
    const form = page.locator("#meeting-form");
    await pickMember(form, "Chama Member", member);
    await form.getByLabel("Amount (KES)").fill(amount);
    await form.getByLabel("Status").selectOption(status);
    await form.getByRole("button", { name: "Record entry" }).click();
  };

  it("asks before recording the same fine a second time, and records it only when told to", async () => {
    await go(page, "meetings");
    const msg = page.locator("#meeting-form .form-msg");
    await recordFine("Juma", "200");
    await msg.filter({ hasText: "Recorded:" }).waitFor();
    await recordFine("Juma", "200");
    await dialog().waitFor();
    assert.match(await dialog().innerText(), /Record the same entry again\?[\s\S]*recorded for this member in the last ten minutes, as entry 1/);
    await screenshot(page, "meeting-repeat-desktop");
    await dialog().getByRole("button", { name: "Cancel" }).click();
    await msg.filter({ hasText: "Not recorded: it is already in the register." }).waitFor();
    assert.equal((await apiState(ledger.url)).meetingFines.length, 1);

    await recordFine("Juma", "200");
    await dialog().getByRole("button", { name: "Record it again" }).click();
    await msg.filter({ hasText: "Recorded:" }).waitFor();
    assert.equal((await apiState(ledger.url)).meetingFines.length, 2);
  });

  it("marks an unpaid fine paid on a receipt", async () => {
    await recordFine("Wanjiku", "150", "UNPAID");
    await page.locator("#meeting-form .form-msg").filter({ hasText: "Recorded:" }).waitFor();
    const row = page.locator("#meeting-table tbody tr", { hasText: "Wanjiku Kariuki" });
    await row.getByRole("button", { name: "Mark paid" }).click();
    const pay = page.locator("#fine-pay-dialog");
    assert.match(await pay.innerText(), /Wanjiku Kariuki \(M001\) pays Late Arrival Fine, KES 150\.00/);
    assert.equal(await pay.getByLabel("Confirmation code").isDisabled(), true, "no code for cash");
    await screenshot(page, "meeting-mark-paid-desktop");
    await pay.getByRole("button", { name: "Post the receipt" }).click();
    await page.locator("#meeting-form .form-msg").filter({ hasText: /Paid: Late Arrival Fine, KES 150\.00 \(entry 3\), on receipt CHM-\d{4}-0001\./ }).waitFor();
    await row.getByText(/Paid on CHM-\d{4}-0001/).waitFor();
    assert.equal(await row.getByRole("button", { name: "Mark paid" }).count(), 0);
    const { kpis, recentReceipts } = await apiState(ledger.url);
    assert.equal(recentReceipts[0].finesPaidKES, 150);
    assert.equal(kpis.totalFinesKES, 550);
    for (const [size, name] of [[DESKTOP, "desktop"], [PHONE, "phone"]]) {
      await page.setViewportSize(size);
      await screenshot(page, `meeting-paid-fine-${name}`);
    }
    await page.setViewportSize(DESKTOP);
  });

  it("refuses a member's second turn in a cycle and cancels a turn not yet paid", async () => {
    await go(page, "merry");
    const form = page.locator("#merry-form");
    const schedule = async member => {
      await form.getByLabel("Cycle").fill("2026 Cycle");
      await pickMember(form, "Chama Member", member);
      await form.getByLabel("Pot amount (KES)").fill("5000");
      await form.getByRole("button", { name: "Schedule turn" }).click();
    };
    await schedule("Juma");
    await page.locator("#merry-form .form-msg").filter({ hasText: "Turn scheduled." }).waitFor();
    await schedule("Juma");
    await page.locator("#merry-form .form-msg").filter({ hasText: "Juma Hassan (M002) already has turn 1 in 2026 Cycle. A member receives the pot once in a cycle." }).waitFor();

    await page.getByRole("button", { name: "Cancel turn 1 of 2026 Cycle" }).click();
    const correction = page.locator("#correction-dialog");
    await correction.getByLabel("Reason for the correction").fill("Juma asked to wait a cycle");
    await correction.getByRole("button", { name: "Cancel turn" }).click();
    await page.locator("#merry-list-msg").filter({ hasText: "Turn 1 of 2026 Cycle cancelled." }).waitFor();
    const card = page.locator("#merry-cycles .card", { hasText: "2026 Cycle" });
    await card.getByText("0 of 0 paid out").waitFor();
    assert.equal(await card.getByRole("button", { name: /Mark turn 1/ }).count(), 0, "a cancelled turn is not paid out");
    await schedule("Juma");
    await page.locator("#merry-form .form-msg").filter({ hasText: "Turn scheduled." }).waitFor();
    await card.getByText("0 of 1 paid out").waitFor();
    for (const [size, name] of [[DESKTOP, "desktop"], [PHONE, "phone"]]) {
      await page.setViewportSize(size);
      await screenshot(page, `merry-cancelled-turn-${name}`);
    }
    await page.setViewportSize(DESKTOP);
    assert.deepEqual(page.scriptErrors, []);
  });
});
