// The printers & devices screen against stand-ins for the spooler's tools (the scan's list, the
// test page and a receipt reaching lp with the chosen queue, the drawer's kick bytes sent raw,
// the spooler's refusal shown), and the customers screen (business details, add, edit, search,
// delete with its confirmation, a refused save keeping what was typed).
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { openLedger, go, registerMembers, apiPost, screenshot, fakeTools, DESKTOP, PHONE } from "./support.mjs";

const here = '"$(dirname "$0")"';
// lpstat answers as CUPS does; lp keeps the last job's file and fails while "lp.fail" exists.
const tools = fakeTools({
  lpstat: `case "$1" in
  -p) printf 'printer Front_Desk is idle.  enabled since Tue 15 Dec 2026 10:00:00\\nprinter Thermal80 is idle.  enabled since Tue 15 Dec 2026 10:00:00\\n';;
  -d) echo 'system default destination: Front_Desk';;
  -v) echo 'device for Thermal80: usb://EPSON/TM-T20?serial=X1';;
esac`,
  lp: `for a in "$@"; do last="$a"; done
cp "$last" ${here}/job.bin
if [ -f ${here}/lp.fail ]; then echo 'lp: The printer or class does not exist.'; exit 1; fi
echo 'request id is Thermal80-1 (1 file(s))'`,
});
const lastJob = () => fs.readFileSync(path.join(tools.dir, "job.bin"));
const lpCalls = () => tools.log("lp").trim().split("\n");

async function fitsPhone(page, name) {
  await page.setViewportSize(PHONE);
  await screenshot(page, name);
  const sideways = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
  assert.equal(sideways, 0, `${name} scrolls sideways`);
  await page.setViewportSize(DESKTOP);
}

describe("printers, the cash drawer and customers", () => {
  let session, page;
  before(async () => {
    session = await openLedger({ env: { PATH: tools.path, ORVANE_SERIAL_PORTS: "/nonexistent/ttyUSB9" }, seed: url => registerMembers(url, [{ memberNo: "D001", fullName: "Wairimu Mwangi", openingShares: 2000 }]) });
    ({ page } = session);
  });
  after(() => session?.close());

  it("scans for printers, saves the receipt printer and prints to the chosen queue", async () => {
    await go(page, "devices");
    assert.match(await page.locator("#devices-printers").innerText(), /No printers found yet/);
    await page.getByRole("button", { name: "Scan for printers and modems" }).click();
    await page.locator("#devices-scan-status").filter({ hasText: "2 printer(s), 0 modem(s)" }).waitFor();
    const rows = await page.locator("#devices-printers tbody tr").allInnerTexts();
    assert.match(rows[0], /Front_Desk\s+System default[\s\S]*USB\/Spooler[\s\S]*Ready/);
    assert.match(rows[1], /Thermal80[\s\S]*usb:\/\/EPSON\/TM-T20\?serial=X1[\s\S]*Ready/);

    const choices = page.locator("#devices-choices");
    await choices.getByLabel("Receipt printer").selectOption("Thermal80");
    await choices.getByRole("button", { name: "Save choices" }).click();
    await choices.locator(".form-msg").filter({ hasText: "Saved: Thermal80, no modem." }).waitFor();
    const info = await (await fetch(new URL("api/orvane/info", session.ledger.url))).json();
    assert.equal(info.integrations.defaultPrinter, "Thermal80");

    await page.getByRole("button", { name: "Print a test page" }).click();
    await page.locator("#devices-msg").filter({ hasText: "Sent print job cleanly to Thermal80." }).waitFor();
    assert.match(lpCalls().at(-1), /^-d Thermal80 \S+print_\d+\.txt$/);
    assert.match(lastJob().toString(), /Hardware printer communication verified!/);

    await page.getByRole("button", { name: "Open the cash drawer" }).click();
    await page.locator("#devices-msg").filter({ hasText: "Sent print job cleanly to Thermal80." }).waitFor();
    assert.match(lpCalls().at(-1), /^-d Thermal80 -o raw /);
    assert.deepEqual([...lastJob()], [0x1b, 0x70, 0x00, 0x19, 0xfa, 0x00]);
    await screenshot(page, "devices-desktop");

    // Coming back shows the last scan and the saved choice without scanning again.
    await go(page, "dashboard");
    await go(page, "devices");
    assert.equal(await page.locator("#devices-printers tbody tr").count(), 2);
    assert.equal(await choices.getByLabel("Receipt printer").inputValue(), "Thermal80");
  });

  it("prints a posted receipt's 80 mm text by its number and from the receipts screen, and shows the spooler's refusal", async () => {
    const posted = await apiPost(session.ledger.url, "api/receipt", { memberId: 1, paymentMode: "Cash", refCode: "", sharesKES: 750, welfareKES: 0, loanRepayKES: 0, finesKES: 0 });
    assert.equal(posted.ok, true);
    const form = page.locator("#devices-receipt");
    await form.getByLabel("Receipt number").fill(posted.receiptNo);
    await form.getByRole("button", { name: "Print 80 mm receipt" }).click();
    await form.locator(".form-msg").filter({ hasText: "Sent print job cleanly to Thermal80." }).waitFor();
    assert.equal(lastJob().toString(), posted.thermal80mm.trim() + "\r\n");

    fs.writeFileSync(path.join(tools.dir, "lp.fail"), "");
    try {
      await form.getByRole("button", { name: "Print 80 mm receipt" }).click();
      await form.locator(".form-msg").filter({ hasText: "Printer spooler could not dispatch job (lp: The printer or class does not exist.). Check that a printer is connected and online." }).waitFor();
      assert.equal(await form.getByLabel("Receipt number").inputValue(), posted.receiptNo);
    } finally { fs.rmSync(path.join(tools.dir, "lp.fail")); }

    await form.getByLabel("Receipt number").fill("CHM-1999-0404");
    await form.getByRole("button", { name: "Print 80 mm receipt" }).click();
    await form.locator(".form-msg.bad").waitFor();
    await fitsPhone(page, "devices-phone");

    // The receipt opened on the receipts screen goes to the saved receipt printer.
    await go(page, "receipts");
    await page.getByLabel("Look up a receipt by number or M-Pesa code").fill(posted.receiptNo);
    await page.getByRole("button", { name: "Find receipt" }).click();
    await page.getByRole("button", { name: "Print 80 mm on the receipt printer" }).click();
    await page.locator("#receipt-doc .form-msg").filter({ hasText: "Sent print job cleanly to Thermal80." }).waitFor();
    assert.match(lpCalls().at(-1), /^-d Thermal80 \S+print_\d+\.txt$/);
    assert.equal(lastJob().toString(), posted.thermal80mm.trim() + "\r\n");
    await screenshot(page, "receipts-print-80mm-desktop");
  });

  it("keeps the business details and the customer list: add, refuse, edit, search, delete with confirmation", async () => {
    await go(page, "records");
    const profile = page.locator("#records-profile");
    await profile.getByLabel("Business name").fill("  Umoja Traders ");
    await profile.getByLabel("KRA PIN").fill("P051234567X");
    await profile.getByRole("button", { name: "Save business details" }).click();
    await profile.locator(".form-msg").filter({ hasText: "Business details & Tax PIN saved." }).waitFor();
    assert.equal(await profile.getByLabel("Business name").inputValue(), "Umoja Traders");

    const form = page.locator("#records-form");
    const add = async (fields) => {
      for (const [label, value] of Object.entries(fields)) await form.getByLabel(label, { exact: true }).fill(value);
      await form.getByRole("button", { name: "Save customer" }).click();
    };
    // A customer without a name is refused by the ledger and what was typed stays.
    await add({ Name: "  ", Phone: "0733 111 222", "KRA PIN": "a0099" });
    await form.locator(".form-msg").filter({ hasText: "Enter customer name." }).waitFor();
    assert.equal(await form.getByLabel("Phone", { exact: true }).inputValue(), "0733 111 222");
    assert.equal((await (await fetch(new URL("api/orvane/customers", session.ledger.url))).json()).customers.length, 0);

    await add({ Name: "Mary Akinyi", Phone: "0733 111 222", "KRA PIN": "a0099" });
    await form.locator(".form-msg").filter({ hasText: "Mary Akinyi: Customer saved for instant recall!" }).waitFor();
    await add({ Name: "Otieno Hardware", Phone: "0711 000 999", "E-mail": "shop@otieno.example" });
    const table = page.locator("#records-table tbody tr");
    await table.filter({ hasText: "Otieno Hardware" }).waitFor();
    assert.match(await table.filter({ hasText: "Mary Akinyi" }).innerText(), /A0099[\s\S]*0733 111 222/);

    // Editing changes the entry in place.
    await page.getByRole("button", { name: "Edit Mary Akinyi" }).click();
    assert.equal(await form.getByLabel("Name", { exact: true }).inputValue(), "Mary Akinyi");
    await form.getByLabel("Address").fill("Stall 12, Gikomba");
    await form.getByRole("button", { name: "Save customer" }).click();
    await form.locator(".form-msg").filter({ hasText: "Mary Akinyi: Customer saved" }).waitFor();
    assert.equal(await table.count(), 2);
    assert.match(await table.filter({ hasText: "Mary Akinyi" }).innerText(), /Stall 12, Gikomba/);
    assert.equal(await form.getByLabel("Name", { exact: true }).inputValue(), "", "the form is ready for the next customer");

    for (const [query, shown] of [["0711000999", "Otieno Hardware"], ["gikomba", "Mary Akinyi"], ["a0099", "Mary Akinyi"]]) {
      await page.getByLabel("Search the customers").fill(query);
      // The one row left is the customer searched for.
      await page.waitForFunction(name => {
        const rows = document.querySelectorAll("#records-table tbody tr");
        return rows.length === 1 && rows[0].textContent.includes(name);
      }, shown);
    }
    await page.getByLabel("Search the customers").fill("");
    await screenshot(page, "records-desktop");

    // Delete asks first; No keeps the customer.
    await page.getByRole("button", { name: "Delete Otieno Hardware" }).click();
    await page.locator("#confirm-dialog").getByRole("button", { name: "Cancel" }).click();
    assert.equal(await table.filter({ hasText: "Otieno Hardware" }).count(), 1);
    await page.getByRole("button", { name: "Delete Otieno Hardware" }).click();
    await page.locator("#confirm-dialog").getByRole("button", { name: "Delete customer" }).click();
    await page.locator("#records-list-msg").filter({ hasText: "Otieno Hardware deleted." }).waitFor();
    const left = (await (await fetch(new URL("api/orvane/customers", session.ledger.url))).json()).customers;
    assert.deepEqual(left.map(c => [c.name, c.address]), [["Mary Akinyi", "Stall 12, Gikomba"]]);
    await fitsPhone(page, "records-phone");
    assert.deepEqual(page.scriptErrors, []);
  });
});
