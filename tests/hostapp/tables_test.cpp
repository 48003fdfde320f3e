// Granting host function tables by name and version.
#include <gtest/gtest.h>

#include "hostapp/core/atoms.h"
#include "hostapp/core/table_server.h"

namespace {

// GrantTable takes an atom, not a string, so the name is interned first. A refused request comes
// back as nullptr.
HFT Grant(const char* name, ASUns32 version) { return hostapp::GrantTable(hostapp::InternAtom(name), version); }

class Tables : public ::testing::Test {
protected:
    // Clears whatever a test configured, so exact versions and withheld tables do not carry into
    // the next test.
    void TearDown() override { hostapp::ConfigureTables({}); }
};

}  // namespace

TEST_F(Tables, GrantedUpToTheOfferedVersion) {
    hostapp::ConfigureTables({});
    HFT core = Grant("Core", 0x00020000);
    ASSERT_NE(core, nullptr);
    EXPECT_STREQ(core->name, "Core");
    // The request for 0x00020000 is met by Core at its own version 0x00060000. A lower offered
    // version is still served by the table's full version.
    EXPECT_EQ(hostapp::TableVersion(core), 0x00060000u);
    // Both requests get the same table, not one per requested version. The next line shows that
    // asking above that table's version is refused.
    EXPECT_EQ(Grant("AcroSupport", 0x00080000), Grant("AcroSupport", 0x00060000));
    EXPECT_EQ(Grant("AcroSupport", 0x00090000), nullptr);
    EXPECT_EQ(Grant("NoSuchTable", 0x00010000), nullptr);
    HFTRec foreign{"Core", 0x00060000, 0, nullptr};
    // A hand-built record was never granted, so TableVersion gives kHFTUnknownVersion even though
    // its name and version field match Core's.
    EXPECT_EQ(hostapp::TableVersion(&foreign), kHFTUnknownVersion);
}

TEST_F(Tables, ExactVersionAndWithheldTables) {
    hostapp::HostOptions options;
    options.exactTableVersions["PDSysFont"] = 0x00040005;
    options.withheldTables.insert("Win");
    hostapp::ConfigureTables(options);
    // With an exact version configured, a lower request and a higher one are both refused. Only
    // 0x00040005 is granted, and TableVersion and the record's own field both report it.
    EXPECT_EQ(Grant("PDSysFont", 0x00040000), nullptr);
    EXPECT_EQ(Grant("PDSysFont", 0x00050001), nullptr);
    HFT font = Grant("PDSysFont", 0x00040005);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(hostapp::TableVersion(font), 0x00040005u);
    EXPECT_EQ(font->version, 0x00040005u);
    EXPECT_EQ(Grant("Win", 0x00010000), nullptr);

    hostapp::ConfigureTables({});   // a new configuration forgets both
    EXPECT_NE(Grant("Win", 0x00050000), nullptr);
    // Once reset, PDSysFont answers a 0x00040000 request with the default 0x00060000 again.
    EXPECT_EQ(hostapp::TableVersion(Grant("PDSysFont", 0x00040000)), 0x00060000u);
}
