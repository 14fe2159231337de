// The outside services the program can send messages through, per channel, with the credential
// fields each one needs. The settings form on the Messages screen is drawn from this list, so a
// service's fields appear only when it is the chosen one. `secret` fields are never shown back:
// the program answers only a mask such as "...1234".
export const CHANNELS = [
  {
    key: "sms", title: "Text messages (SMS)", setting: "smsProvider", config: "smsProviderConfig", fallback: "mspace",
    providers: [
      // MSpace keeps its account in the settings' own members, not in the provider configuration.
      { key: "mspace", name: "MSpace Bulk SMS", fields: [] },
      { key: "africastalking", name: "Africa's Talking", fields: [
        { key: "username", label: "Username", hint: "Write \u201csandbox\u201d to try it without sending." },
        { key: "apiKey", label: "Secret key", secret: true },
        { key: "senderId", label: "Sender name (optional)" }] },
      { key: "twilio", name: "Twilio", fields: [
        { key: "accountSid", label: "Account ID" },
        { key: "authToken", label: "Secret key", secret: true },
        { key: "fromNumber", label: "From number", hint: "The Twilio number texts come from, e.g. +15551234567." }] },
      { key: "vonage", name: "Vonage", fields: [
        { key: "apiKey", label: "Key" },
        { key: "apiSecret", label: "Secret", secret: true },
        { key: "senderId", label: "Sender name (optional)" }] },
      { key: "clicksend", name: "ClickSend", fields: [
        { key: "username", label: "Username" },
        { key: "apiKey", label: "Secret key", secret: true }] },
    ],
  },
  {
    key: "email", title: "E-mail", setting: "emailProvider", config: "emailProviderConfig", fallback: "resend",
    providers: ["Resend", "SendGrid", "Brevo", "Mailgun", "Postmark"].map(name => ({
      key: name.toLowerCase(), name, fields: [
        { key: "apiKey", label: "Secret key", secret: true },
        { key: "fromEmail", label: "From e-mail address", type: "email" },
        { key: "fromName", label: "From name (optional)", hint: "Shown as the sender; the program's name when empty." },
        ...(name === "Mailgun" ? [{ key: "domain", label: "Mailgun domain", hint: "e.g. mg.ourgroup.co.ke" }] : [])],
    })),
  },
  {
    key: "whatsapp", title: "WhatsApp", setting: "waProvider", config: "waProviderConfig", fallback: "direct_wa",
    providers: [
      { key: "direct_wa", name: "Open WhatsApp on this computer", fields: [] },
      { key: "meta_cloud", name: "WhatsApp Business (Meta)", fields: [
        { key: "phoneNumberId", label: "Phone number ID" },
        { key: "accessToken", label: "Access key", secret: true }] },
      { key: "twilio_wa", name: "Twilio WhatsApp", fields: [
        { key: "accountSid", label: "Account ID" },
        { key: "authToken", label: "Secret key", secret: true },
        { key: "fromNumber", label: "From number" }] },
      { key: "ultramsg", name: "UltraMsg", fields: [
        { key: "instanceUrl", label: "Service link", type: "url" },
        { key: "accessToken", label: "Access key", secret: true }] },
    ],
  },
];

// Each channel's provider as the settings name it; an unknown one falls back to the default.
export function chosenProvider(channel, integrations) {
  const saved = integrations?.[channel.setting];
  return channel.providers.some(p => p.key === saved) ? saved : channel.fallback;
}
