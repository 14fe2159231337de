// The page runs under the server's Content-Security-Policy (no inline script, no inline event
// handlers), and names typed by the treasurer are shown as text wherever they appear, never
// parsed as markup.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { startLedger, launchBrowser, openPage, go, DESKTOP } from "./support.mjs";

const SCREENS = ["dashboard", "members", "loans", "receipts", "mpesa", "merry", "meetings", "money", "reports", "settings"];
const HOSTILE = [
  // An image whose error handler would run script if the name were parsed as markup.
  ["X001", "<img src=x onerror=alert(1)>", "5000"],
  // Quotes and ampersands must survive inside attribute values (aria-labels) and text.
  ["X002", `Tom "Two" O'Neil & <b>Co</b>`, "3000"],
];

describe("content security", () => {
  let ledger, browser, page;
  const dialogs = [];
  before(async () => {
    ledger = await startLedger();
    browser = await launchBrowser();
    page = await openPage(browser, ledger.url, DESKTOP);
    page.on("dialog", d => { dialogs.push(d.message()); d.dismiss(); });
  });
  after(async () => {
    await browser?.close();
    await ledger?.stop();
    ledger?.cleanup();
  });

  it("serves the page under a policy without inline script, and every screen works with it", async () => {
    const answer = await fetch(ledger.url);
    const policy = answer.headers.get("content-security-policy") || "";
    // Scripts only from the program itself: no 'unsafe-inline', no hashes, no nonces.
    assert.equal(policy.split(";").map(d => d.trim()).find(d => d.startsWith("script-src")), "script-src 'self'");
    const shell = await answer.text();
    assert.doesNotMatch(shell, /<script(?![^>]*\bsrc=)[^>]*>/i, "inline <script> in the shell");
    assert.doesNotMatch(shell, /\son[a-z]+\s*=/i, "inline event handler in the shell");
    for (const screen of SCREENS) await go(page, screen);
    // Markup the modules built must not carry handlers either.
    const handlers = await page.evaluate(() => [...document.querySelectorAll("*")]
      .flatMap(el => [...el.attributes].filter(a => /^on/i.test(a.name)).map(a => `${el.tagName}[${a.name}]`)));
    assert.deepEqual(handlers, []);
    assert.deepEqual(page.cspViolations, []);
    assert.deepEqual(page.scriptErrors, []);
  });

  it("shows hostile member names as text in the register, the picker and the dashboard", async () => {
    await go(page, "members");
    const form = page.locator("#member-form");
    for (const [no, name, shares] of HOSTILE) {
      await form.getByLabel("Member number").fill(no);
      await form.getByLabel("Full name").fill(name);
      await form.getByLabel(/^Opening Monthly Table Shares/).fill(shares);
      await form.getByRole("button", { name: "Save" }).click();
      await form.locator(".form-msg").filter({ hasText: `Registered ${name}.` }).waitFor();
    }
    const names = await page.locator("#member-table tbody td:nth-child(2)").allInnerTexts();
    assert.deepEqual(names.sort(), HOSTILE.map(h => h[1]).sort());
    // The aria-label kept its quotes: the edit button is found by the exact name.
    await page.getByRole("button", { name: `Edit ${HOSTILE[1][1]} (X002)`, exact: true }).click();
    assert.equal(await form.getByLabel("Full name").inputValue(), HOSTILE[1][1]);
    await form.getByRole("button", { name: "Cancel edit" }).click();

    await go(page, "receipts");
    const picker = page.locator("#receipt-form").getByRole("combobox", { name: "Chama Member", exact: true });
    await picker.fill("x00");
    const options = page.locator(`#${await picker.getAttribute("id")}-list li[data-id]`);
    assert.deepEqual((await options.allInnerTexts()).sort(), HOSTILE.map(([no, name]) => `${name}\n${no}`).sort());
    await picker.press("Escape");

    await go(page, "dashboard");
    const chart = await page.locator("#chart-shares svg").innerHTML();
    assert.ok(chart.includes("&lt;img src=x onerror=alert(1)&gt;"), "the name is escaped text in the chart");

    const injected = await page.evaluate(() => ({
      images: document.querySelectorAll('img[src="x"]').length,
      bold: [...document.querySelectorAll("b")].filter(b => b.textContent === "Co").length,
    }));
    assert.deepEqual(injected, { images: 0, bold: 0 });
    assert.deepEqual(dialogs, []);
    assert.deepEqual(page.cspViolations, []);
  });

  it("escapes every value in the html tag; only html results and trusted documents pass through", async () => {
    const results = await page.evaluate(async () => {
      const { html, trusted, setHtml } = await import("/ui/lib/html.js");
      const inner = html`<b>${"<i>"}</b>`;
      let refused = "";
      try { setHtml(document.createElement("div"), "<b>plain string</b>"); } catch (e) { refused = e.name; }
      return {
        text: String(html`<p>${`<a href="x" title='y'>&amp;`}</p>`),
        attribute: String(html`<i title="${`" onmouseover="alert(1)`}"></i>`),
        nested: String(html`<div>${inner}</div>`),
        array: String(html`<ul>${["<li>", inner, 0, null, undefined]}</ul>`),
        trusted: String(html`<div>${trusted("<table><tr><td>A&amp;B</td></tr></table>")}</div>`),
        refused,
      };
    });
    assert.deepEqual(results, {
      text: "<p>&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;</p>",
      attribute: '<i title="&quot; onmouseover=&quot;alert(1)"></i>',
      nested: "<div><b>&lt;i&gt;</b></div>",
      array: "<ul>&lt;li&gt;<b>&lt;i&gt;</b>0</ul>",
      trusted: "<div><table><tr><td>A&amp;B</td></tr></table></div>",
      refused: "TypeError",
    });
  });

  it("would refuse an inline handler that slipped into the page, and report it", async () => {
    // Proves the policy is enforced in this browser and that the check above can see a refusal.
    const refused = page.waitForEvent("console", { predicate: m => /Content Security Policy/i.test(m.text()) });
    await page.evaluate(() => { document.querySelector("#print-area").innerHTML = '<img src="data:," onerror="window.__ran = 1">'; });
    await refused;
    assert.equal(await page.evaluate(() => window.__ran), undefined);
    assert.match(page.cspViolations.join("\n"), /inline event handler/i);
  });
});
