// Backups as the treasurer makes and uses them: a backup refused until a password is set, the
// password kept and never shown again, the folders and schedule saved, and a restore that says
// what it restores, refuses a wrong password without touching the ledger, and reloads the
// ledger when it succeeds — from a saved archive, a chosen file and the Remote Cloud.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openLedger, go, registerMembers, apiState, startFake, fakeTools } from "./support.mjs";
import { desktopAndPhone } from "./office_views.mjs";

const PASSWORD = "Kibanda-2026";
const ARCHIVE = /tandaro_\d{8}_\d{6}\.orvbkp/;

describe("backups", () => {
  let session, page, ledger, vault, tools;
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "tandaro-home-"));
  const usb = fs.mkdtempSync(path.join(os.tmpdir(), "tandaro-usb-"));
  let vaultArchive = "";
  const run = () => page.locator("#bk-run-form");
  const restore = () => page.locator("#bk-restore-form");
  const dialog = () => page.locator("#confirm-dialog");
  const members = async () => (await apiState(ledger.url)).members.map(m => m.memberNo);
  const status = async () => (await fetch(new URL("api/orvane/backup/status", ledger.url))).json();
  const rows = () => page.locator("#bk-list tbody tr");

  before(async () => {
    fs.mkdirSync(path.join(home, "Dropbox"));
    tools = fakeTools({ zenity: `printf '%s\\n' "${usb}"` });
    vault = await startFake(({ url }) => {
      if (url.endsWith("/cloud-backup/status")) return { json: { ok: true, backups: [{ id: "vb-7", filename: "tandaro_20260301_090000.orvbkp", created_at: "2026-03-01 09:00:05", device_name: "OFFICE-PC", size_bytes: 48213 }] } };
      if (url.endsWith("/cloud-backup/download/vb-7")) return { json: { ok: true, backup_base64: vaultArchive } };
      if (url.endsWith("/cloud-backup/delete/vb-7")) return { json: { ok: true } };
    });
    session = await openLedger({
      seed: url => registerMembers(url, [{ memberNo: "B001", fullName: "Achieng Otieno", openingShares: 1000 }]),
      env: { HOME: home, PATH: tools.path, ORVANE_VAULT_BASE: vault.base },
    });
    ({ page, ledger } = session);
    await go(page, "backups");
  });
  after(async () => { await session?.close(); await vault?.close(); });

  it("refuses a backup without a password, then keeps the password sealed and never shows it", async () => {
    assert.match(await page.locator("#bk-pass-state").innerText(), /No backup password yet/);
    await run().getByRole("button", { name: "Back up now" }).click();
    await run().locator(".form-msg", { hasText: "Enter a backup password of at least 4 characters." }).waitFor();
    assert.deepEqual(fs.readdirSync(path.join(ledger.appDir, "backups")), [], "no archive written");
    assert.match(await page.locator("#bk-list").innerText(), /No backups saved yet/);

    await page.getByLabel("Backup password", { exact: true }).fill(PASSWORD);
    await run().getByRole("button", { name: "Back up now" }).click();
    const done = await run().locator(".form-msg.ok", { hasText: "Backup saved safely" }).innerText();
    assert.match(done, new RegExp(`Backup saved safely on this device \\(${ARCHIVE.source}\\)\\.`));
    await rows().first().waitFor();
    assert.equal(await rows().count(), 1);
    assert.match(await rows().first().innerText(), /This computer/);
    assert.match(await page.locator("#bk-last").innerText(), /Last backup \d{4}-\d\d-\d\d/);
    assert.equal(await page.getByLabel("Backup password", { exact: true }).inputValue(), "", "the field is emptied");
    assert.match(await page.locator("#bk-pass-state").innerText(), /A backup password is set/);
    assert.equal((await page.content()).includes(PASSWORD), false, "the password is nowhere on the page");
    const config = (await status()).config;
    assert.equal(config.passphraseConfigured, true);
    assert.equal(JSON.stringify(config).includes(PASSWORD), false);
  });

  it("keeps backups in a suggested or chosen drive folder and on a schedule", async () => {
    const settings = page.locator("#bk-settings-form");
    await settings.getByRole("button", { name: /Keep backups in Dropbox/ }).click();
    assert.equal(await page.locator("#bk-drive").inputValue(), path.join(home, "Dropbox", "Orvane Backups", "tandaro"));
    await settings.getByRole("button", { name: "Choose folder" }).click();
    await settings.locator(".form-msg", { hasText: "Save the settings" }).waitFor();
    assert.equal(await page.locator("#bk-drive").inputValue(), usb);
    assert.match(tools.log("zenity"), /--file-selection --directory/);

    await settings.getByLabel("Back up automatically").check();
    await settings.getByLabel("How often").selectOption("weekly");
    await settings.getByLabel("Backups to keep in each folder").fill("5");
    await settings.getByRole("button", { name: "Save backup settings" }).click();
    const saved = await settings.locator(".form-msg.ok").innerText();
    assert.match(saved, /Backup settings saved\. Next automatic backup: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\./);
    const config = (await status()).config;
    assert.deepEqual([config.enabled, config.interval, config.keepCount, config.networkFolder], [true, "weekly", 5, usb]);
    assert.match(await page.locator("#bk-next").innerText(), /Next automatic backup/);

    // The stored password serves: nothing is typed this time.
    await new Promise(r => setTimeout(r, 1100)); // a new second, so a new archive name
    await run().getByRole("button", { name: "Back up now" }).click();
    await run().locator(".form-msg.ok", { hasText: "Backup saved safely to Device & Your Drive folder" }).waitFor();
    assert.equal(fs.readdirSync(usb).filter(n => ARCHIVE.test(n)).length, 1);
    await page.locator("#bk-list tbody tr", { hasText: "Your Drive" }).waitFor();
    assert.equal(await rows().count(), 3, "two on this computer, one in the drive folder");
  });

  it("refuses a restore with a wrong password, leaving the ledger as it was; restores with the right one and reloads the ledger", async () => {
    await registerMembers(ledger.url, [{ memberNo: "B002", fullName: "Wekesa Barasa", openingShares: 500 }]);
    await page.reload();
    await go(page, "members");
    await page.locator("#screen-members", { hasText: "Wekesa Barasa" }).waitFor();
    await go(page, "backups");
    const oldest = page.locator("#bk-list tbody tr", { hasText: "This computer" }).last();
    const fileName = (await oldest.innerText()).match(ARCHIVE)[0];

    await restore().getByLabel("Password of the backup to restore").fill("not-the-password");
    await oldest.getByRole("button", { name: /^Restore/ }).click();
    assert.match(await dialog().innerText(), new RegExp(`${fileName} · saved \\d{4}-\\d\\d-\\d\\d`));
    await dialog().getByRole("button", { name: "Restore" }).click();
    await restore().locator(".form-msg.bad", { hasText: "Incorrect backup password or damaged backup file." }).waitFor();
    assert.deepEqual(await members(), ["B001", "B002"], "nothing changed");
    assert.equal(await restore().getByLabel("Password of the backup to restore").inputValue(), "not-the-password", "the input is kept");

    await restore().getByLabel("Password of the backup to restore").fill("");  // the stored one
    await oldest.getByRole("button", { name: /^Restore/ }).click();
    await dialog().getByRole("button", { name: "Restore" }).click();
    const message = await restore().locator(".form-msg.ok", { hasText: "restored safely" }).innerText();
    assert.match(message, /Backup \(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\) restored safely! \d+ record file\(s\) restored from the backup taken \d{4}-\d\d-\d\d \d\d:\d\d:\d\d by version 1\.2\.0\. The ledger has been reloaded/);
    assert.deepEqual(await members(), ["B001"]);
    await go(page, "members");
    assert.equal(await page.locator("#screen-members", { hasText: "Wekesa Barasa" }).count(), 0, "the page shows the restored register without a reload");
    await go(page, "backups");
  });

  it("downloads a saved backup, and restores a chosen file only when it is a backup", async () => {
    const newest = rows().first();
    const [download] = await Promise.all([page.waitForEvent("download"), newest.getByRole("button", { name: /^Download/ }).click()]);
    const fileName = download.suggestedFilename();
    assert.match(fileName, ARCHIVE);
    const saved = await download.path();
    assert.deepEqual(fs.readFileSync(saved), fs.readFileSync(path.join(ledger.appDir, "backups", fileName)));

    await registerMembers(ledger.url, [{ memberNo: "B003", fullName: "Njeri Kamau", openingShares: 200 }]);
    for (const [name, buffer, outcome] of [
      ["minutes.orvbkp", Buffer.from("Minutes of the March meeting"), "This file is not a valid Orvane backup copy."],
      [fileName, fs.readFileSync(saved), "restored safely"],
    ]) {
      await restore().locator("#bk-file").setInputFiles({ name, mimeType: "application/octet-stream", buffer });
      await restore().getByRole("button", { name: "Restore this file" }).click();
      await dialog().getByRole("button", { name: "Restore" }).click();
      await restore().locator(".form-msg", { hasText: outcome }).waitFor();
    }
    assert.deepEqual(await members(), ["B001"]);
  });

  it("lists, restores and deletes the Remote Cloud's copies", async () => {
    const newest = (await rows().first().innerText()).match(ARCHIVE)[0];
    vaultArchive = fs.readFileSync(path.join(ledger.appDir, "backups", newest)).toString("base64");
    await registerMembers(ledger.url, [{ memberNo: "B004", fullName: "Chebet Rono", openingShares: 300 }]);
    const card = page.locator("#bk-vault");
    await card.getByRole("button", { name: "Show my cloud backups" }).click();
    const row = card.locator("tbody tr", { hasText: "OFFICE-PC" });
    await row.waitFor();
    assert.match(await row.innerText(), /tandaro_20260301_090000\.orvbkp/);

    await row.getByRole("button", { name: /^Restore/ }).click();
    assert.match(await dialog().innerText(), /uploaded 2026-03-01 09:00:05 · from OFFICE-PC/);
    await dialog().getByRole("button", { name: "Restore" }).click();
    await card.locator(".form-msg.ok", { hasText: "restored safely" }).waitFor();
    assert.deepEqual(await members(), ["B001"]);
    const asked = vault.requests.find(r => r.url.endsWith("/download/vb-7"));
    assert.equal(JSON.parse(asked.body).as_json, true);

    await row.getByRole("button", { name: /^Delete/ }).click();
    await dialog().getByRole("button", { name: "Delete" }).click();
    await card.locator(".form-msg.ok", { hasText: "was deleted from the Remote Cloud" }).waitFor();
    assert.ok(vault.requests.some(r => r.url.endsWith("/cloud-backup/delete/vb-7")));
  });

  it("shows the screen whole on a desktop and a phone", async () => {
    await desktopAndPhone(session, "backups");
    assert.deepEqual(page.scriptErrors, []);
    assert.deepEqual(page.cspViolations, []);
  });
});
