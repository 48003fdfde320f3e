/*
 * Tests registry reads served from a .reg-style text file through RegOpenKeyEx and
 * RegQueryValueEx. The fixture points SetRegistryFile at a file in a scratch directory before each
 * test and clears it after, and each test writes that file before reading. Query wraps the
 * two-call pattern of asking for the size and then the data, and AsDword turns the returned bytes
 * back into a number. The tests cover each value type, damaged lines, a missing file, key or
 * value, and a buffer that is too small.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/win/registry_file.h"
#include "run_host.h"

using namespace win;
using scribova::test::ScratchDir;
using scribova::test::WriteFile;

namespace {

// Key path that every written section targets; sections match it without regard to case, as the
// damaged-lines test shows with its lower-case HKLM header.
constexpr const char* kKey = "SOFTWARE\\Tovrin\\Scribova\\Settings";

struct Value {
    // Starts at -1 so a Value that no call has filled never reads as ERROR_SUCCESS, which is 0.
    LONG status = -1;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// The first RegQueryValueEx call passes no buffer to learn the size, and the second fills the
// resized vector; a failure at any step returns that step's status with data left empty.
Value Query(const char* name, const char* key = kKey) {
    Value v;
    HKEY h = nullptr;
    v.status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, &h);
    if (v.status != ERROR_SUCCESS) return v;
    DWORD size = 0;
    v.status = RegQueryValueEx(h, name, nullptr, &v.type, nullptr, &size);
    if (v.status == ERROR_SUCCESS) {
        v.data.resize(size);
        v.status = RegQueryValueEx(h, name, nullptr, &v.type, v.data.data(), &size);
    }
    RegCloseKey(h);
    return v;
}

DWORD AsDword(const Value& v) {
    // Little-endian assembly: bytes 02 00 00 00 give 2, and any size other than 4 gives 0. The top
    // byte is cast first because a promoted 0xff shifted left by 24 overflows int.
    return v.data.size() == 4 ? v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24 : 0;
}

class Registry : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override { SetRegistryFile(dir / "registry.txt"); }
    // An empty path detaches the file so the next test starts without one.
    void TearDown() override { SetRegistryFile({}); }
    void Write(const std::string& text) { WriteFile(dir / "registry.txt", text); }
};

}  // namespace

TEST_F(Registry, ReadsEachValueType) {
    // The text starts with a ; comment line and mixes \r\n with \n line endings, and the reader
    // must accept both.
    Write("; settings\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Scribova\\Settings]\r\n"
          "\"LockOutputInkType\"=dword:00000002\r\n"
          "\"Name\"=\"a \\\"quoted\\\" text\"\n"
          "\"Blob\"=hex:01,ff,20\n"
          "\"Big\"=qword:100000000\n"
          "\"Multi\"=hex(7):41,00,00,00\n");
    Value lock = Query("LockOutputInkType");
    EXPECT_EQ(lock.status, ERROR_SUCCESS);
    EXPECT_EQ(lock.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(AsDword(lock), 2u);
    Value name = Query("name");   // names ignore case
    EXPECT_EQ(name.type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(reinterpret_cast<const char*>(name.data.data()), "a \"quoted\" text");
    Value blob = Query("Blob");
    EXPECT_EQ(blob.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(blob.data, (std::vector<BYTE>{0x01, 0xff, 0x20}));
    EXPECT_EQ(Query("Big").type, static_cast<DWORD>(REG_QWORD));
    // qword:100000000 has nine hex digits, more than a DWORD holds, and is stored as 8 bytes.
    EXPECT_EQ(Query("Big").data.size(), 8u);
    EXPECT_EQ(Query("Multi").type, static_cast<DWORD>(REG_MULTI_SZ));
}

TEST_F(Registry, DamagedLinesAreIgnoredAndTheRestCounts) {
    // Only LockOutputInkType is found. Orphan comes before any section, Bad has non-hex digits,
    // TooLong has nine digits for a dword, AfterBroken follows a header with no closing bracket,
    // and Bytes contains zz; each bad line is dropped without losing the good ones.
    Write("\"Orphan\"=dword:1\n"
          "[HKLM\\software\\tovrin\\scribova\\settings]\n"
          "garbage line\n"
          "\"Bad\"=dword:xyz\n"
          "\"TooLong\"=dword:123456789\n"
          "\"Unterminated=\"x\n"
          "\"LockOutputInkType\"=dword:1\n"
          "[broken section\n"
          "\"AfterBroken\"=dword:3\n"
          "\"Bytes\"=hex:1,2,zz\n");
    EXPECT_EQ(AsDword(Query("LockOutputInkType")), 1u);
    for (const char* name : {"Orphan", "Bad", "TooLong", "AfterBroken", "Bytes"})
        EXPECT_EQ(Query(name).status, ERROR_FILE_NOT_FOUND) << name;
}

TEST_F(Registry, MissingFileKeyOrValue) {
    // SetUp names the file but does not create it, so the first query finds nothing.
    EXPECT_EQ(Query("LockOutputInkType").status, ERROR_FILE_NOT_FOUND);   // no file yet
    Write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"LockOutputInkType\"=dword:2\n");
    EXPECT_EQ(Query("LockOutputInkType").status, ERROR_FILE_NOT_FOUND);   // other key
    Write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Scribova\\Settings]\n");
    EXPECT_EQ(Query("LockOutputInkType").status, ERROR_FILE_NOT_FOUND);   // key without the value
}

TEST_F(Registry, SmallBufferGetsMoreDataAndTheSizeNeeded) {
    // "abcdef" needs 7 bytes with its terminating zero, so a 3-byte buffer gets ERROR_MORE_DATA
    // and size is set to 7.
    Write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovrin\\Scribova\\Settings]\n\"Name\"=\"abcdef\"\n");
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &h), ERROR_SUCCESS);
    BYTE small[3];
    DWORD size = sizeof small;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(h, "Name", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // A second close of the same handle is refused, and opening with KEY_WRITE is denied.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &h), ERROR_ACCESS_DENIED);
}
