// Collecting a member's payment from the receipts screen against stand-ins for Paystack and
// PayPal: the M-Pesa prompt watched until it is paid and filled into a receipt that is then
// posted, the refusal when no Paystack key is saved, a declined payment, Cancel stopping the
// checks, and a card payment through the PayPal checkout.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { openLedger, go, pickMember, registerMembers, apiPost, apiState, screenshot, startFake, PHONE } from "./support.mjs";

// Paystack's answers to verify, one per request, taken from the front; "pending" when empty.
const verdicts = [];
const paystackVerify = () => verdicts.shift() || { status: true, data: { status: "pending", amount: 0, gateway_response: "" } };

function paystackHandle({ method, url }) {
  if (method === "POST" && url === "/charge") return { json: { status: true, message: "Charge attempted" } };
  if (method === "GET" && url.startsWith("/transaction/verify/")) return { json: paystackVerify() };
}

function paypalHandle({ method, url }) {
  if (method === "POST" && url === "/v1/oauth2/token") return { json: { access_token: "A21AAtoken" } };
  if (method === "POST" && url === "/v2/checkout/orders") {
    return { json: { id: "5O190127TN364715T", links: [{ rel: "self", href: "http://127.0.0.1:9/self" }, { rel: "approve", href: "http://127.0.0.1:9/checkoutnow?token=5O190127TN364715T" }] } };
  }
  if (method === "GET" && url === "/v2/checkout/orders/5O190127TN364715T") return { json: { status: "APPROVED" } };
  if (method === "POST" && url === "/v2/checkout/orders/5O190127TN364715T/capture") return { json: { status: "COMPLETED" } };
}

const verifies = fake => fake.requests.filter(r => r.url.startsWith("/transaction/verify/"));

describe("collecting a payment from the receipts screen", () => {
  let session, page, paystack, paypal;
  const mpesa = () => page.locator("#collect-mpesa");
  const receiptForm = () => page.locator("#receipt-form");

  before(async () => {
    paystack = await startFake(paystackHandle);
    paypal = await startFake(paypalHandle);
    session = await openLedger({
      env: { ORVANE_PAYSTACK_BASE: paystack.base, ORVANE_PAYPAL_BASE: paypal.base, ORVANE_PAYPAL_SANDBOX_BASE: "http://127.0.0.1:9" },
      seed: url => registerMembers(url, [
        { memberNo: "P001", fullName: "Achieng Otieno", phoneNo: "0712345678", openingShares: 5000 },
        { memberNo: "P002", fullName: "Kamau Njoroge", phoneNo: "0722000111", openingShares: 3000 }]),
    });
    ({ page } = session);
    await go(page, "receipts");
  });
  after(async () => { await session?.close(); await paystack?.close(); await paypal?.close(); });

  async function startMpesa(member, amount) {
    await pickMember(receiptForm(), "Chama Member", member);
    await mpesa().getByLabel("Amount (KES)").fill(amount);
    await mpesa().getByRole("button", { name: "Collect by M-Pesa" }).click();
  }

  it("shows the gateway's refusal beside the form when no Paystack key is saved, keeping the input", async () => {
    await startMpesa("Achieng", "1500");
    await mpesa().locator(".form-msg").filter({ hasText: "Configure your Merchant Paystack Secret Key" }).waitFor();
    assert.equal(await mpesa().getByLabel("M-Pesa phone").inputValue(), "0712 345 678", "the member's phone was filled in");
    assert.equal(await mpesa().getByLabel("Amount (KES)").inputValue(), "1500");
    assert.equal(paystack.requests.length, 0);
    assert.equal(await page.locator("#collect-watch").isHidden(), true);

    const saved = await apiPost(session.ledger.url, "api/orvane/integrations",
      { paystackSecretKey: "sk_test_4f9a0c1d2e3b", paystackCurrency: "KES", paypalClientId: "AcL13nt", paypalClientSecret: "EPs3cr3t", paypalMode: "live" });
    assert.equal(saved.ok, true);
  });

  it("sends the M-Pesa prompt, counts down, and once paid fills and posts the receipt with its reference", async () => {
    verdicts.push(undefined, { status: true, data: { status: "success", amount: 150000, gateway_response: "Approved" } });
    await mpesa().getByRole("button", { name: "Collect by M-Pesa" }).click();
    await page.locator("#collect-status").filter({ hasText: "M-Pesa prompt sent to 0712 345 678" }).waitFor();
    await page.locator("#collect-countdown").filter({ hasText: /checking again in [123] s/ }).waitFor();
    await screenshot(page, "receipts-collect-countdown-desktop");
    const charge = JSON.parse(paystack.requests.find(r => r.url === "/charge").body);
    assert.equal(charge.amount, 150000);
    assert.deepEqual(charge.mobile_money, { phone: "+254712345678", provider: "mpesa" });

    // Pending on the first check, paid on the second.
    await page.locator("#collect-status").filter({ hasText: "Paid by M-Pesa: KES 1,500.00" }).waitFor({ timeout: 12000 });
    assert.equal(verifies(paystack).length, 2);
    const reference = decodeURIComponent(verifies(paystack)[1].url.split("/").pop());
    assert.match(reference, /^MERCH_\d{14}_\d{3}$/);
    await page.getByRole("button", { name: "Fill in the receipt" }).click();

    const form = receiptForm();
    assert.equal(await form.getByLabel("Confirmation code").inputValue(), reference);
    assert.equal(await form.getByLabel(/^Monthly Table Shares/).inputValue(), "1500.00");
    assert.equal(await form.getByLabel("Payment mode").inputValue(), "M-Pesa Paybill");
    assert.match(await page.locator("#r-total").innerText(), /KES 1,500\.00/);
    await form.locator(".form-msg").filter({ hasText: `reference ${reference} filled in` }).waitFor();
    await form.getByRole("button", { name: "Post receipt" }).click();
    await form.locator(".form-msg").filter({ hasText: /Receipt CHM-\d{4}-\d{4} posted\./ }).waitFor();

    const { recentReceipts: receipts } = await apiState(session.ledger.url);
    assert.equal(receipts.length, 1);
    assert.equal(receipts[0].refCode, reference);
    assert.equal(receipts[0].sharesPaidKES, 1500);
    assert.equal(receipts[0].memberNo, "P001");
    await page.locator("#receipt-table tbody tr", { hasText: reference }).waitFor();
  });

  it("says plainly when the member declines, and posts nothing", async () => {
    verdicts.push({ status: true, data: { status: "failed", amount: 80000, gateway_response: "Declined by the customer" } });
    await startMpesa("Kamau", "800");
    await page.locator("#collect-status").filter({ hasText: "0722 000 111" }).waitFor();
    await mpesa().locator(".form-msg").filter({ hasText: "The payment did not go through (Paystack: Declined by the customer). Nothing was posted." }).waitFor({ timeout: 8000 });
    assert.equal(await page.locator("#collect-watch").isHidden(), true);
    assert.equal((await apiState(session.ledger.url)).recentReceipts.length, 1);
    assert.equal(await receiptForm().getByLabel("Confirmation code").inputValue(), "");
  });

  it("stops asking the gateway once the treasurer cancels", async () => {
    await mpesa().getByRole("button", { name: "Collect by M-Pesa" }).click();
    await page.locator("#collect-countdown").filter({ hasText: "checking again" }).waitFor();
    const asked = verifies(paystack).length;
    await page.locator("#collect-watch").getByRole("button", { name: "Cancel" }).click();
    await mpesa().locator(".form-msg").filter({ hasText: "Stopped checking this payment. Nothing was posted." }).waitFor();
    await page.waitForTimeout(4000);
    assert.equal(verifies(paystack).length, asked, "no check reached Paystack after Cancel");
  });

  it("takes a card payment through the PayPal checkout and fills in its order", async () => {
    const card = page.locator("#collect-paypal");
    await card.getByLabel("Card amount (US dollars)").fill("12.5");
    await card.getByRole("button", { name: "Collect by card (PayPal)" }).click();
    const link = page.getByRole("link", { name: "Open the PayPal checkout ($12.50)" });
    await link.waitFor();
    assert.equal(await link.getAttribute("href"), "http://127.0.0.1:9/checkoutnow?token=5O190127TN364715T");
    const order = JSON.parse(paypal.requests.find(r => r.url === "/v2/checkout/orders").body);
    assert.equal(order.purchase_units[0].amount.value, "12.50");

    await page.locator("#collect-status").filter({ hasText: "Paid by card through PayPal, order 5O190127TN364715T." }).waitFor({ timeout: 8000 });
    assert.equal(paypal.requests.filter(r => r.url.endsWith("/capture")).length, 1);
    await page.getByRole("button", { name: "Fill in the receipt" }).click();
    const form = receiptForm();
    assert.equal(await form.getByLabel("Confirmation code").inputValue(), "5O190127TN364715T");
    assert.equal(await form.getByLabel("Payment mode").inputValue(), "Bank Deposit");
    assert.equal(await form.getByLabel(/^Monthly Table Shares/).inputValue(), "");
    await form.locator(".form-msg").filter({ hasText: "Enter the shillings the card payment brought" }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.id), "r-sh");
  });

  it("fits a phone screen", async () => {
    await page.setViewportSize(PHONE);
    await screenshot(page, "receipts-collect-phone");
    const sideways = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.equal(sideways, 0);
    for (const name of ["Collect by M-Pesa", "Collect by card (PayPal)"]) {
      const box = await page.getByRole("button", { name }).boundingBox();
      assert.ok(box.height >= 44 && box.x >= 0 && box.x + box.width <= PHONE.width, `${name}: ${JSON.stringify(box)}`);
    }
    assert.deepEqual(page.scriptErrors, []);
  });
});
