// The office screens as a treasurer sees them on the desktop and on a phone: a screenshot of
// each, and the phone's one hard rule checked on the way (nothing scrolls sideways).
import assert from "node:assert/strict";
import { go, screenshot, PHONE } from "./support.mjs";

// Screenshots the screen at the page's own size as "<screen>-desktop", then opens it on a new
// phone-sized page of the same ledger as "<screen>-phone".
export async function desktopAndPhone(session, screen) {
  await go(session.page, screen);
  await screenshot(session.page, `${screen}-desktop`);
  const phone = await session.browser.newContext({ viewport: PHONE });
  try {
    const p = await phone.newPage();
    await p.goto(session.ledger.url);
    await p.locator("#kpis .kpi").first().waitFor();
    await go(p, screen);
    await p.waitForLoadState("networkidle");
    const sideways = await p.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(sideways, 0, `${screen} scrolls sideways on a phone`);
    await screenshot(p, `${screen}-phone`);
  } finally {
    await phone.close();
  }
}
