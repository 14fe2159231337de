// The staff team the access tests sign in as: the owner and one user of every other built-in
// role, as the interface sends them to the staff save.
#pragma once

#include <string>

#include "tests/api/api_client.h"

namespace tandaro::test {

// A staff user as the interface sends it; the owner signs in as "admin", the others by name.
inline OJson Staff(const std::string& id, const std::string& name, const std::string& role,
                   const std::string& pin) {
  OJson user = {{"name", name}, {"username", role == "admin" ? "admin" : name}, {"roleId", role}};
  if (!id.empty()) user["id"] = id;
  if (!pin.empty()) user["pin"] = pin;
  return user;
}

// The owner with PIN 1234 and one user per other built-in role, each with PIN 5555.
inline OJson Team() {
  return OJson::array({Staff("usr-admin", "Admin / Owner", "admin", "1234"),
                       Staff("usr-mgr", "Mary", "manager", "5555"),
                       Staff("usr-cash", "Kamau", "cashier", "5555"),
                       Staff("usr-acct", "Achieng", "accountant", "5555"),
                       Staff("usr-view", "Otieno", "viewer", "5555")});
}

}  // namespace tandaro::test
