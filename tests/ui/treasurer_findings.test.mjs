// Mistakes a treasurer can make at a meeting, caught by the page before they reach the books:
// a payout booked as a fine, codes and amounts that slip through, absurd amounts, a payout
// larger than the welfare kitty.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, pickMember, registerMembers, apiState } from "./support.mjs";

describe("mistakes caught before they are posted", () => {
  let ledger, page, session;
  const msg = form => page.locator(`${form} .form-msg`).first();
  before(async () => {
    session = await openLedger({ seed: url => registerMembers(url, [
      { memberNo: "T001", fullName: "Wanjiku Kariuki", openingShares: 20000, openingWelfare: 1000 },
      { memberNo: "T002", fullName: "Juma Hassan", openingShares: 15000, openingWelfare: 500 }]) });
    ({ ledger, page } = session);
  });
  after(() => session?.close());

  it("books a payout the treasurer names as a payout, never as a fine, and says what each does", async () => {
    await go(page, "meetings");
    const form = page.locator("#meeting-form");
    assert.match(await form.locator("#f-class").innerText(), /dividend pool[\s\S]*kitty goes down by the amount/);
    // Fills the form for an entry of the treasurer's own naming and records it.
    const record = async (member, choice, kind, nameLabel, name, amount) => {
      await pickMember(form, "Chama Member", member);
      await form.getByLabel(choice).check();
      await form.getByLabel("Kind").selectOption({ label: kind });
      await form.getByLabel(nameLabel).fill(name);
      await form.getByLabel("Amount (KES)").fill(amount);
      await form.getByRole("button", { name: "Record entry" }).click();
    };
    await record("Wanjiku", /^A payout to the/, "Another payout (name it)", "Name of the payout", "Bereavement support - father", "400");
    await msg("#meeting-form").filter({ hasText: "Recorded: Welfare Payout - Bereavement support - father, KES 400.00." }).waitFor();
    const { kpis, meetingFines } = await apiState(ledger.url);
    assert.equal(kpis.totalFinesKES, 0, "the payout did not raise the fines fund");
    assert.equal(kpis.totalWelfareKES, 1100, "the kitty went down by the payout");
    assert.match(meetingFines[0].entryKind, /Payout/);
    assert.match(await page.locator("#meeting-table tbody tr").first().innerText(), /Bereavement support - father\s+welfare payout/);

    // A fine whose own name would read as a payout is stopped at its field.
    await record("Juma", /^A fine or fee/, "Another fine (name it)", "Name of the fine", "Missed welfare meeting", "100");
    await page.locator("#f-kind-other-msg").filter({ hasText: "A fine's name cannot contain" }).waitFor();
    assert.equal((await apiState(ledger.url)).meetingFines.length, 1);
    await form.getByLabel("Name of the fine").fill("Phone rang in the meeting");
    await form.getByRole("button", { name: "Record entry" }).click();
    await msg("#meeting-form").filter({ hasText: "Recorded: Phone rang in the meeting, KES 100.00." }).waitFor();
    assert.equal((await apiState(ledger.url)).kpis.totalFinesKES, 100);
  });

  it("never stores a code typed before switching to cash, and asks about a code that is not M-Pesa's shape", async () => {
    await go(page, "receipts");
    const form = page.locator("#receipt-form");
    const code = form.getByLabel("Confirmation code");
    await pickMember(form, "Chama Member", "Juma");
    await form.getByLabel("Payment mode").selectOption("M-Pesa Paybill");
    await code.fill("QK9CCC0009");
    await form.getByLabel("Payment mode").selectOption("Cash");
    assert.equal(await code.inputValue(), "");
    assert.equal(await code.isDisabled(), true);
    await form.getByLabel(/^Monthly Table Shares/).fill("500");
    await form.getByRole("button", { name: "Post receipt" }).click();
    await msg("#receipt-form").filter({ hasText: "posted." }).waitFor();
    assert.equal((await apiState(ledger.url)).recentReceipts[0].refCode, "");

    // The real M-Pesa payment with that code still posts.
    await pickMember(form, "Chama Member", "Juma");
    await form.getByLabel("Payment mode").selectOption("M-Pesa Paybill");
    assert.equal(await code.isDisabled(), false);
    await code.fill("QK9CC");
    await form.getByLabel(/^Monthly Table Shares/).fill("700");
    await form.getByRole("button", { name: "Post receipt" }).click();
    const dialog = page.locator("#confirm-dialog");
    assert.match(await dialog.innerText(), /\u201cQK9CC\u201d is not 10 letters and digits/);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal((await apiState(ledger.url)).recentReceipts.length, 1, "nothing posted after Cancel");
    await code.fill("QK9CCC0009");
    await form.getByRole("button", { name: "Post receipt" }).click();
    await msg("#receipt-form").filter({ hasText: "posted." }).waitFor();
    assert.equal((await apiState(ledger.url)).recentReceipts[0].refCode, "QK9CCC0009");
  });

  it("refuses negative, sub-cent and lettered numbers beside the field instead of changing them", async () => {
    const before = await apiState(ledger.url);
    const cases = [
      // screen, form, field label, typed, message under the field, submit button
      ["members", "#member-form", /^Opening Monthly Table Shares/, "-500", "Cannot be negative.", "Save"],
      ["members", "#member-form", /^Opening Welfare/, "100.555", "At most 2 decimal places (cents).", "Save"],
      ["receipts", "#receipt-form", /^Monthly Table Shares/, "1O0", "Use figures only, for example 1500 or 1,500.50.", "Post receipt"],
      ["loans", "#loan-form", "Principal (KES)", "5000.5.0", "Check the commas and the decimal point.", "Issue loan"],
      ["loans", "#loan-form", "Term (months)", "2.5", "Whole numbers only.", "Issue loan"],
      ["settings", "#settings-form", "Reserve kept from dividends (%)", "1O", "Use figures only, for example 1500 or 1,500.50.", "Save settings"],
    ];
    for (const [screen, formSel, label, typed, message, button] of cases) {
      await go(page, screen);
      const form = page.locator(formSel);
      if (screen === "members") { await form.getByLabel("Member number").fill("T009"); await form.getByLabel("Full name").fill("Test Person"); }
      const field = form.getByLabel(label);
      await field.fill(typed);
      await form.getByRole("button", { name: button, exact: true }).click();
      const id = await field.getAttribute("id");
      await page.locator(`#${id}-msg`).filter({ hasText: message }).waitFor();
      assert.equal(await field.inputValue(), typed, "the typed text is kept for correcting");
      assert.equal(await field.getAttribute("aria-invalid"), "true");
      await field.fill("");
    }
    const after = await apiState(ledger.url);
    assert.equal(after.members.length, before.members.length);
    assert.equal(after.recentReceipts.length, before.recentReceipts.length);
    assert.equal(after.settings.reserveRetainPct, before.settings.reserveRetainPct);

    // Thousands commas are read, and the amount is sent to the cent.
    await go(page, "members");
    const form = page.locator("#member-form");
    await form.getByLabel("Member number").fill("T003");
    await form.getByLabel("Full name").fill("Akinyi Odhiambo");
    await form.getByLabel(/^Opening Monthly Table Shares/).fill("1,500.50");
    await form.getByRole("button", { name: "Save", exact: true }).click();
    await msg("#member-form").filter({ hasText: "Registered Akinyi Odhiambo." }).waitFor();
    assert.equal((await apiState(ledger.url)).members.find(m => m.memberNo === "T003").sharesKES, 1500.5);
  });

  it("asks before posting an absurd receipt, loan or payout, reading the amount back in words", async () => {
    const before = await apiState(ledger.url);
    const dialog = page.locator("#confirm-dialog");
    const flows = [
      ["receipts", "#receipt-form", async form => { await pickMember(form, "Chama Member", "Juma"); await form.getByLabel("Payment mode").selectOption("Cash"); await form.getByLabel(/^Monthly Table Shares/).fill("3000000"); }, "Post receipt",
        "Kenya Shillings Three Million Only"],
      ["loans", "#loan-form", async form => { await pickMember(form, "Borrower", "Wanjiku"); await form.getByLabel("Principal (KES)").fill("4,500,000.50"); }, "Issue loan",
        "Kenya Shillings Four Million Five Hundred Thousand and 50/100 Only"],
      ["meetings", "#meeting-form", async form => { await pickMember(form, "Chama Member", "Juma"); await form.getByLabel("Amount (KES)").fill("250000"); }, "Record entry",
        "Kenya Shillings Two Hundred Fifty Thousand Only"],
    ];
    for (const [screen, formSel, fill, button, words] of flows) {
      await go(page, screen);
      const form = page.locator(formSel);
      await fill(form);
      await form.getByRole("button", { name: button }).click();
      await dialog.waitFor();
      assert.equal(await dialog.locator("#confirm-detail").innerText(), words);
      await dialog.getByRole("button", { name: "Cancel" }).click();
    }
    const after = await apiState(ledger.url);
    assert.deepEqual([after.recentReceipts.length, after.loans.length, after.meetingFines.length],
      [before.recentReceipts.length, before.loans.length, before.meetingFines.length], "nothing was posted");

    // Confirmed, it posts; a usual amount posts without a question.
    await go(page, "receipts");
    const form = page.locator("#receipt-form");
    await form.getByRole("button", { name: "Post receipt" }).click();
    await dialog.getByRole("button", { name: "Yes, post KES 3,000,000.00" }).click();
    await msg("#receipt-form").filter({ hasText: "posted." }).waitFor();
    await pickMember(form, "Chama Member", "Juma");
    await form.getByLabel("Payment mode").selectOption("Cash");
    await form.getByLabel(/^Monthly Table Shares/).fill("1250.50");
    await form.getByRole("button", { name: "Post receipt" }).click();
    await msg("#receipt-form").filter({ hasText: "posted." }).waitFor();
    assert.equal(await dialog.isVisible(), false);
  });

  it("words amounts exactly as the ledger's own documents do", async () => {
    const { recentReceipts } = await apiState(ledger.url);
    const view = await (await fetch(new URL(`api/receipt-view?no=${recentReceipts[0].receiptNo}`, ledger.url))).json();
    const printed = /Kenya Shillings [^<]*Only/.exec(view.officialHTML)[0];
    const cases = [[1250.5, printed], [0, "Kenya Shillings Zero Only"], [0.07, "Kenya Shillings Zero and 7/100 Only"],
      [19, "Kenya Shillings Nineteen Only"], [21, "Kenya Shillings Twenty-One Only"], [100000, "Kenya Shillings One Hundred Thousand Only"],
      [1000001, "Kenya Shillings One Million One Only"], [2000000000000, "Kenya Shillings Two Trillion Only"],
      [1234567890123, "Kenya Shillings One Trillion Two Hundred Thirty-Four Billion Five Hundred Sixty-Seven Million Eight Hundred Ninety Thousand One Hundred Twenty-Three Only"]];
    const words = await page.evaluate(async amounts => {
      const { amountToWords } = await import("/ui/lib/words.js");
      return amounts.map(amountToWords);
    }, cases.map(c => c[0]));
    assert.deepEqual(words, cases.map(c => c[1]));
  });

  it("warns before a payout above the welfare kitty, and shows the overdrawn kitty as overdrawn", async () => {
    // Welfare paid in: 1,000 + 500; paid out earlier: 400.
    assert.equal((await apiState(ledger.url)).kpis.totalWelfareKES, 1100);
    await go(page, "meetings");
    const form = page.locator("#meeting-form");
    const dialog = page.locator("#confirm-dialog");
    assert.equal(await page.locator("#f-kitty").innerText(), "KES 1,100.00");
    const payout = async amount => {
      await pickMember(form, "Chama Member", "Wanjiku");
      await form.getByLabel(/^A payout to the/).check();
      await form.getByLabel("Kind").selectOption("Welfare Payout - Hospital");
      await form.getByLabel("Amount (KES)").fill(amount);
      await form.getByRole("button", { name: "Record entry" }).click();
    };
    await payout("1500");
    assert.match(await dialog.innerText(), /holds KES 1,100\.00\. Paying KES 1,500\.00 leaves it overdrawn by KES 400\.00/);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal((await apiState(ledger.url)).kpis.totalWelfareKES, 1100, "nothing paid out after Cancel");
    await form.getByRole("button", { name: "Record entry" }).click();
    await dialog.getByRole("button", { name: "Record the payout" }).click();
    await page.locator("#meeting-form .form-msg").filter({ hasText: "Recorded: Welfare Payout - Hospital, KES 1,500.00." }).waitFor();
    // The ledger's own total stops at zero; the page shows the shortfall.
    assert.equal((await apiState(ledger.url)).kpis.totalWelfareKES, 0);
    assert.equal(await page.locator("#f-kitty").innerText(), "Overdrawn by KES 400.00");
    await go(page, "dashboard");
    const card = page.locator("#kpis .kpi", { hasText: "Welfare & Emergency Kitty" });
    assert.match(await card.innerText(), /Overdrawn by KES 400\.00/);
    assert.match(await card.getAttribute("class"), /\bbad\b/);
    assert.match(await page.locator("#chart-funds").innerText(), /Overdrawn by KES 400\.00/);
    // The books carry the shortfall too: the state beside its floored total, the distributable
    // dividend less what the kitty has already paid, and the printed sign-off.
    assert.equal((await apiState(ledger.url)).kpis.welfareBalanceKES, -400);
    assert.match(await page.locator("#kpis .kpi", { hasText: "Distributable dividend" }).innerText(), /and the welfare overdraft/);
    await go(page, "reports");
    await page.locator("#rep-kind").selectOption("summary");
    await page.locator("#report-form button[type=submit]").click();
    const paper = page.locator("#report-doc");
    await paper.getByText("WELFARE KITTY OVERDRAWN").waitFor();
    await paper.getByText(/\(OVERDRAWN\)$/).waitFor();
    await paper.getByText("KES -400.00").first().waitFor();

    // Any further payout from an overdrawn kitty is questioned too.
    await go(page, "meetings");
    await payout("10");
    assert.match(await dialog.innerText(), /is already overdrawn by KES 400\.00\. Paying KES 10\.00 leaves it overdrawn by KES 410\.00/);
    await dialog.getByRole("button", { name: "Cancel" }).click();
  });
});
