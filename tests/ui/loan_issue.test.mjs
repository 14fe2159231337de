// Issuing a loan from the keyboard: Enter in a guarantor box never issues it, the treasurer reads
// the loan back before it is issued, and every guarantor reaches the papers that list them.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, pickMember, registerMembers, apiState, screenshot, PHONE, DESKTOP } from "./support.mjs";

describe("issuing a loan", () => {
  let ledger, page, session;
  before(async () => {
    session = await openLedger({ seed: url => registerMembers(url, [
      { memberNo: "L001", fullName: "Achieng Otieno", openingShares: 5000 },
      { memberNo: "L002", fullName: "Baraka Mwangi", openingShares: 20000 },
      { memberNo: "L003", fullName: "Chebet Langat", openingShares: 20000 }]) });
    ({ ledger, page } = session);
  });
  after(() => session?.close());

  it("does nothing on Enter in a guarantor box, and issues only after the loan is read back", async () => {
    await go(page, "loans");
    const form = page.locator("#loan-form");
    const dialog = page.locator("#confirm-dialog");
    await pickMember(form, "Borrower", "Achieng");
    await form.getByLabel("Principal (KES)").fill("12000");
    // A name that matches nobody, then a second guarantor being chosen: Enter each time.
    const g1 = form.getByRole("combobox", { name: "First guarantor", exact: true });
    await g1.fill("Nobody Here");
    await g1.press("Enter");
    await pickMember(form, "First guarantor", "Baraka");
    const g2 = form.getByRole("combobox", { name: "Second guarantor (optional)", exact: true });
    await g2.fill("Chebet");
    await g2.press("Enter");  // chooses the one offered
    assert.equal(await g2.inputValue(), "Chebet Langat (L003)");
    await g2.press("Enter");  // the list is closed: nothing happens
    await form.getByLabel("Principal (KES)").press("Enter");  // nor in any other field
    assert.equal(await dialog.isVisible(), false, "no confirmation was asked for by Enter in a field");
    assert.equal((await apiState(ledger.url)).loans.length, 0, "Enter issued no loan");
    assert.equal(await page.locator("#loan-form .form-msg").innerText(), "", "nor was one sent to the ledger");

    await form.getByRole("button", { name: "Issue loan" }).click();
    assert.match(await dialog.innerText(),
      /Issue a loan of KES 12,000\.00 to Achieng Otieno\?[\s\S]*Borrower: Achieng Otieno \(L001\)[\s\S]*Guarantors: Baraka Mwangi \(L002\), Chebet Langat \(L003\)[\s\S]*about KES 4,600\.00 a month/);
    await screenshot(page, "loan-issue-confirm-desktop");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal((await apiState(ledger.url)).loans.length, 0, "Cancel issued nothing");

    await form.getByRole("button", { name: "Issue loan" }).click();
    await dialog.getByRole("button", { name: "Issue loan" }).click();
    await page.locator("#loan-form .form-msg").filter({ hasText: "issued." }).waitFor();
    const [loan] = (await apiState(ledger.url)).loans;
    assert.deepEqual([loan.guarantor1Name, loan.guarantor2Name], ["Baraka Mwangi", "Chebet Langat"]);
  });

  it("names both guarantors in the loan & guarantor schedule on screen and in print", async () => {
    await go(page, "reports");
    await page.getByLabel("Report", { exact: true }).selectOption("loans");
    await page.getByRole("button", { name: "Preview" }).click();
    const doc = page.locator("#report-doc .jr-paper");
    await doc.waitFor();
    assert.match(await doc.innerText(), /Guar: Baraka Mwangi & Chebet Langat/);
    await page.getByRole("button", { name: "Print report" }).evaluate(b => { window.print = () => {}; b.click(); });
    assert.match(await page.locator("#print-area").innerText(), /Guar: Baraka Mwangi & Chebet Langat/);
  });

  it("asks for the same confirmation on a phone", async () => {
    await page.setViewportSize(PHONE);
    await go(page, "loans");
    const form = page.locator("#loan-form");
    await pickMember(form, "Borrower", "Baraka");
    await form.getByLabel("Principal (KES)").fill("1000");
    await form.getByRole("button", { name: "Issue loan" }).click();
    const dialog = page.locator("#confirm-dialog");
    await dialog.waitFor();
    await screenshot(page, "loan-issue-confirm-phone");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await page.setViewportSize(DESKTOP);
  });
});
