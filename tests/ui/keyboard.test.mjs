// The ledger without a mouse: every control labelled, focus always visible, the screens and
// the member picker usable from the keyboard alone.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startLedger, launchBrowser, openPage, go, apiPost, DESKTOP } from "./support.mjs";

const SCREENS = ["dashboard", "members", "loans", "receipts", "mpesa", "merry", "meetings", "money", "reports", "settings",
  "staff", "backups", "messages", "devices", "records", "sync", "about", "support"];

describe("keyboard and labels", () => {
  let ledger, browser, page;
  before(async () => {
    ledger = await startLedger();
    for (const [no, name, shares] of [["K001", "Njeri Wambui", 8000], ["K002", "Omondi Ouma", 12000]]) {
      const answer = await apiPost(ledger.url, "api/member", { memberNo: no, fullName: name, openingShares: shares });
      assert.equal(answer.ok, true);
    }
    browser = await launchBrowser();
    page = await openPage(browser, ledger.url, DESKTOP);
  });
  after(async () => {
    await browser?.close();
    await ledger?.stop();
    ledger?.cleanup();
  });

  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    const style = getComputedStyle(el);
    return { text: (el.innerText || el.getAttribute("aria-label") || "").trim(), tag: el.tagName, id: el.id, outline: style.outlineStyle, outlineWidth: parseFloat(style.outlineWidth) };
  });

  it("gives every form control and button on every screen a label", async () => {
    for (const screen of SCREENS) {
      await go(page, screen);
      await page.waitForLoadState("networkidle");
      const unlabelled = await page.evaluate(name => [...document.querySelectorAll(`#screen-${name} :is(input, select, textarea, button)`)]
        .filter(el => el.type !== "hidden" && el.offsetParent !== null)
        .filter(el => !(el.labels && el.labels.length && el.labels[0].textContent.trim()) && !el.getAttribute("aria-label")
          && !(el.tagName === "BUTTON" && el.textContent.trim()))
        .map(el => el.id || el.name || el.outerHTML.slice(0, 80)), screen);
      assert.deepEqual(unlabelled, [], `unlabelled controls on ${screen}`);
    }
  });

  it("reaches the screens from the keyboard, with the focus always visible", async () => {
    await page.context().close();
    page = await openPage(browser, ledger.url, DESKTOP);
    await page.keyboard.press("Tab");
    let f = await focused();
    assert.equal(f.text, "Skip to content");
    let steps = 0;
    while ((await focused()).text !== "Loans" && steps++ < 10) await page.keyboard.press("Tab");
    f = await focused();
    assert.equal(f.text, "Loans");
    assert.notEqual(f.outline, "none", "focused link shows an outline");
    assert.ok(f.outlineWidth >= 2);
    await page.keyboard.press("Enter");
    await page.locator("#screen-loans").waitFor();
    assert.equal((await focused()).id, "h-loans", "the new screen's heading takes the focus");
  });

  it("picks members with the arrow keys and Enter, and Escape closes the list", async () => {
    await go(page, "loans");
    const borrower = page.getByRole("combobox", { name: "Borrower", exact: true });
    await borrower.focus();
    await page.keyboard.type("u");
    assert.equal(await borrower.getAttribute("aria-expanded"), "true");
    const listId = await borrower.getAttribute("aria-controls");
    assert.deepEqual(await page.locator(`#${listId} li`).allInnerTexts(), ["Omondi Ouma\nK002", "Njeri Wambui\nK001"]);
    await page.keyboard.press("ArrowDown");
    assert.equal(await borrower.getAttribute("aria-activedescendant"), `${listId.replace("-list", "")}-o1`);
    await page.keyboard.press("Enter");
    assert.equal(await borrower.inputValue(), "Njeri Wambui (K001)");
    assert.equal(await borrower.getAttribute("aria-expanded"), "false");
    assert.match(await page.locator("#loan-guidance").innerText(), /Loan limit: Monthly Table Shares KES 8,000\.00 × 3\s+KES 24,000\.00/);

    const g1 = page.getByRole("combobox", { name: "First guarantor", exact: true });
    await g1.focus();
    await page.keyboard.type("u");
    // The borrower is not offered as a guarantor.
    assert.deepEqual(await page.locator(`#${await g1.getAttribute("aria-controls")} li`).allInnerTexts(), ["Omondi Ouma\nK002"]);
    await page.keyboard.press("Escape");
    assert.equal(await g1.getAttribute("aria-expanded"), "false");
    const f = await focused();
    assert.notEqual(f.outline, "none", "focused input shows an outline");
  });
});
