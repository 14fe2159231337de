// One meeting's work, as a treasurer does it in the browser: register members, take
// contributions, lend against shares with a guarantor, clear the loan, import the paybill
// statement, record fines and payouts, print and export the reports, switch the group's words.
// Steps run in order on one ledger; each asserts what the person sees on the screen.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {
  startLedger, launchBrowser, openPage, go, pickMember, screenshot, DESKTOP, PHONE,
} from "./support.mjs";

const YEAR = String(new Date().getFullYear());

describe("a treasurer runs the group's books in the browser", () => {
  let ledger, browser, page;
  const text = sel => page.locator(sel).innerText();
  const msg = form => page.locator(`${form} .form-msg`).first();

  before(async () => {
    ledger = await startLedger();
    browser = await launchBrowser();
    page = await openPage(browser, ledger.url, DESKTOP);
  });
  after(async () => {
    await browser?.close();
    await ledger?.stop();
    ledger?.cleanup();
  });

  it("registers two members, with opening balances, and edits one without touching the balances", async () => {
    await go(page, "members");
    const form = page.locator("#member-form");
    for (const [no, name, phone, shares, welfare] of [
      ["chm 001", "Achieng Otieno", "0712 345 678", "20000", "500"],
      ["CHM002", "Baraka Mwangi", "", "35000", ""],
    ]) {
      await form.getByLabel("Member number").fill(no);
      await form.getByLabel("Full name").fill(name);
      await form.getByLabel("Phone number").fill(phone);
      await form.getByLabel(/^Opening Monthly Table Shares/).fill(shares);
      await form.getByLabel(/^Opening Welfare/).fill(welfare);
      await form.getByRole("button", { name: "Save" }).click();
      await assert.doesNotReject(msg("#member-form").filter({ hasText: `Registered ${name}.` }).waitFor());
    }
    const rows = page.locator("#member-table tbody tr");
    assert.equal(await rows.count(), 2);
    // Listed by member number, written the ledger's way, with the phone as the treasurer writes it.
    assert.match(await rows.nth(0).innerText(), /CHM001\s+Achieng Otieno\s+0712 345 678\s+20,000\.00\s+500\.00/);
    assert.match(await rows.nth(1).innerText(), /CHM002\s+Baraka Mwangi[\s\S]*35,000\.00/);

    // A new registration under a number already in use is stopped before it can overwrite anyone.
    await form.getByLabel("Member number").fill("chm002");
    await form.getByLabel("Full name").fill("Someone Else");
    await form.getByRole("button", { name: "Save" }).click();
    await msg("#member-form").filter({ hasText: "CHM002 already belongs to Baraka Mwangi" }).waitFor();
    assert.equal(await form.getByLabel("Full name").inputValue(), "Someone Else");

    await page.getByRole("button", { name: "Edit Baraka Mwangi (CHM002)" }).click();
    assert.equal(await form.getByLabel("Member number").inputValue(), "CHM002");
    assert.equal(await form.getByLabel(/^Opening Monthly Table Shares/).isVisible(), false);
    await form.getByLabel("Phone number").fill("0722 000 111");
    await form.getByRole("button", { name: "Save changes" }).click();
    await msg("#member-form").filter({ hasText: "Saved the details of Baraka Mwangi." }).waitFor();
    assert.match(await rows.nth(1).innerText(), /CHM002\s+Baraka Mwangi\s+0722 000 111\s+35,000\.00/);

    await page.locator("#member-search").fill("achieng");
    await rows.nth(1).waitFor({ state: "detached" });
    assert.match(await rows.nth(0).innerText(), /Achieng Otieno/);
    await page.locator("#member-search").fill("");
    await rows.nth(1).waitFor();
  });

  it("posts a contribution, shows both receipts, and refuses the same M-Pesa code twice", async () => {
    await go(page, "receipts");
    const form = page.locator("#receipt-form");
    await pickMember(form, "Chama Member", "achieng", "Achieng Otieno");
    await form.getByLabel("Payment mode").selectOption("M-Pesa Paybill");
    await form.getByLabel("Confirmation code").fill("qk1aaa0001");
    await form.getByLabel(/^Monthly Table Shares/).fill("1000");
    await form.getByLabel(/^Welfare & Emergency Kitty/).fill("250");
    assert.equal(await text("#r-total"), "Total received: KES 1,250.00");
    await form.getByRole("button", { name: "Post receipt" }).click();
    await msg("#receipt-form").filter({ hasText: `Receipt CHM-${YEAR}-0001 posted.` }).waitFor();
    const doc = page.locator("#receipt-doc");
    await doc.locator(".jr-paper").waitFor();
    assert.match(await doc.locator(".jr-paper").innerText(), /Achieng Otieno/);
    assert.match(await doc.locator("pre.thermal").innerText(), /TOTAL RECEIVED \(KES\)\s+1,250\.00/);
    assert.equal(await form.getByLabel("Confirmation code").inputValue(), "", "the form is cleared after posting");

    // The same code again: the ledger's own refusal appears beside the form, input kept.
    await pickMember(form, "Chama Member", "CHM001", "Achieng Otieno");
    await form.getByLabel("Confirmation code").fill("QK1AAA0001");
    await form.getByLabel(/^Monthly Table Shares/).fill("1000");
    await form.getByRole("button", { name: "Post receipt" }).click();
    await msg("#receipt-form").filter({ hasText: `DUPLICATE BLOCKED: Reference "QK1AAA0001" was already recorded on Receipt CHM-${YEAR}-0001!` }).waitFor();
    assert.equal(await form.getByLabel(/^Monthly Table Shares/).inputValue(), "1000");
    assert.equal(await form.getByLabel("Confirmation code").inputValue(), "QK1AAA0001");
    await form.getByLabel("Confirmation code").fill("");
    await form.getByLabel(/^Monthly Table Shares/).fill("");

    assert.match(await page.locator("#receipt-table tbody tr").first().innerText(), new RegExp(`CHM-${YEAR}-0001[\\s\\S]*1,250\\.00`));
  });

  it("prints the official receipt on A4 and the thermal receipt on an 80 mm roll, document only", async t => {
    await page.evaluate(() => { window.print = () => { window.__printed = (window.__printed || 0) + 1; }; });
    const mediaBox = async () => {
      const pdf = (await page.pdf({ preferCSSPageSize: true })).toString("latin1");
      const m = /\/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]/.exec(pdf);
      return [Number(m[1]) * 25.4 / 72, Number(m[2]) * 25.4 / 72]; // millimetres
    };
    t.after(() => page.emulateMedia({ media: "screen" }));
    await page.locator("#receipt-doc").getByRole("button", { name: "Print official receipt" }).click();
    assert.equal(await page.evaluate(() => window.__printed), 1);
    await page.emulateMedia({ media: "print" });
    assert.equal(await page.locator("#main").isVisible(), false, "only the document is printed");
    assert.equal(await page.locator("#print-area .jr-paper").isVisible(), true);
    await page.emulateMedia({ media: "screen" });
    // Making the PDF is a print of its own: the page goes back to printing its screens after it.
    const [w, h] = await mediaBox();
    assert.ok(Math.abs(w - 210) < 1 && Math.abs(h - 297) < 1, `A4 page, got ${w} x ${h} mm`);

    await page.locator("#receipt-doc").getByRole("button", { name: "Print 80 mm receipt" }).click();
    await page.emulateMedia({ media: "print" });
    const pre = page.locator("#print-area pre.thermal80");
    assert.match(await pre.innerText(), /PASSBOOK RCPT\s+: CHM-/);
    assert.match(await pre.evaluate(el => getComputedStyle(el).fontFamily), /mono/i);
    // 42 columns must fit the 74 mm printable width of the roll.
    const widthMm = await pre.evaluate(el => el.getBoundingClientRect().width * 25.4 / 96);
    assert.ok(widthMm <= 74, `thermal text is ${widthMm.toFixed(1)} mm wide`);
    await page.emulateMedia({ media: "screen" });
    const [tw] = await mediaBox();
    assert.ok(Math.abs(tw - 80) < 1, `80 mm roll, got ${tw} mm`);
  });

  it("issues a guaranteed loan after live guidance, refusing it first without a guarantor", async () => {
    await go(page, "loans");
    const form = page.locator("#loan-form");
    await pickMember(form, "Borrower", "Achieng", "Achieng Otieno");
    await form.getByLabel("Principal (KES)").fill("50000");
    const guidance = page.locator("#loan-guidance");
    // Shares 21,000 at 3x: limit 63,000; flat 5 % for 3 months on 50,000 is 7,500.
    await guidance.filter({ hasText: "KES 63,000.00" }).waitFor();
    assert.match(await guidance.innerText(), /A first guarantor is required\s+KES 29,000\.00/);
    assert.match(await guidance.innerText(), /Total repayable\s+KES 57,500\.00/);

    await form.getByRole("button", { name: "Issue loan" }).click();
    await page.locator("#confirm-dialog").getByRole("button", { name: "Issue loan" }).click();
    await msg("#loan-form").filter({ hasText: "GUARANTOR REQUIRED: Loan of" }).waitFor();
    assert.equal(await form.getByLabel("Principal (KES)").inputValue(), "50000");

    // The borrower is not offered as a guarantor.
    const g1 = form.getByRole("combobox", { name: "First guarantor", exact: true });
    await g1.fill("Achieng");
    assert.equal(await page.locator(`#${await g1.getAttribute("id")}-list li[data-id]`).count(), 0);
    await pickMember(form, "First guarantor", "Baraka", "Baraka Mwangi");
    assert.match(await guidance.innerText(), /Combined backing \(borrower \+ Baraka Mwangi\)\s+KES 56,000\.00/);
    assert.equal(await guidance.locator("li.bad").count(), 0);
    await form.getByLabel("Purpose").fill("School fees");
    await form.getByRole("button", { name: "Issue loan" }).click();
    const confirm = page.locator("#confirm-dialog");
    assert.match(await confirm.innerText(), /Achieng Otieno[\s\S]*KES 50,000\.00[\s\S]*Guarantors: Baraka Mwangi[\s\S]*KES 19,166\.67 a month/);
    await confirm.getByRole("button", { name: "Issue loan" }).click();
    await msg("#loan-form").filter({ hasText: `Loan LN-${YEAR}-0001 issued.` }).waitFor();
    const voucher = page.locator("#loan-doc .jr-paper");
    await voucher.waitFor();
    assert.match(await voucher.innerText(), /Baraka Mwangi/);
    const row = page.locator("#loan-table tbody tr").first();
    assert.match(await row.innerText(), new RegExp(`LN-${YEAR}-0001[\\s\\S]*50,000\\.00[\\s\\S]*57,500\\.00[\\s\\S]*ACTIVE`));
  });

  it("opens a voucher from the loan book and reports an unknown loan number", async () => {
    await page.locator("#loan-doc").evaluate(el => { el.innerHTML = ""; });
    await page.locator("#loan-table").getByRole("button", { name: "Voucher" }).first().click();
    await page.locator("#loan-doc .jr-paper").waitFor();
    await page.getByLabel("Open a voucher by loan number").fill("LN-1999-0042");
    await page.getByRole("button", { name: "Open voucher" }).click();
    await msg("#loan-lookup").filter({ hasText: "Loan voucher not found." }).waitFor();
  });

  it("repays the loan in full in cash and sees it cleared", async () => {
    await go(page, "receipts");
    const form = page.locator("#receipt-form");
    await pickMember(form, "Chama Member", "Achieng", "Achieng Otieno");
    assert.match(await text("#r-loan-info"), new RegExp(`Active loan LN-${YEAR}-0001: balance KES 57,500\\.00`));
    await form.getByLabel("Payment mode").selectOption("Cash");
    await form.getByLabel("Loan repayment (KES)").fill("57500");
    await form.getByRole("button", { name: "Post receipt" }).click();
    await msg("#receipt-form").filter({ hasText: `Receipt CHM-${YEAR}-0002 posted.` }).waitFor();
    await go(page, "loans");
    assert.match(await page.locator("#loan-table tbody tr").first().innerText(), /57,500\.00\s+0\.00[\s\S]*CLEARED/);
    await go(page, "dashboard");
    const cleared = page.locator("#milestones li", { hasText: "Zero-Default Cycle" });
    assert.match(await cleared.getAttribute("class"), /\bon\b/);
    assert.equal(await text("#status-label"), "100% Liquid Kitty");
  });

  it("imports a statement: one payment matched, one parked, then assigns the parked one", async () => {
    await go(page, "mpesa");
    const csv = [
      "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference(MemberNo_or_MemberNo-LOAN),PaidInKES",
      "QK2BBB0001,2026-03-01 09:15:00,0722000111,BARAKA MWANGI,CHM002,\"1,500.00\"",
      "QK2BBB0002,2026-03-01 10:02:00,0799888777,JANE STRANGER,XYZ999,800",
    ].join("\r\n");
    const upload = async () => {
      await page.getByLabel("Statement CSV file").setInputFiles({ name: "march.csv", mimeType: "text/csv", buffer: Buffer.from(csv) });
      await page.getByRole("button", { name: "Import statement" }).click();
      await msg("#mpesa-form").filter({ hasText: "Imported march.csv." }).waitFor();
      return page.locator("#mpesa-result .kpi").evaluateAll(tiles => tiles.map(t => t.querySelector(".k").textContent + ": " + t.querySelector(".v").textContent).join(", "));
    };
    assert.equal(await upload(), "Rows read: 2, Matched and posted: 1, Parked for you: 1, Skipped (already seen): 0, Refused (not a payment): 0");
    const parked = page.locator("#parked-table tbody tr");
    assert.equal(await parked.count(), 1);
    assert.match(await parked.innerText(), /QK2BBB0002[\s\S]*JANE STRANGER[\s\S]*XYZ999\s+800\.00/);
    assert.equal(await page.locator("#nav-unmatched").innerText(), "1");
    assert.equal(await upload(), "Rows read: 2, Matched and posted: 0, Parked for you: 0, Skipped (already seen): 2, Refused (not a payment): 0");

    await page.getByRole("button", { name: "Assign…" }).click();
    const assign = page.locator("#assign-form");
    assert.match(await assign.locator("legend").innerText(), /QK2BBB0002: KES 800\.00 from JANE STRANGER/);
    await assign.getByRole("button", { name: "Assign payment" }).click();
    await msg("#assign-form").filter({ hasText: "Please select a registered member first." }).waitFor();
    await pickMember(assign, "Chama Member", "Baraka", "Baraka Mwangi");
    await assign.getByLabel("Post as").selectOption("welfare");
    await assign.getByRole("button", { name: "Assign payment" }).click();
    await page.locator("#assign-doc .jr-paper").waitFor();
    assert.match(await page.locator("#assign-doc pre.thermal").innerText(), /Welfare & Emergency Kitty\s+800\.00/);
    await page.locator("#parked-table td.empty").waitFor();
    assert.equal(await page.locator("#nav-unmatched").isVisible(), false);
  });

  it("offers the statement template as a saved file and as a download", async () => {
    await page.getByRole("button", { name: "Save template file" }).click();
    await page.locator("#template-msg").filter({ hasText: "Template saved to" }).waitFor();
    const saved = (await text("#template-msg")).replace(/^.*Template saved to /s, "").trim();
    assert.equal(saved, path.join(ledger.appDir, "exports", "chama_mpesa_template.csv"));
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Download header line" }).click()]);
    assert.equal(download.suggestedFilename(), "chama_mpesa_template.csv");
    const body = fs.readFileSync(await download.path(), "utf8");
    assert.equal(body, "ReceiptNo,CompletionTime,SenderPhone,SenderName,AccountReference(MemberNo_or_MemberNo-LOAN),PaidInKES\r\n");
  });

  it("records a meeting fine that shows on the member, and a welfare payout", async () => {
    await go(page, "meetings");
    const form = page.locator("#meeting-form");
    await form.getByRole("button", { name: "Record entry" }).click();
    await msg("#meeting-form").filter({ hasText: "Please enter an amount greater than KES 0." }).waitFor();
    await pickMember(form, "Chama Member", "Achieng", "Achieng Otieno");
    await form.getByLabel("Amount (KES)").fill("200");
    await form.getByRole("button", { name: "Record entry" }).click();
    await msg("#meeting-form").filter({ hasText: "Recorded: Late Arrival Fine, KES 200.00." }).waitFor();
    await pickMember(form, "Chama Member", "Baraka", "Baraka Mwangi");
    await form.getByLabel(/^A payout to the/).check();
    await form.getByLabel("Kind").selectOption("Welfare Payout - Hospital");
    await form.getByLabel("Amount (KES)").fill("300");
    await form.getByRole("button", { name: "Record entry" }).click();
    await msg("#meeting-form").filter({ hasText: "Recorded: Welfare Payout - Hospital" }).waitFor();
    const rows = page.locator("#meeting-table tbody tr");
    assert.match(await rows.nth(0).innerText(), /Baraka Mwangi \(CHM002\)\s+Welfare Payout - Hospital\s+welfare payout\s+300\.00\s+Disbursed/);
    assert.match(await rows.nth(1).innerText(), /Achieng Otieno \(CHM001\)\s+Late Arrival Fine\s+200\.00\s+Paid/);
    await go(page, "members");
    // Achieng: fines 200 (the fine), loan balance 0 after clearing.
    assert.match(await page.locator("#member-table tbody tr", { hasText: "CHM001" }).innerText(), /21,000\.00\s+750\.00\s+200\.00\s+0\.00/);
  });

  it("schedules merry-go-round turns by cycle and marks one paid out", async () => {
    await go(page, "merry");
    const form = page.locator("#merry-form");
    for (const name of ["Baraka", "Achieng"]) {
      await form.getByLabel("Cycle").fill("Harambee Cycle A");
      await pickMember(form, "Chama Member", name);
      await form.getByLabel("Pot amount (KES)").fill("12000");
      await form.getByRole("button", { name: "Schedule turn" }).click();
      await msg("#merry-form").filter({ hasText: "Turn scheduled." }).waitFor();
    }
    const cycle = page.locator("#merry-cycles .card", { hasText: "Harambee Cycle A" });
    assert.match(await cycle.locator("h3").innerText(), /0 of 2 paid out/);
    assert.match(await cycle.locator("tbody tr").nth(0).innerText(), /1\s+\S+\s+Baraka Mwangi \(CHM002\)\s+12,000\.00\s+Scheduled/);
    await cycle.getByRole("button", { name: "Mark turn 1 of Harambee Cycle A paid out" }).click();
    await cycle.locator("h3", { hasText: "1 of 2 paid out" }).waitFor();
    assert.match(await cycle.locator("tbody tr").nth(0).innerText(), /Paid Out/);
  });

  it("previews each report, opens a passbook from the register, and exports the set", async () => {
    await go(page, "reports");
    for (const kind of ["summary", "dividends", "loans"]) {
      await page.getByLabel("Report", { exact: true }).selectOption(kind);
      await page.locator("#report-doc").evaluate(el => { if (el.shadowRoot) el.shadowRoot.innerHTML = ""; });
      await page.getByRole("button", { name: "Preview" }).click();
      await page.locator("#report-doc .jr-paper").waitFor();
    }
    assert.match(await text("#report-doc .jr-paper"), new RegExp(`LN-${YEAR}-0001`));

    await go(page, "members");
    await page.getByRole("link", { name: "Passbook of Baraka Mwangi (CHM002)" }).click();
    await page.locator("#screen-reports").waitFor();
    await page.locator("#report-doc .jr-paper", { hasText: "Baraka Mwangi" }).waitFor();
    assert.equal(await page.getByLabel("Report", { exact: true }).inputValue(), "member");
    await page.evaluate(() => { window.print = () => { window.__reportPrinted = document.querySelector("#print-area").innerText; }; });
    await page.getByRole("button", { name: "Print report" }).click();
    assert.match(await page.evaluate(() => window.__reportPrinted), /Baraka Mwangi/);

    await page.getByRole("button", { name: "Export all reports" }).click();
    const result = page.locator("#export-result");
    await result.waitFor();
    const names = ["1_treasurer_signoff.html", "2_agm_dividend_shareout.html", "3_loan_guarantor_schedule.html", "4_member_passbook_statement.html", "chama_passbook_audit.csv"];
    assert.deepEqual(await result.locator("li").allInnerTexts(), names);
    assert.match(await result.innerText(), new RegExp(`exported to ${path.join(ledger.appDir, "exports").replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}`));
    for (const f of names) assert.ok(fs.existsSync(path.join(ledger.appDir, "exports", f)), f);
    assert.match(fs.readFileSync(path.join(ledger.appDir, "exports", names[3]), "utf8"), /Baraka Mwangi/);
  });

  it("refuses settings without a group name, keeps the input, then saves a logo and colour", async () => {
    await go(page, "settings");
    const form = page.locator("#settings-form");
    await form.getByLabel("Group name").fill("   ");
    await form.getByLabel("Motto").fill("Pamoja tunaweza");
    await form.getByRole("button", { name: "Save settings" }).click();
    await msg("#settings-form").filter({ hasText: "Please enter the Chama / SACCO Group Name." }).waitFor();
    assert.equal(await form.getByLabel("Motto").inputValue(), "Pamoja tunaweza");

    await form.getByLabel("Choose a logo image").setInputFiles({ name: "huge.png", mimeType: "image/png", buffer: Buffer.alloc(300 * 1024, 1) });
    await msg("#settings-form").filter({ hasText: "The logo huge.png is 300 KB; choose an image of at most 256 KB." }).waitFor();
    const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><circle cx="32" cy="32" r="30" fill="#0f766e"/>' +
      '<path d="M18 38 L32 18 L46 38 Z" fill="#fbbf24"/><rect x="18" y="40" width="28" height="6" fill="#fff"/></svg>';
    await form.getByLabel("Choose a logo image").setInputFiles({ name: "logo.svg", mimeType: "image/svg+xml", buffer: Buffer.from(svg) });
    await msg("#settings-form").filter({ hasText: "Logo ready" }).waitFor();
    await form.getByLabel("Group name").fill("Umoja Savers");
    await form.locator("#s-brandColor").fill("#0f766e");
    await form.getByRole("button", { name: "Save settings" }).click();
    await msg("#settings-form").filter({ hasText: "Settings saved." }).waitFor();
    assert.equal(await text("#group-name"), "Umoja Savers");
    assert.match(await page.locator("#brand-logo").getAttribute("src"), /^data:image\/svg\+xml;base64,/);
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--brand").trim()), "#0f766e");
  });

  it("applies a preset after confirmation, and the group's words change everywhere", async () => {
    const apply = page.getByRole("button", { name: "Apply the SACCO preset" });
    await apply.click();
    const dialog = page.locator("#confirm-dialog");
    assert.match(await dialog.innerText(), /Members will be called "SACCO Members"/);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await page.locator('nav.side a[data-screen="members"]').innerText(), "Chama Members");

    await apply.click();
    await dialog.getByRole("button", { name: "Apply preset" }).click();
    await page.locator("#preset-msg").filter({ hasText: "Preset applied: SACCO Members." }).waitFor();
    assert.equal(await page.getByLabel("Members are called").inputValue(), "SACCO Members");
    assert.equal(await page.locator('nav.side a[data-screen="members"]').innerText(), "SACCO Members");
    await go(page, "members");
    assert.equal(await text("#h-members"), "SACCO Members");
    assert.match(await text("#member-table thead"), /Non-Withdrawable Shares & Deposits[\s\S]*Benevolent \/ Sink Fund[\s\S]*Entrance & Late Fines/);
    assert.match(await text("#member-form"), /Opening Non-Withdrawable Shares & Deposits \(KES\)/);
    await go(page, "receipts");
    assert.equal(await page.locator("#receipt-form").getByRole("combobox", { name: "SACCO Member", exact: true }).count(), 1);
    await go(page, "dashboard");
    assert.match(await text("#kpis"), /Non-Withdrawable Shares & Deposits/i);
    assert.deepEqual(page.scriptErrors, []);
    // The whole flow (logo upload, downloads, printing) ran under the server's policy.
    assert.deepEqual(page.cspViolations, []);
  });

  it("looks right on the desktop and on a phone: every screen, no sideways scrolling", async () => {
    const phone = await openPage(browser, ledger.url, PHONE);
    for (const [p, size] of [[page, "1360x850"], [phone, "390x844"]]) {
      for (const screen of ["dashboard", "members", "loans", "receipts", "mpesa", "merry", "meetings", "reports", "settings"]) {
        await go(p, screen);
        if (screen === "receipts") {
          await p.getByLabel("Look up a receipt by number").fill(`CHM-${YEAR}-0001`);
          await p.getByRole("button", { name: "Find receipt" }).click();
          await p.locator("#receipt-doc .jr-paper").waitFor();
        }
        if (screen === "reports") {
          await p.getByRole("button", { name: "Preview" }).click();
          await p.locator("#report-doc .jr-paper").waitFor();
        }
        await p.evaluate(() => window.scrollTo(0, 0));
        await screenshot(p, `${screen}-${size}`);
        const [scrollW, clientW] = await p.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
        assert.ok(scrollW <= clientW, `${screen} at ${size} scrolls sideways (${scrollW} > ${clientW})`);
      }
    }
    assert.deepEqual(phone.scriptErrors, []);
    assert.deepEqual(phone.cspViolations, []);
    await phone.context().close();
  });

  it("tells the treasurer when the ledger cannot be reached, and keeps the form", async () => {
    await ledger.stop();
    await go(page, "meetings");
    const form = page.locator("#meeting-form");
    await form.getByLabel("Amount (KES)").fill("150");
    await form.getByRole("button", { name: "Record entry" }).click();
    await msg("#meeting-form").filter({ hasText: "Could not reach the Tandaro ledger." }).waitFor();
    assert.equal(await form.getByLabel("Amount (KES)").inputValue(), "150");
  });
});
