// Messages in the browser: the treasurer sets up the connections (only the chosen service's
// fields, secrets never shown back), writes to a member by SMS through a stand-in MSpace and
// sees it in the log, sees the gateway's refusal beside the message, opens WhatsApp directly,
// sends a posted receipt, and reads the notifications under the bell.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {
  artifactDir, openLedger, startFake, fakeTools, registerMembers, apiPost, go, pickMember, screenshot, PHONE,
} from "./support.mjs";

const MSPACE_KEY = "mspace-secret-9876";
const PAYSTACK_KEY = "sk_test_abcdef123456";
const MAILGUN_KEY = "key-mailgun-5555";

describe("messages and notifications in the browser", () => {
  let session, page, mspace, tools;
  // The stand-in MSpace confirms every text unless told to fail.
  let mspaceStatus = 200;
  const dialog = () => page.locator("#sendmsg-dialog");
  const msg = sel => page.locator(`${sel} .form-msg`).first();
  const info = async () => (await fetch(new URL("api/orvane/info", session.ledger.url))).json();

  before(async () => {
    mspace = await startFake(() => mspaceStatus === 200
      ? { json: { message: [{ status: 111, recipient: "254712345678" }] } }
      : { status: mspaceStatus, json: { error: "refused" } });
    tools = fakeTools({ "notify-send": "" });
    session = await openLedger({
      env: { ORVANE_MSPACE_URL: mspace.base + "/smsapi/v2/sendtext", PATH: tools.path },
      seed: async url => {
        await registerMembers(url, [{ memberNo: "CHM001", fullName: "Achieng Otieno", phoneNo: "254712345678", openingShares: 5000 }]);
        for (const title of ["Backup finished", "Restore done"]) await apiPost(url, "api/orvane/notify", { title, body: `${title} at the office.` });
      },
    });
    page = session.page;
  });
  after(async () => { await session?.close(); await mspace?.close(); fs.rmSync(tools.dir, { recursive: true, force: true }); });

  it("counts the notifications under the bell and marks them read once the panel is opened", async () => {
    assert.match(tools.log("notify-send"), /Backup finished/, "the desktop was asked to show it");
    const bell = page.locator("#notify-bell");
    await page.locator("#notify-count").filter({ hasText: "2" }).waitFor();
    assert.equal(await bell.getAttribute("aria-label"), "Notifications, 2 unread");
    await bell.click();
    const items = page.locator("#notify-list li");
    assert.deepEqual((await items.allInnerTexts()).map(t => t.split("\n")[0]), ["Restore done", "Backup finished"], "newest first");
    assert.equal(await page.locator("#notify-list li.unread").count(), 2);
    await screenshot(page, "notifications-desktop");
    assert.equal(await page.locator("#notify-count").isVisible(), false, "opened means read");
    await page.keyboard.press("Escape");
    assert.equal(await page.locator("#notify-panel").isVisible(), false);

    // A new one after the page has shown the others counts alone, and stays counted across a reload.
    await apiPost(session.ledger.url, "api/orvane/notify", { title: "Update ready", body: "Restart to update." });
    await page.reload();
    await page.locator("#notify-count").filter({ hasText: "1" }).waitFor();
  });

  it("refuses a text while MSpace is not set up, keeping the message, in the member's dialog", async () => {
    await go(page, "members");
    await page.getByRole("button", { name: "Message Achieng Otieno (CHM001)" }).click();
    await dialog().getByRole("heading", { name: "Send a message to Achieng Otieno" }).waitFor();
    assert.equal(await dialog().getByLabel("Phone number").inputValue(), "0712 345 678");
    await dialog().getByLabel("Message").fill("Meeting on Saturday at 2 pm.");
    await dialog().getByRole("button", { name: "Send" }).click();
    await msg("#sendmsg-form").filter({ hasText: "Enter your MSpace Username, Secret Key, and Sender ID first." }).waitFor();
    assert.equal(await dialog().getByLabel("Message").inputValue(), "Meeting on Saturday at 2 pm.");
    assert.equal(mspace.requests.length, 0);
    await dialog().getByRole("button", { name: "Close" }).click();
  });

  it("shows only the chosen service's fields, saves the connections and never shows a secret back", async () => {
    await go(page, "messages");
    const form = page.locator("#msg-settings");
    const sms = form.getByLabel("Service").first();
    assert.equal(await sms.inputValue(), "mspace");
    assert.ok(await form.getByLabel("MSpace username").isVisible());
    assert.equal(await form.getByLabel("Account ID").first().isVisible(), false);
    await sms.selectOption("twilio");
    assert.ok(await form.locator("#msg-sms-twilio-accountSid").isVisible());
    assert.equal(await form.getByLabel("MSpace username").isVisible(), false);
    await sms.selectOption("mspace");

    await form.getByLabel("MSpace username").fill("ourchama");
    await form.getByLabel("Sender name (sender ID)").fill("CHAMA");
    await form.getByLabel("MSpace secret key").fill(MSPACE_KEY);
    await form.getByLabel("Paystack secret key").fill(PAYSTACK_KEY);
    await form.getByLabel("Currency").fill(" kes ");
    const email = form.locator("#msg-email-provider");
    await email.selectOption("mailgun");
    assert.ok(await form.locator("#msg-email-mailgun-domain").isVisible());
    assert.equal(await form.locator("#msg-email-resend-apiKey").isVisible(), false);
    await form.locator("#msg-email-mailgun-apiKey").fill(MAILGUN_KEY);
    await form.locator("#msg-email-mailgun-fromEmail").fill("treasurer@ourchama.co.ke");
    await form.locator("#msg-email-mailgun-domain").fill("mg.ourchama.co.ke");
    await form.getByLabel("Modem port").fill("/dev/ttyUSB0");
    await form.getByRole("button", { name: "Save connections" }).click();
    await msg("#msg-settings").filter({ hasText: "Connections saved." }).waitFor();

    assert.equal(await form.getByLabel("MSpace secret key").inputValue(), "");
    assert.equal(await page.locator("#msg-mspaceApiKey-saved").innerText(), "Saved: ...9876. Leave empty to keep it.");
    assert.equal(await page.locator("#msg-email-mailgun-apiKey-saved").innerText(), "Saved: ...5555. Leave empty to keep it.");
    assert.equal(await form.getByLabel("Currency").inputValue(), "KES");
    assert.equal(await form.getByLabel("Modem port").inputValue(), "/dev/ttyUSB0");
    const markup = await page.content();
    for (const secret of [MSPACE_KEY, PAYSTACK_KEY, MAILGUN_KEY]) assert.ok(!markup.includes(secret), "no secret in the page");
    await screenshot(page, "messages-desktop");

    // Saved again with every secret field empty: the stored secrets stay.
    await form.getByLabel("MSpace username").fill("ourchama2");
    await form.getByRole("button", { name: "Save connections" }).click();
    await msg("#msg-settings").filter({ hasText: "Connections saved." }).waitFor();
    const saved = (await info()).integrations;
    assert.deepEqual([saved.mspaceUsername, saved.mspaceApiKeyMask, saved.paystackSecretMask, saved.emailProviderConfig.apiKey, saved.emailProviderConfig.domain],
      ["ourchama2", "...9876", "...3456", "...5555", "mg.ourchama.co.ke"]);
    assert.ok(!fs.readFileSync(path.join(session.ledger.appDir, "data", "orvane_integrations.json"), "utf8").includes(MSPACE_KEY), "sealed at rest");
  });

  it("texts a member through MSpace, shows it in the log, and shows the gateway's refusal beside the message", async () => {
    await go(page, "members");
    await page.getByRole("button", { name: "Message Achieng Otieno (CHM001)" }).click();
    await dialog().getByLabel("Message").fill("Contributions are due on Friday.");
    await dialog().getByRole("button", { name: "Send" }).click();
    await msg("#sendmsg-form").filter({ hasText: "MSpace Bulk SMS v2 dispatched: 1/1 recipient(s) confirmed" }).waitFor();
    const sent = mspace.requests.at(-1);
    assert.equal(sent.headers.apikey, MSPACE_KEY);
    assert.deepEqual(JSON.parse(sent.body), { username: "ourchama2", senderId: "CHAMA", recipient: "254712345678", message: "Contributions are due on Friday." });

    mspaceStatus = 500;
    await dialog().getByLabel("Message").fill("Second notice.");
    await dialog().getByRole("button", { name: "Send" }).click();
    await msg("#sendmsg-form").filter({ hasText: "Could not send via MSpace (error 500)." }).waitFor();
    assert.equal(await dialog().getByLabel("Message").inputValue(), "Second notice.");
    mspaceStatus = 200;
    await dialog().getByRole("button", { name: "Close" }).click();

    await go(page, "messages");
    const rows = page.locator("#msg-log tbody tr");
    await rows.nth(1).waitFor();
    assert.match(await rows.nth(0).innerText(), /MSpace Bulk SMS v2\s+1\s+Failed \(HTTP 500\)/);
    assert.match(await rows.nth(1).innerText(), /MSpace Bulk SMS v2\s+1\s+Sent \(111\)\s+1\/1 message\(s\) accepted/);
  });

  it("opens WhatsApp directly with the member's number and the text", async () => {
    await go(page, "members");
    await page.getByRole("button", { name: "Message Achieng Otieno (CHM001)" }).click();
    await dialog().getByText("WhatsApp", { exact: true }).click();
    await dialog().getByLabel("Message").fill("Habari & karibu!");
    const link = dialog().getByRole("link", { name: "Open in WhatsApp on this computer" });
    assert.equal(await link.getAttribute("href"), "https://wa.me/254712345678?text=Habari%20%26%20karibu!");
    assert.equal(await link.getAttribute("target"), "_blank");
    assert.equal(await dialog().getByRole("button", { name: "Send" }).isVisible(), false, "nothing for the program to send");
    await page.screenshot({ path: path.join(artifactDir, "messages-dialog-desktop.png") });
    await dialog().getByRole("button", { name: "Close" }).click();
  });

  it("offers a posted receipt by SMS with its number, amount, member and group", async () => {
    await go(page, "receipts");
    const form = page.locator("#receipt-form");
    await pickMember(form, "Chama Member", "achieng", "Achieng Otieno");
    await form.getByLabel("Payment mode").selectOption("Cash");
    await form.getByLabel(/^Monthly Table Shares/).fill("1000");
    await form.getByRole("button", { name: "Post receipt" }).click();
    const posted = (await msg("#receipt-form").filter({ hasText: "posted." }).innerText()).match(/Receipt (\S+) posted/)[1];
    await page.getByRole("button", { name: "Send this receipt by SMS" }).click();
    const text = await dialog().getByLabel("Message").inputValue();
    const group = await page.locator("#group-name").innerText();
    assert.equal(text, `${group}: receipt ${posted}, KES 1,000.00 received from Achieng Otieno. Thank you.`);
    await dialog().getByRole("button", { name: "Send" }).click();
    await msg("#sendmsg-form").filter({ hasText: "dispatched" }).waitFor();
    assert.equal(JSON.parse(mspace.requests.at(-1).body).message, text);
    await dialog().getByRole("button", { name: "Close" }).click();
  });

  it("asks the makers for another service, and refuses the request without the service's name", async () => {
    await go(page, "messages");
    const form = page.locator("#msg-request");
    await form.getByLabel("Country").fill("Kenya");
    await form.getByRole("button", { name: "Send the request" }).click();
    await msg("#msg-request").filter({ hasText: "Enter the provider name you would like us to add." }).waitFor();
    assert.equal(await form.getByLabel("Country").inputValue(), "Kenya");

    await form.getByLabel("Service name").fill("Bulk Kenya");
    await form.getByLabel("Your e-mail or phone").fill("treasurer@ourchama.co.ke");
    await form.getByRole("button", { name: "Send the request" }).click();
    // The makers' service is out of reach in this test: the request is kept for later.
    await msg("#msg-request").filter({ hasText: /Request kept as TCK-LOCAL-\d{6}; it will be sent when this computer is back online\./ }).waitFor();
    const ticket = (await info()).tickets[0];
    assert.deepEqual([ticket.subject, ticket.email, ticket.synced], ["[PROVIDER REQUEST] SMS: Bulk Kenya (Kenya)", "treasurer@ourchama.co.ke", false]);
  });

  it("fits a phone: no sideways scroll on the screen or in the dialog", async () => {
    const phone = await session.browser.newContext({ viewport: PHONE });
    const p = await phone.newPage();
    try {
      await p.goto(session.ledger.url);
      await p.locator("#kpis .kpi").first().waitFor();
      await go(p, "messages");
      await p.locator("#msg-log tbody tr").first().waitFor();
      const sideways = () => p.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      assert.equal(await sideways(), 0);
      await screenshot(p, "messages-phone");
      await p.locator("#msg-compose").click();
      await p.locator("#sendmsg-dialog").getByText("WhatsApp", { exact: true }).click();
      assert.equal(await sideways(), 0);
      await p.screenshot({ path: path.join(artifactDir, "messages-dialog-phone.png") });
      await p.keyboard.press("Escape");
      await p.locator("#notify-bell").click();
      await p.screenshot({ path: path.join(artifactDir, "notifications-phone.png") });
    } finally {
      await phone.close();
    }
  });
});
