// Support in the browser: a request reaches a stand-in maker service and shows as sent; a
// request missing a way to reply is refused beside the form with the input kept; the page's own
// faults are reported at most once a minute; with the service gone a request is kept and shows
// as waiting to be sent.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, startFake, go, screenshot, PHONE } from "./support.mjs";

describe("asking the makers for help in the browser", () => {
  let session, page, maker;
  const form = () => page.locator("#support-form");
  const msg = () => page.locator("#support-form .form-msg");
  const rows = () => page.locator("#support-tickets tbody tr");
  const sent = route => maker.requests.filter(r => r.url === "/api/suite/" + route);

  async function ask(fields) {
    for (const [label, value] of Object.entries(fields)) await form().getByLabel(label, { exact: true }).fill(value);
    await form().getByRole("button", { name: "Send" }).click();
  }

  before(async () => {
    maker = await startFake(r => r.url === "/api/suite/support-ticket" ? { json: { ok: true, ticket_ref: "TCK-1001" } } : { json: { ok: true } });
    session = await openLedger({ env: { ORVANE_API_BASE: maker.base } });
    page = session.page;
    await go(page, "support");
  });
  after(async () => { await session?.close(); await maker?.close(); });

  it("sends a request to the makers and lists it as sent", async () => {
    await ask({ "Your name": "Wanjiru Kamau", "WhatsApp phone": "0722 111 222", "Subject": "Printing receipts", "How can we help?": "The 80 mm receipt prints blank." });
    await msg().filter({ hasText: "Sent. Your reference is TCK-1001" }).waitFor();
    assert.equal(await form().getByLabel("Your name").inputValue(), "", "the form is cleared for the next request");
    assert.match(await rows().first().innerText(), /Printing receipts\s+TCK-1001\s+Sent/);
    const payload = JSON.parse(sent("support-ticket")[0].body);
    assert.deepEqual([payload.name, payload.email, payload.phone, payload.subject], ["Wanjiru Kamau", "", "0722 111 222", "Printing receipts"]);
    await screenshot(page, "support-desktop");
  });

  it("refuses a request with no e-mail or phone, beside the form, keeping what was typed", async () => {
    await ask({ "Your name": "Wanjiru Kamau", "How can we help?": "Please call me back." });
    await msg().filter({ hasText: "Please include your email or WhatsApp phone so we can reply." }).waitFor();
    assert.equal(await form().getByLabel("How can we help?").inputValue(), "Please call me back.");
    assert.equal(sent("support-ticket").length, 1, "nothing more reached the makers");
    assert.equal(await rows().count(), 1);
  });

  it("reports two page faults within a minute once", async () => {
    await page.evaluate(() => { setTimeout(() => { throw new Error("x"); }); setTimeout(() => { throw new Error("y"); }, 50); });
    const until = Date.now() + 5000;
    while (!sent("error-report").length && Date.now() < until) await new Promise(r => setTimeout(r, 50));
    await page.waitForTimeout(700);
    const reports = sent("error-report");
    assert.equal(reports.length, 1);
    const report = JSON.parse(reports[0].body);
    assert.equal(report.error_message, "Uncaught Error: x");
    assert.equal(report.section, "support");
    assert.match(report.url, /#support$/);
  });

  it("keeps a request made while the makers cannot be reached, shown as waiting to be sent", async () => {
    await maker.close();
    await form().getByLabel("E-mail").fill("wanjiru@example.co.ke");
    await form().getByRole("button", { name: "Send" }).click();
    await msg().filter({ hasText: /Not sent yet: this computer could not reach us\. Your request is kept as TCK-LOCAL-\d{6}/ }).waitFor();
    assert.match(await rows().first().innerText(), /In-App Support Request\s+TCK-LOCAL-\d{6}\s+Waiting to be sent/);
    assert.match(await rows().nth(1).innerText(), /TCK-1001\s+Sent/);
  });

  it("fits a phone without sideways scroll", async () => {
    const phone = await session.browser.newContext({ viewport: PHONE });
    const p = await phone.newPage();
    try {
      await p.goto(session.ledger.url + "#support");
      await p.locator("#support-tickets tbody tr").nth(1).waitFor();
      assert.equal(await p.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth), 0);
      await screenshot(p, "support-phone");
    } finally {
      await phone.close();
    }
  });
});
