// Files to and from this computer: saving what the page holds through the browser's own
// download, and reading a file the user chose.

// Saves the blob as a file named fileName.
export function saveFile(fileName, blob) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url; a.download = fileName; document.body.append(a); a.click(); a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// Saves bytes the ledger sent (Base64 in a JSON answer).
export function saveBase64(fileName, base64, type = "application/octet-stream") {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  saveFile(fileName, new Blob([bytes], { type }));
}

// A file the user chose, as Base64 (what the ledger takes for uploads).
export function readBase64(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).replace(/^data:[^,]*,/, ""));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

// 1536 -> "1.5 KB": sizes as people read them.
export function sizeText(bytes) {
  const n = Number(bytes) || 0;
  if (n < 1024) return n + " bytes";
  if (n < 1024 * 1024) return (n / 1024).toFixed(1) + " KB";
  return (n / 1024 / 1024).toFixed(1) + " MB";
}
