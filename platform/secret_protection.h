// Per-user protection of secrets kept in files (the backup passphrase, service keys): a secret
// is sealed with AES-256-GCM under a key that only this user can read, so a copied data folder
// does not give the secret away. The key lives in $XDG_CONFIG_HOME/tandaro/secret.key (default
// ~/.config/tandaro/), mode 0600, made on first use.
#pragma once

#include <string>

namespace tandaro::secrets {

// The sealed form: "protected:v1:" and Base64 of IV ‖ ciphertext ‖ tag. An empty secret stays
// empty. Throws std::runtime_error when the user key cannot be read or made.
std::string Protect(const std::string& plain);

// Whether the text is in the sealed form (else it is a plain secret from an older file).
bool IsProtected(const std::string& text);

// The secret back from its sealed form; a text that is not sealed is given back as it is.
// False (and `plain` empty) when a sealed text does not open with this user's key.
bool Unprotect(const std::string& text, std::string& plain);

}  // namespace tandaro::secrets
