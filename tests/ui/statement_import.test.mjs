// Statements as M-Pesa gives them, imported from the M-Pesa screen at desktop and phone widths:
// the portal's CSV export with an ambiguous payer matched by hand and a charge recorded as an
// expense in one click; the same export as an Excel workbook, with a payment split by hand and a
// receipt already imported; the password-protected personal statement PDF, and its unlocked copy
// seen as imported already; the older Excel 97 export previewed. Then the receipts, the parked
// payments and the printed import report.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { openLedger, go, registerMembers, apiPost, apiState, pickMember, screenshot, artifactDir, DESKTOP, PHONE } from "./support.mjs";
import { portalCsv, portalXlsx, fixtureFile, writeStatements } from "./statement_files.mjs";

const FILES = writeStatements({
  "portal.csv": portalCsv([
    ["SC1AAA0001", "2026-12-05 14:03:11", "Pay Bill Online", "Completed", "1,250.00", "", "254712***678 - GRACE WAIRIMU", "CHM001"],
    ["SC1AAA0001", "2026-12-05 14:03:11", "Pay Bill Charge", "Completed", "", "-12.00", "", ""],
    ["SC1AAA0002", "2026-12-06 09:00:00", "Pay Bill Online", "Completed", "800.00", "", "254799***000 - MARY ATIENO", ""],
    ["SC1AAA0003", "2026-12-06 10:00:00", "Pay Bill Online", "Completed", "300.00", "", "254700***111 - JANE STRANGER", ""],
    ["SC1AAA0004", "2026-12-07 08:15:00", "Pay Bill Online", "Completed", "450.00", "", "254712***678 - GRACE W", "chm 001"],
  ]),
  "portal.xlsx": portalXlsx([
    ["SC1AAA0001", "2026-12-05 14:03:11", "Pay Bill Online", "Completed", 1250, "", "254712***678 - GRACE WAIRIMU", "CHM001"],
    ["SX1BBB0001", "2026-12-08 11:00:00", "Pay Bill Online", "Completed", 700, "", "254799***000 - MARY ATIENO", "#chm002"],
    ["SX1BBB0002", "2026-12-08 12:00:00", "Pay Bill Online", "Completed", 500, "", "254700***222 - PETER MWANGI", ""],
  ]),
  "statement_locked.pdf": fixtureFile("personal_statement_locked.pdf"),
  "statement.pdf": fixtureFile("personal_statement.pdf"),
  "older.xls": fixtureFile("business_older.xls"),
  "huge.csv": "",
});
// One byte over the limit, as a sparse file: nothing is written to the disk.
fs.truncateSync(FILES["huge.csv"], 50 * 1024 * 1024 + 1);

async function seed(url) {
  await registerMembers(url, [
    { memberNo: "CHM001", fullName: "Grace Wairimu", phoneNo: "0712345678" },
    { memberNo: "CHM002", fullName: "Mary Atieno", phoneNo: "0799111000" },
    { memberNo: "CHM003", fullName: "Mary Atieno Odhiambo", phoneNo: "0799222000" },
  ]);
  // The paybill's own account, open since before the statements, takes the charges.
  const account = await apiPost(url, "api/account", { name: "M-Pesa paybill", kind: "mobile_money", openingKES: 0, openingDate: "2026-01-01" });
  if (!account.ok) throw new Error("seeding: " + account.error);
  const mapped = await apiPost(url, "api/account-map", { paymentMode: "M-Pesa Paybill", accountId: account.id });
  if (!mapped.ok) throw new Error("seeding: " + mapped.error);
}

for (const [name, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
  describe(`statement import on a ${name}`, () => {
    let session, page, url;
    const form = () => page.locator("#statement-form");
    const previewRow = (receipt, text = "") => page.locator("#statement-preview-table tbody tr", { hasText: receipt }).filter({ hasText: text });
    const receiptOf = async code => (await (await fetch(new URL(`api/list/receipts?q=${code}`, url))).json()).rows.find(r => r.refCode === code);

    async function preview(file) {
      await page.locator("#statement-file").setInputFiles(FILES[file]);
      await form().getByRole("button", { name: "Preview statement" }).click();
    }
    async function confirmImport(file) {
      await page.getByRole("button", { name: "Confirm import" }).click();
      const refused = page.locator("#statement-confirm .form-msg.bad");
      await page.locator("#statement-result h3", { hasText: `Imported ${file}` }).or(refused).waitFor();
      assert.equal(await refused.isVisible() ? await refused.innerText() : "", "", "the import is not refused");
      return page.locator("#statement-result .stats").innerText();
    }

    before(async () => {
      session = await openLedger({ seed, viewport });
      ({ page } = session);
      url = session.ledger.url;
      await go(page, "mpesa");
    });
    after(() => session?.close());

    it("previews the portal CSV, takes a match changed by hand and records a charge as an expense", async () => {
      await preview("portal.csv");
      await page.locator("#statement-preview-title", { hasText: "portal.csv" }).waitFor();
      const expected = [
        ["SC1AAA0001", "Pay Bill Online", /Matched[\s\S]*CHM001 Grace Wairimu/],
        ["SC1AAA0001", "Pay Bill Charge", /Not a member payment[\s\S]*Record as expense/],
        ["SC1AAA0002", "", /Ambiguous[\s\S]*Park: choose later/],
        ["SC1AAA0003", "", /Unmatched: parked/],
        ["SC1AAA0004", "", /Matched[\s\S]*Post to CHM001/],
      ];
      for (const [receipt, text, verdict] of expected) assert.match(await previewRow(receipt, text).innerText(), verdict, receipt + " " + text);
      // Both Mary Atienos are offered; the treasurer knows it was the second.
      const decide = previewRow("SC1AAA0002").getByRole("combobox", { name: "What to do with SC1AAA0002" });
      assert.deepEqual(await decide.locator("option").allInnerTexts(), ["Park: choose later", "Post to CHM002 Mary Atieno", "Post to CHM003 Mary Atieno Odhiambo", "Skip this row", "Another member or a split\u2026"]);
      await decide.selectOption({ label: "Post to CHM003 Mary Atieno Odhiambo" });
      await previewRow("SC1AAA0001", "Charge").getByRole("button", { name: "Record as expense" }).click();
      await page.locator("#statement-row-msg", { hasText: "Recorded expense 1: KES 12.00 from M-Pesa paybill (SC1AAA0001)." }).waitFor();
      assert.match(await previewRow("SC1AAA0001", "Charge").innerText(), /Expense 1/);
      await screenshot(page, `statement-preview-${name}`);

      assert.match(await confirmImport("portal.csv"), /ROWS READ\s*5[\s\S]*POSTED\s*3\s*KES 2,500.00[\s\S]*PARKED\s*1\s*KES 300.00[\s\S]*NOT MEMBER PAYMENTS\s*1/i);
      assert.equal((await receiptOf("SC1AAA0002")).memberNo, "CHM003");
      assert.equal((await receiptOf("SC1AAA0004")).memberNo, "CHM001");
      const expense = (await (await fetch(new URL("api/list/money-entries", url))).json()).rows[0];
      assert.deepEqual([expense.category, expense.amountKES, expense.refCode], ["Bank and M-Pesa charges", 12, "SC1AAA0001-CHARGE"]);
    });

    it("imports the workbook: a payment split by hand, a receipt seen before left alone", async () => {
      await preview("portal.xlsx");
      await page.locator("#statement-preview-title", { hasText: "portal.xlsx" }).waitFor();
      assert.match(await previewRow("SC1AAA0001").innerText(), /Already imported/);
      assert.match(await previewRow("SX1BBB0001").innerText(), /Matched[\s\S]*CHM002/);
      await previewRow("SX1BBB0002").getByRole("combobox").selectOption({ label: "Another member or a split\u2026" });
      const edit = page.locator("#statement-edit");
      await pickMember(edit, "Chama Member", "CHM001", "Grace Wairimu");
      await edit.getByLabel("Post as").selectOption("split");
      await edit.getByLabel(/Shares \(KES\)/).fill("300");
      await edit.getByLabel(/Welfare .*\(KES\)/).fill("100");
      await edit.getByRole("button", { name: "Use this match" }).click();
      await edit.locator(".form-msg", { hasText: "The parts add up to KES 400.00 but the payment is KES 500.00. Split the whole payment." }).waitFor();
      await edit.getByLabel(/Welfare .*\(KES\)/).fill("200");
      await edit.getByRole("button", { name: "Use this match" }).click();
      await edit.waitFor({ state: "hidden" });
      assert.match(await previewRow("SX1BBB0002").locator("select").locator("option:checked").innerText(), /Post to CHM001 Grace Wairimu \(split\)/);

      assert.match(await confirmImport("portal.xlsx"), /ROWS READ\s*3[\s\S]*POSTED\s*2\s*KES 1,200.00[\s\S]*PARKED\s*0[\s\S]*ALREADY IMPORTED\s*1/i);
      const split = await receiptOf("SX1BBB0002");
      assert.deepEqual([split.memberNo, split.sharesPaidKES, split.welfarePaidKES], ["CHM001", 300, 200]);
    });

    it("asks for the password of a locked PDF, then imports it; its unlocked copy is seen as imported", async () => {
      await preview("statement_locked.pdf");
      await form().locator(".form-msg", { hasText: "This statement is protected by a password." }).waitFor();
      await form().getByLabel("Statement password").fill("12345678");
      await form().getByRole("button", { name: "Preview statement" }).click();
      await page.locator("#statement-preview-title", { hasText: "statement_locked.pdf" }).waitFor();
      assert.match(await previewRow("SP1ABC0001").innerText(), /Matched[\s\S]*CHM001/);
      assert.match(await previewRow("SP1ABC0004").innerText(), /Not a member payment/);
      assert.match(await confirmImport("statement_locked.pdf"), /ROWS READ\s*5[\s\S]*POSTED\s*1\s*KES 1,250.00[\s\S]*PARKED\s*2/i);

      await preview("statement.pdf");
      await page.locator("#statement-preview-title", { hasText: "statement.pdf" }).waitFor();
      for (const receipt of ["SP1ABC0001", "SP1ABC0003", "SP1ABC0005"]) assert.match(await previewRow(receipt).innerText(), /Already imported/, receipt);
      await page.getByRole("button", { name: "Discard preview" }).click();
      await page.locator("#statement-preview-card").waitFor({ state: "hidden" });
    });

    it("previews the older Excel 97 export, then leaves it unimported", async () => {
      await preview("older.xls");
      await page.locator("#statement-preview-title", { hasText: "older.xls" }).waitFor();
      assert.match(await previewRow("KX12AB34CD").innerText(), /Unmatched: parked/);
      assert.match(await previewRow("KX12AB34CE").innerText(), /Not a member payment/);
      assert.match(await previewRow("KX12AB34CG").innerText(), /Not a member payment/);
      await page.getByRole("button", { name: "Discard preview" }).click();
      await page.locator("#statement-preview-card").waitFor({ state: "hidden" });
    });

    it("shows the receipts posted and the payments parked", async () => {
      const parked = (await apiState(url)).unmatchedMpesa.map(u => u.refCode).sort();
      assert.deepEqual(parked, ["SC1AAA0003", "SP1ABC0003", "SP1ABC0005"]);
      for (const code of parked) await page.locator("#parked-table tbody tr", { hasText: code }).waitFor();
      await screenshot(page, `statement-parked-${name}`);
      await go(page, "receipts");
      for (const code of ["SC1AAA0001", "SC1AAA0002", "SC1AAA0004", "SX1BBB0001", "SX1BBB0002", "SP1ABC0001"])
        await page.locator("#screen-receipts tbody tr", { hasText: code }).first().waitFor();
      await go(page, "mpesa");
    });

    it("prints the report kept with the first import", async () => {
      const past = page.locator("#statement-past tbody tr", { hasText: "portal.csv" });
      assert.match(await past.innerText(), /2026-12-05[\s\S]*2026-12-07[\s\S]*5[\s\S]*3/);
      await page.evaluate(() => { window.print = () => {}; });
      await past.getByRole("button", { name: /Report/ }).click();
      await page.getByRole("button", { name: "Print import report" }).click();
      fs.mkdirSync(artifactDir, { recursive: true });
      const file = path.join(artifactDir, `statement-import-report-${name}.pdf`);
      await page.pdf({ path: file, preferCSSPageSize: true, printBackground: true });
      const printed = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
      assert.match(printed, /M-PESA STATEMENT IMPORT: PORTAL\.CSV/);
      assert.match(printed, /Statement period 2026-12-05 to 2026-12-07/);
      assert.match(printed, /SC1AAA0002[\s\S]*Posted to CHM003 Mary Atieno\s+Odhiambo/);
      assert.match(printed, /SC1AAA0003[\s\S]*Parked/);
      await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
      await screenshot(page, `statement-report-${name}`);
      assert.deepEqual([page.scriptErrors, page.cspViolations], [[], []]);
    });

    it("refuses a file over 50 MB with the statement's own message, sending nothing", async () => {
      const receiptsBefore = (await apiState(url)).recentReceipts.length;
      let previews = 0;
      page.on("request", request => { if (request.url().includes("/api/statement-preview")) previews += 1; });
      await preview("huge.csv");
      await form().locator(".form-msg", { hasText: "The file is larger than 50 MB, too large for a statement. Export a shorter period and choose that file." }).waitFor();
      assert.equal(previews, 0);
      assert.equal((await apiState(url)).recentReceipts.length, receiptsBefore);
    });
  });
}
