// M-Pesa statements for the browser tests, written to a temporary folder as a treasurer would
// have them: the business portal's CSV export, the same export as an Excel workbook (zipped here,
// its parts stored uncompressed), and the personal statement PDFs kept with the ledger's tests.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "ledger", "fixtures", "statements");

const CSV_HEADER = "Receipt No.,Completion Time,Initiation Time,Details,Transaction Status,Paid In,Withdrawn,Balance,Balance Confirmed,Reason Type,Other Party Info,Linked Transaction ID,A/C No.";

// Rows of the portal CSV: [receipt, completed, details, status, paid in, withdrawn, other party, account].
export function portalCsv(rows) {
  const quote = v => /[",]/.test(v) ? `"${v.replace(/"/g, '""')}"` : v;
  const lines = ["Organization Name:,UMOJA WOMEN GROUP", "Short Code:,600123", "Time Period:,01-12-2026 - 10-12-2026", "", CSV_HEADER];
  for (const [receipt, time, details, status, paidIn, withdrawn, party, account] of rows)
    lines.push([receipt, time, time, details, status, paidIn, withdrawn, "", "true", details, party, "", account].map(quote).join(","));
  return lines.join("\r\n") + "\r\n";
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A zip of the parts ({name: text}), each stored as it is.
function zipOf(parts) {
  const locals = [], centrals = [];
  let offset = 0;
  for (const [name, text] of Object.entries(parts)) {
    const data = Buffer.from(text), file = Buffer.from(name), crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4);
    local.writeUInt32LE(crc, 14); local.writeUInt32LE(data.length, 18); local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(file.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4); central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc, 16); central.writeUInt32LE(data.length, 20); central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(file.length, 28); central.writeUInt32LE(offset, 42);
    locals.push(local, file, data);
    centrals.push(central, file);
    offset += local.length + file.length + data.length;
  }
  const directory = Buffer.concat(centrals), end = Buffer.alloc(22);
  const count = Object.keys(parts).length;
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(count, 8); end.writeUInt16LE(count, 10);
  end.writeUInt32LE(directory.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

const escapeXml = v => String(v).replace(/&/g, "&amp;").replace(/</g, "&lt;");
const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The portal export as a workbook: the same columns as the CSV, text cells inline, amounts as numbers.
export function portalXlsx(rows) {
  const cell = v => typeof v === "number" ? `<c><v>${v}</v></c>` : `<c t="inlineStr"><is><t>${escapeXml(v)}</t></is></c>`;
  const header = CSV_HEADER.split(",");
  const sheetRows = [["Organization Name:", "UMOJA WOMEN GROUP"], header,
    ...rows.map(([receipt, time, details, status, paidIn, withdrawn, party, account]) =>
      [receipt, time, time, details, status, paidIn, withdrawn, "", "true", details, party, "", account])];
  const sheet = `<worksheet xmlns="${MAIN}"><sheetData>${sheetRows.map((r, i) => `<row r="${i + 1}">${r.map(cell).join("")}</row>`).join("")}</sheetData></worksheet>`;
  return zipOf({
    "[Content_Types].xml": `<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>`,
    "xl/workbook.xml": `<workbook xmlns="${MAIN}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Statement" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    "xl/_rels/workbook.xml.rels": `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>`,
    "xl/worksheets/sheet1.xml": sheet,
  });
}

// A statement kept among the ledger tests' fixtures (the PDFs and the Excel 97 workbook).
export const fixtureFile = name => fs.readFileSync(path.join(fixtures, name));

// Writes the files ({name: bytes or text}) to a new temporary folder; answers their paths by name.
export function writeStatements(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tandaro-statements-"));
  return Object.fromEntries(Object.entries(files).map(([name, bytes]) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return [name, file];
  }));
}
