// Restoring a backup, wherever it comes from (a saved archive, a file the user chose, the
// Remote Cloud): one confirmation that says what will be restored, the request, then the
// ledger reloaded so every screen shows the restored records.
import { apiPost } from "./api.js";
import { confirmDialog } from "./dialog.js";
import { formMsg } from "./forms.js";
import { refresh } from "./store.js";

// What the archive held, as the ledger reports it once it is unlocked.
function restoredText(done) {
  const about = [done.backupCreatedAt && `taken ${done.backupCreatedAt}`, done.backupVersion && `by version ${done.backupVersion}`].filter(Boolean).join(" ");
  return `${done.restoredFiles} record file(s) restored from the backup${about ? " " + about : ""}.`;
}

// Asks, restores, reloads. `what` names the archive in the question, `facts` is the line of
// what is known of it before it is unlocked (name, date, size). The outcome, or the ledger's
// refusal, is shown in `form`'s message box. Resolves true once restored.
export async function restoreArchive(form, { path = "/api/orvane/backup/restore", body, what, facts }) {
  const sure = await confirmDialog("Restore this backup?",
    `The ledger will be replaced by ${what}. Anything recorded since that backup was made is lost; the ledger as it is now is kept beside it as a safety copy.`,
    "Restore", facts);
  if (!sure) return false;
  formMsg(form, "Restoring… please wait.", "ok");
  let answer = await apiPost(path, body);
  // A backup from before Staff Access was turned on would turn it off: the ledger asks first.
  if (!answer.ok && answer.staffAccessOff) {
    if (!await confirmDialog("Turn Staff Access off?", answer.error, "Restore", facts)) {
      formMsg(form, "The backup was not restored.");
      return false;
    }
    answer = await apiPost(path, { ...body, confirmStaffAccessOff: true });
  }
  if (!answer.ok) { formMsg(form, answer.error); return false; }
  const reloaded = await refresh();
  formMsg(form, `${answer.data.message} ${restoredText(answer.data)} ` +
    (reloaded ? "The ledger has been reloaded: every screen shows the restored records." : "Reload the page to see the restored records."), "ok");
  return true;
}
