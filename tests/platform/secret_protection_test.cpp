// Secrets sealed with the user's key: they open again for this user, a changed byte or another
// user's key opens nothing, the key file is the user's alone, and plain secrets from older files
// are read as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/secret_protection.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using namespace tandaro::test;

TEST(SecretProtection, SealsForThisUserOnly) {
  TempDir config;
  ScopedEnv home("XDG_CONFIG_HOME", config.path());
  const std::string sealed = tandaro::secrets::Protect("Harambee-2025");
  EXPECT_TRUE(tandaro::secrets::IsProtected(sealed));
  EXPECT_EQ(sealed.find("Harambee"), std::string::npos);
  EXPECT_NE(tandaro::secrets::Protect("Harambee-2025"), sealed);  // a fresh IV each time
  std::string plain;
  ASSERT_TRUE(tandaro::secrets::Unprotect(sealed, plain));
  EXPECT_EQ(plain, "Harambee-2025");

  struct stat info {};
  ASSERT_EQ(::stat(config.File("tandaro/secret.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::string changed = sealed;
  changed[changed.size() - 3] = changed[changed.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(tandaro::secrets::Unprotect(changed, plain));
  EXPECT_EQ(plain, "");

  EXPECT_TRUE(tandaro::secrets::Unprotect("old-plain-pass", plain));
  EXPECT_EQ(plain, "old-plain-pass");
  EXPECT_EQ(tandaro::secrets::Protect(""), "");

  TempDir otherUser;
  ScopedEnv other("XDG_CONFIG_HOME", otherUser.path());
  EXPECT_FALSE(tandaro::secrets::Unprotect(sealed, plain));
}
