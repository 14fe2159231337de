// Shared plumbing for the browser tests: a private copy of the built program on a free port,
// a headless Chromium, and the few page gestures every flow repeats.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");

export const distDir = process.env.TANDARO_DIST_DIR || path.join(root, "build", "dist");
export const artifactDir = path.join(process.env.TANDARO_ARTIFACT_DIR || path.join(root, "build", "test-artifacts"), "ui");

export const DESKTOP = { width: 1360, height: 850 };
export const PHONE = { width: 390, height: 844 };

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPage(url, child, deadlineMs) {
  const until = Date.now() + deadlineMs;
  while (Date.now() < until) {
    if (child.exitCode !== null) throw new Error(`tandaro exited early with code ${child.exitCode}`);
    try {
      const r = await fetch(url);
      if (r.ok) return;
    } catch { /* not listening yet */ }
    await new Promise(r => setTimeout(r, 50));
  }
  throw new Error("tandaro did not answer at " + url);
}

// The program's environment: outside services point at a closed port unless a test gives a fake's
// address (ORVANE_API_BASE, ORVANE_PAYSTACK_BASE, … in `env`).
function programEnv(port, env) {
  return { ...process.env, ORVANE_API_BASE: "http://127.0.0.1:9", ORVANE_VAULT_BASE: "http://127.0.0.1:9", ...env, TANDARO_PORT: String(port) };
}

// Copies the dist folder to a temporary AppDir. `prepare(appDir)` may put files in place
// (for example a prepared database) before the program starts; `env` adds to its environment.
export async function startLedger({ prepare, env = {} } = {}) {
  if (!fs.existsSync(path.join(distDir, "tandaro"))) throw new Error("No built program in " + distDir);
  const appDir = fs.mkdtempSync(path.join(os.tmpdir(), "tandaro-ui-"));
  fs.cpSync(distDir, appDir, { recursive: true });
  for (const leftover of ["data", "imports", "exports"]) fs.rmSync(path.join(appDir, leftover), { recursive: true, force: true });
  if (prepare) await prepare(appDir);
  const port = await freePort();
  const child = spawn(path.join(appDir, "tandaro"), ["--headless"], {
    cwd: appDir, env: programEnv(port, env), stdio: ["ignore", "pipe", "pipe"],
  });
  child.stdout.resume(); child.stderr.resume();
  // A test file that dies early must not leave the program running.
  const reap = () => { if (child.exitCode === null) child.kill("SIGTERM"); };
  process.once("exit", reap);
  const url = `http://127.0.0.1:${port}/`;
  await waitForPage(url, child, 15000);
  return {
    url, appDir, port, child,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise(r => child.once("exit", r));
        child.kill("SIGTERM");
        await Promise.race([exited, new Promise(r => setTimeout(r, 5000))]);
        if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
      }
    },
    cleanup() { fs.rmSync(appDir, { recursive: true, force: true }); },
  };
}

// Creates the database by starting the program once, then fills it with the sqlite3 tool.
export async function prepareDatabase(appDir, sql) {
  const first = await startLedgerIn(appDir);
  await first.stop();
  execFileSync("sqlite3", [path.join(appDir, "data", "tandaro.sqlite3")], { input: sql });
}
async function startLedgerIn(appDir) {
  const port = await freePort();
  const child = spawn(path.join(appDir, "tandaro"), ["--headless"], {
    cwd: appDir, env: programEnv(port, {}), stdio: "ignore",
  });
  await waitForPage(`http://127.0.0.1:${port}/`, child, 15000);
  return {
    async stop() {
      const exited = new Promise(r => child.once("exit", r));
      child.kill("SIGTERM");
      await exited;
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

// A page that records uncaught script errors and Content-Security-Policy refusals (Chromium
// reports each on the console), so a test can assert there were none.
export async function openPage(browser, url, viewport = DESKTOP) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  context.setDefaultTimeout(8000);
  const page = await context.newPage();
  page.scriptErrors = [];
  page.cspViolations = [];
  page.on("pageerror", e => page.scriptErrors.push(String(e)));
  page.on("console", m => { if (/Content Security Policy/i.test(m.text())) page.cspViolations.push(m.text()); });
  await page.goto(url);
  await page.locator("#kpis .kpi").first().waitFor();
  return page;
}

// A private ledger, seeded over the API by `seed(url)` when given, with a browser and one page
// open on it; close() ends all three.
export async function openLedger({ prepare, seed, env, viewport = DESKTOP } = {}) {
  const ledger = await startLedger({ prepare, env });
  if (seed) await seed(ledger.url);
  const browser = await launchBrowser();
  const page = await openPage(browser, ledger.url, viewport);
  return {
    ledger, browser, page,
    async close() { await browser.close(); await ledger.stop(); ledger.cleanup(); },
  };
}

// Opens a screen from the navigation; on a phone, through the menu in the top bar.
export async function go(page, screen) {
  const link = page.locator(`nav.side a[data-screen="${screen}"]`);
  if (!await link.isVisible()) await page.locator("#menu-toggle").click();
  await link.click();
  await page.locator(`#screen-${screen}`).waitFor({ state: "visible" });
}

// Types into a member picker (found by its label) and chooses the member offered.
export async function pickMember(scope, label, query, optionText = query) {
  const input = scope.getByRole("combobox", { name: label, exact: true });
  await input.fill(query);
  await input.page().locator(`#${await input.getAttribute("id")}-list li[data-id]`, { hasText: optionText }).first().click();
}

export async function screenshot(page, name) {
  fs.mkdirSync(artifactDir, { recursive: true });
  await page.screenshot({ path: path.join(artifactDir, name + ".png"), fullPage: true });
}

export async function apiPost(url, route, body) {
  const r = await fetch(new URL(route, url), { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
  return r.json();
}
// Registers members over the API: rows of { memberNo, fullName, … } as the member endpoint takes them.
export async function registerMembers(url, rows) {
  for (const row of rows) {
    const answer = await apiPost(url, "api/member", row);
    if (!answer.ok) throw new Error(`registering ${row.memberNo}: ${answer.error}`);
  }
}
export async function apiState(url) {
  return (await fetch(new URL("api/state", url))).json();
}

// A stand-in for an outside service on 127.0.0.1: `handle(request, body)` returns
// { status?, json?, body?, type? } for each request; every request is kept in `requests` as
// { method, url, headers, body } (the body as text).
export async function startFake(handle) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", c => chunks.push(c));
    req.on("end", async () => {
      const seen = { method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString("utf8") };
      requests.push(seen);
      const answer = (await handle(seen)) || { status: 404, json: { error: "not here" } };
      const body = answer.json !== undefined ? JSON.stringify(answer.json) : (answer.body ?? "");
      res.writeHead(answer.status || 200, { "Content-Type": answer.type || (answer.json !== undefined ? "application/json" : "text/plain") });
      res.end(body);
    });
  });
  await new Promise(r => server.listen(0, "127.0.0.1", r));
  return { base: `http://127.0.0.1:${server.address().port}`, requests, close: () => new Promise(r => server.close(r)) };
}

// A folder of recording stand-ins for outside tools, to put first on PATH: `tools` maps a tool's
// name to the shell text it runs; each call's arguments are appended, one line per call, to
// <folder>/<name>.log.
export function fakeTools(tools) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tandaro-tools-"));
  for (const [name, script] of Object.entries(tools)) {
    const file = path.join(dir, name);
    fs.writeFileSync(file, `#!/bin/sh\necho "$*" >> "${dir}/${name}.log"\n${script}\n`, { mode: 0o755 });
  }
  return { dir, path: dir + ":" + process.env.PATH, log: name => { try { return fs.readFileSync(path.join(dir, name + ".log"), "utf8"); } catch { return ""; } } };
}
