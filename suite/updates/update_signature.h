// Whether a downloaded update comes from the maker: an Ed25519 signature over the file's bytes,
// verified against the one public key this build trusts. The key is a setting of the build
// (the CMake cache variable TANDARO_UPDATE_PUBLIC_KEY, PEM text, empty by default) that the
// environment variable of the same name overrides at run time. With no key, no update is ever
// installed.
#pragma once

#include <string>
#include <string_view>

namespace tandaro::suite::updates {

// The trusted public key as PEM text: TANDARO_UPDATE_PUBLIC_KEY from the environment when it is
// set (set but empty trusts no key), else the build's key; "" when there is none. Read anew on
// every call.
std::string UpdatePublicKey();

// Whether signatureBase64 (Base64 of an Ed25519 signature) signs exactly these bytes under the
// PEM public key (its line breaks may be blanks). False for an empty or unreadable key, a key
// that is not Ed25519, and a signature that is not Base64 or does not verify.
bool SignatureMatches(const std::string& publicKeyPem, std::string_view bytes,
                      std::string_view signatureBase64);

}  // namespace tandaro::suite::updates
