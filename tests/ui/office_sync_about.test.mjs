// Phones & sync and Updates & about against a stand-in for the maker's service: the address and
// QR code a phone opens, a cloud sync that reports what it did or the service's refusal with the
// typed password kept (and never shown back once stored), and the update status as it moves
// from up to date to unreachable to a signed update ready to install.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import { openLedger, go, startFake } from "./support.mjs";
import { desktopAndPhone } from "./office_views.mjs";

const SYNC_PASSWORD = "Harambee-42";
const BINARY = Buffer.from("#!/bin/sh\necho new tandaro\n");
const { publicKey, privateKey } = crypto.generateKeyPairSync("ed25519");

// What the stand-in answers, changed by each test.
const maker = {
  manifest: { status: 200, json: { latest_version: "1.2.0", release_notes: "" } },
  push: { json: { ok: true, queued_actions: [] } },
};

describe("phones, sync and updates", () => {
  let session, page, ledger, fake;
  const info = async () => (await fetch(new URL("api/orvane/info", ledger.url))).json();
  const form = () => page.locator("#sy-form");
  const pushes = () => fake.requests.filter(r => r.url.endsWith("/cloud-sync/push"));

  before(async () => {
    fake = await startFake(({ url }) => {
      if (url.startsWith("/api/suite/tandaro/update-manifest")) return maker.manifest;
      if (url === "/downloads/tandaro-1.3.0.bin") return { body: BINARY, type: "application/octet-stream" };
      if (url.endsWith("/cloud-sync/push")) return maker.push;
    });
    session = await openLedger({ env: { ORVANE_API_BASE: fake.base, TANDARO_UPDATE_PUBLIC_KEY: publicKey.export({ type: "spki", format: "pem" }) } });
    ({ page, ledger } = session);
  });
  after(async () => { await session?.close(); await fake?.close(); });

  it("shows the address a phone opens, as text and as a QR code of that address", async () => {
    await go(page, "sync");
    const { lanPhoneURL } = await info();
    await page.locator("#sy-url", { hasText: lanPhoneURL }).waitFor();
    // The drawn squares are exactly the encoder's own modules for the address shown.
    const check = await page.evaluate(async text => {
      const { default: qrcode } = await import("/ui/qrcode.mjs");
      const code = qrcode(0, "M"); code.addData(text); code.make();
      const expected = [];
      for (let r = 0; r < code.getModuleCount(); r++) for (let c = 0; c < code.getModuleCount(); c++) if (code.isDark(r, c)) expected.push(`${c},${r}`);
      const svg = document.querySelector("#sy-qr svg");
      const drawn = [...svg.querySelector("path").getAttribute("d").matchAll(/M(\d+) (\d+)/g)].map(m => `${m[1] - 4},${m[2] - 4}`);
      const box = svg.getBoundingClientRect();
      return { same: JSON.stringify(drawn) === JSON.stringify(expected), modules: expected.length, width: box.width, label: svg.getAttribute("aria-label") };
    }, lanPhoneURL);
    assert.equal(check.same, true, "the QR code encodes the address");
    assert.ok(check.modules > 100 && check.width >= 150, JSON.stringify(check));
    assert.equal(check.label, "QR code for " + lanPhoneURL);
  });

  it("refuses a sync the service turns down, keeping what was typed, then syncs and keeps the password sealed", async () => {
    await form().getByLabel("Sync code").fill("abc");
    await form().getByLabel("Sync password").fill(SYNC_PASSWORD);
    await form().getByRole("button", { name: "Sync now" }).click();
    await form().locator(".form-msg.bad", { hasText: "Enter your Team Sync Code and Team Sync Password (at least 4 characters each) first." }).waitFor();
    assert.equal(pushes().length, 0, "nothing left this computer");

    maker.push = { status: 403, json: { ok: false, error: "This sync password does not open team CHAMA7." } };
    await form().getByLabel("Sync code").fill("chama7");
    await form().getByRole("button", { name: "Sync now" }).click();
    await form().locator(".form-msg.bad", { hasText: "This sync password does not open team CHAMA7." }).waitFor();
    assert.equal(await form().getByLabel("Sync password").inputValue(), SYNC_PASSWORD, "the input is kept");
    assert.equal((await info()).integrations.syncPasskeyConfigured, false, "a refused sync stores nothing");

    maker.push = { json: { ok: true, queued_actions: [] } };
    await form().getByRole("button", { name: "Sync now" }).click();
    const done = await form().locator(".form-msg.ok").innerText();
    assert.match(done, /Cloud Sync completed \(0 mobile action\(s\) merged\)\. Finished at \d\d:\d\d:\d\d\./);
    const sent = JSON.parse(pushes().at(-1).body);
    assert.deepEqual([sent.room_code, sent.passkey, sent.consume_queue], ["CHAMA7", SYNC_PASSWORD, true]);
    assert.equal(await form().getByLabel("Sync code").inputValue(), "CHAMA7");
    assert.equal(await form().getByLabel("Sync password").inputValue(), "");
    assert.match(await page.locator("#sy-pass-state").innerText(), /A sync password is set/);
    assert.match(await page.locator("#sy-last").innerText(), /Last synced \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\./);
    assert.equal((await page.content()).includes(SYNC_PASSWORD), false, "the password is nowhere on the page");
  });

  it("turns automatic sync on only with a code and password to sync under", async () => {
    await form().getByLabel(/Sync automatically/).check();
    await form().getByLabel("Sync code").fill("");
    await form().getByRole("button", { name: "Save sync settings" }).click();
    await form().locator(".form-msg.bad", { hasText: "before turning on automatic sync" }).waitFor();
    assert.equal((await info()).integrations.cloudSyncEnabled, false);

    await form().getByLabel("Sync code").fill("CHAMA7");
    await form().getByRole("button", { name: "Save sync settings" }).click();
    await form().locator(".form-msg.ok", { hasText: "Sync settings saved." }).waitFor();
    const saved = (await info()).integrations;
    assert.deepEqual([saved.cloudSyncEnabled, saved.syncRoomCode, saved.syncPasskeyConfigured], [true, "CHAMA7", true]);
  });

  it("shows the update status: up to date, the service unreachable, then a signed update ready to install", async () => {
    await go(page, "about");
    const { machineId } = await info();
    // The facts arrive with the screen's first answer from the server.
    await page.locator("#ab-facts dd", { hasText: machineId }).waitFor();
    const facts = await page.locator("#ab-facts").innerText();
    for (const shown of ["1.2.0", "linux64", machineId]) assert.ok(facts.includes(shown), `${shown} in ${facts}`);
    const check = () => page.getByRole("button", { name: "Check now" }).click();
    const statusIs = text => page.locator("#ab-status", { hasText: text }).waitFor({ timeout: 20000 });

    await check();
    await statusIs("Up to date");
    assert.ok(fake.requests.some(r => r.url === "/api/suite/tandaro/update-manifest?os=linux64&current=1.2.0"));

    maker.manifest = { status: 503, body: "" };
    await check();
    await statusIs("Could not reach the update service");
    assert.match(await page.locator("#ab-help").innerText(), /The ledger works as usual/);
    assert.equal(await page.getByRole("button", { name: "Restart to update" }).isVisible(), false);

    maker.manifest = { json: {
      latest_version: "1.3.0", release_notes: "Faster reports.\nReceipts show the member's photo.",
      binary_update_url: fake.base + "/downloads/tandaro-1.3.0.bin",
      binary_sha256: crypto.createHash("sha256").update(BINARY).digest("hex"),
      binary_signature: crypto.sign(null, BINARY, privateKey).toString("base64"),
    } };
    await check();
    await statusIs("Version 1.3.0 is ready to install");
    assert.match(await page.locator("#ab-notes-box").innerText(), /What is new in version 1\.3\.0\s+Faster reports\.\nReceipts show the member's photo\./);
    // Asked first; saying no leaves the program running as it was.
    await page.getByRole("button", { name: "Restart to update" }).click();
    assert.match(await page.locator("#confirm-dialog").innerText(), /Restart to update\?/);
    await page.locator("#confirm-dialog").getByRole("button", { name: "Cancel" }).click();
    assert.equal((await info()).update.readyToRestart, true);
    assert.equal(ledger.child.exitCode, null);
  });

  it("shows both screens whole on a desktop and a phone", async () => {
    await desktopAndPhone(session, "sync");
    await desktopAndPhone(session, "about");
    assert.deepEqual(page.scriptErrors, []);
    assert.deepEqual(page.cspViolations, []);
  });
});
