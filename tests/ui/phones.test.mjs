// Phone numbers as Kenyans write them: checked when a member is registered (M-Pesa payments are
// matched by phone, so a wrong number credits someone else), found when searched for in any
// usual spelling, and shown the way the treasurer writes them.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, registerMembers, apiState } from "./support.mjs";

describe("phone numbers", () => {
  let ledger, page, session;
  before(async () => {
    session = await openLedger({ seed: url => registerMembers(url, [{ memberNo: "P001", fullName: "Mercy Chebet", phoneNo: "254712345679", openingShares: 5000 }]) });
    ({ ledger, page } = session);
  });
  after(() => session?.close());

  it("refuses a number that is not a Kenyan mobile, confirms a foreign one, and warns of a shared one", async () => {
    await go(page, "members");
    const form = page.locator("#member-form");
    const phone = form.getByLabel("Phone number");
    const dialog = page.locator("#confirm-dialog");
    const save = () => form.getByRole("button", { name: "Save", exact: true }).click();
    const phoneOf = async no => (await apiState(ledger.url)).members.find(m => m.memberNo === no)?.phoneNo;
    await form.getByLabel("Member number").fill("P002");
    await form.getByLabel("Full name").fill("Kevin Otieno");
    for (const [typed, message] of [
      ["0712 345 67", "A Kenyan mobile number has 10 figures, 07XX XXX XXX or 01XX XXX XXX (or +254 and 9 figures); this one has 9."],
      ["07I2345678", "A phone number has figures only: \u201c07I2345678\u201d has other characters in it."],
      ["+254 812 345 678", "Not a Kenyan mobile number: after +254 come 9 figures starting with 7 or 1."],
    ]) {
      await phone.fill(typed);
      await save();
      await page.locator("#m-phone-msg").filter({ hasText: message }).waitFor();
      assert.equal(await phone.inputValue(), typed);
    }
    assert.equal(await phoneOf("P002"), undefined, "nothing saved");

    await phone.fill("+44 7700 900123");
    await save();
    assert.match(await dialog.innerText(), /\+447700900123 is not a Kenyan mobile number/);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await phoneOf("P002"), undefined);

    // Mercy already has this number, written another way.
    await phone.fill("+254 712-345-679");
    await save();
    assert.match(await dialog.innerText(), /Mercy Chebet \(P001\) already has 0712 345 679/);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await phoneOf("P002"), undefined);

    for (const [no, typed, stored] of [["P002", "0112 345 678", "254112345678"], ["P003", "+254 722 000 111", "254722000111"]]) {
      await form.getByLabel("Member number").fill(no);
      await form.getByLabel("Full name").fill("Member " + no);
      await phone.fill(typed);
      await save();
      await form.locator(".form-msg").filter({ hasText: `Registered Member ${no}.` }).waitFor();
      assert.equal(await phoneOf(no), stored);
    }
    assert.equal(await page.locator("#m-phone-msg").isVisible(), false);
  });

  it("finds a member by phone as Kenyans write it, in the register search and the member picker", async () => {
    await go(page, "members");
    const rows = page.locator("#member-table tbody tr");
    const picker = page.locator("#receipt-form").getByRole("combobox", { name: "Chama Member", exact: true });
    for (const typed of ["0712 345 679", "0712345679", "+254712345679", "+254 712-345-679", "712345679"]) {
      await go(page, "members");
      await page.locator("#member-search").fill(typed);
      await page.locator("#member-table .pager", { hasText: "1 shown" }).waitFor();
      assert.match(await rows.first().innerText(), /Mercy Chebet/, `register search for ${typed}`);
      await go(page, "receipts");
      await picker.fill(typed);
      const options = page.locator(`#${await picker.getAttribute("id")}-list li[data-id]`);
      assert.deepEqual(await options.allInnerTexts(), ["Mercy Chebet\nP001"], `picker search for ${typed}`);
      await picker.press("Escape");
    }
    await go(page, "members");
    await page.locator("#member-search").fill("");
  });
});
