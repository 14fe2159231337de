// The office shell: who is using the page. It signs staff in and out, locks the page, shows the
// signed-in user in the top bar, and answers for every screen what the user's role allows:
// sees(screen) for the navigation, can(flag) for actions. Controls marked data-needs="<flag>"
// are hidden for a user without that action flag.
//
// While Staff Access is off the owner's account is the current user, so everything is allowed.
const FLAGS = ["canCreate", "canEdit", "canDelete", "canExport", "canPrint", "canViewFinancials", "canManageSettings", "canManageUsers"];

let user = null;
const sessionWatchers = [];

// True when the current user may take actions of this kind (an action flag of the role).
export function can(flag) { return !user || user.actions?.[flag] !== false; }

// True when the current user's role allows the screen.
export function sees(screen) { return !screen.needs || can(screen.needs); }

// The signed-in staff member, or null while Staff Access is off.
export function staffUser() { return user; }

// fn() runs after every sign-in, sign-out and lock.
export function onSessionChange(fn) { sessionWatchers.push(fn); }

function markFlags() {
  for (const flag of FLAGS) document.documentElement.classList.toggle("lacks-" + flag, !can(flag));
}

// Takes on a session the server handed out outside the sign-in screen (turning Staff Access on
// signs the owner in): the token is used from now on and the page follows the new user.
export async function useSession(token) { }

// Resolves once the page may load the ledger.
export async function startShell() { markFlags(); }
