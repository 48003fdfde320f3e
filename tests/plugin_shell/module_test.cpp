// The plug-in module on its own: its entry point's handshake answers, its
// COM self-registration exports, and the bitmaps and cursors it carries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/com/com.h"
#include "platform/win/resources.h"
#include "platform/win/system.h"
#include "run_host.h"
#include "sdk/callbacks.h"

using namespace scribova::test;

namespace {

// Loads the real plug-in into this process, with its application data in a
// scratch folder (loading it opens its log there).
class PluginModule : public ::testing::Test {
protected:
    // The application data folder must be set before dlopen because loading opens the log there;
    // RTLD_NOW resolves every symbol at load, and a failed load leaves handle_ null, which each
    // test asserts first.
    static void SetUpTestSuite() {
        scratch_ = std::make_unique<ScratchDir>();
        win::SetAppDataFolder(scratch_->path());
        handle_ = dlopen((PluginFolder() / "scribova.api").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    // Resources cached for the handle are forgotten before dlclose, while the handle is still
    // valid.
    static void TearDownTestSuite() {
        if (handle_ != nullptr) {
            win::ForgetModuleResources(handle_);
            dlclose(handle_);
        }
        handle_ = nullptr;
        scratch_.reset();
    }
    // Returns null when the module does not export the name, which the tests assert against.
    template <typename Fn>
    static Fn Symbol(const char* name) {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

    // Inline statics shared by every test in the suite, so the module is loaded only once.
    static inline std::unique_ptr<ScratchDir> scratch_;
    static inline void* handle_ = nullptr;
};

TEST_F(PluginModule, EntryPointAnswersAtMostItsOwnHandshakeVersion) {
    ASSERT_NE(handle_, nullptr) << dlerror();
    auto main = Symbol<PlugInMainProc>("PlugInMain");
    ASSERT_NE(main, nullptr);
    struct Case {
        ASUns32 host;
        ASUns32 answered;
    };
    // A host above 0x00020000 is answered with 0x00020000, and an equal or lower host version is
    // echoed back, so the answer is the smaller of the two.
    const Case cases[] = {{0x00030000, 0x00020000}, {0x00020000, 0x00020000}, {0x00010000, 0x00010000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        ASUns32 version = 0;
        PISetupSDKProc setup = nullptr;
        HostPlatformData platform{nullptr, handle_};
        EXPECT_TRUE(main(c.host, &version, &setup, &platform));
        EXPECT_EQ(version, c.answered);
        ASSERT_NE(setup, nullptr);
        // The set-up accepts nothing but 0x00020000, in the call and in the record.
        PISetupRec record{c.host, nullptr, nullptr, nullptr};
        // The call is skipped for 0x00020000, the one version the set-up accepts.
        if (c.host != 0x00020000) {
            EXPECT_FALSE(setup(c.host, &record));
        }
        // The record's own version must also be 0x00020000, and a null record is refused.
        PISetupRec mismatched{0x00010000, nullptr, nullptr, nullptr};
        EXPECT_FALSE(setup(0x00020000, &mismatched));
        EXPECT_FALSE(setup(0x00020000, nullptr));
    }
}

TEST_F(PluginModule, SelfRegistrationHasNoClassesAndAnEmptyTypeLibrary) {
    ASSERT_NE(handle_, nullptr) << dlerror();
    using Result = std::int32_t;
    // The exports return 32-bit results where 0 means success.
    auto registerServer = Symbol<Result (*)()>("DllRegisterServer");
    auto unregisterServer = Symbol<Result (*)()>("DllUnregisterServer");
    auto canUnload = Symbol<Result (*)()>("DllCanUnloadNow");
    auto getClassObject = Symbol<win::HRESULT (*)(win::REFCLSID, win::REFIID, void**)>("DllGetClassObject");
    ASSERT_TRUE(registerServer && unregisterServer && canUnload && getClassObject);
    EXPECT_EQ(registerServer(), 0);
    EXPECT_EQ(unregisterServer(), 0);
    EXPECT_EQ(canUnload(), 0);
    const win::GUID anyId{1, 0, 0, {}};
    // The out pointer is preset to a non-null value so the test can see it cleared.
    void* object = &object;
    EXPECT_EQ(static_cast<std::uint32_t>(getClassObject(anyId, anyId, &object)), 0x80040111u);
    EXPECT_EQ(object, nullptr);
}

TEST_F(PluginModule, EveryToolbarAndMenuBitmapIsA20PixelSquare) {
    ASSERT_NE(handle_, nullptr) << dlerror();
    const int ids[] = {1001, 1002, 1003, 1004, 1008, 1009, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1022,
                       1025, 1026, 1027, 1053, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064,
                       1065, 1066, 1067, 1068, 1069, 1070, 1071, 1073, 1074, 1075, 1076, 1077, 1078};
    for (int id : ids) {
        SCOPED_TRACE(id);
        win::HBITMAP bitmap = win::LoadBitmap(handle_, id);
        ASSERT_NE(bitmap, nullptr);
        win::BitmapInfo info{};
        ASSERT_TRUE(win::GetBitmapInfo(bitmap, &info));
        EXPECT_EQ(info.resourceId, static_cast<win::UINT>(id));
        EXPECT_EQ(info.width, 20);
        EXPECT_EQ(info.height, 20);
        // Some pixels drawn, some left transparent.
        int opaque = 0;
        // Each pixel is four bytes with alpha at offset 3, so stepping from 3 by 4 counts pixels
        // with nonzero alpha; a 20 by 20 bitmap has 400 pixels, so the bounds rule out blank and
        // fully covered bitmaps.
        for (size_t i = 3; i < info.pixels->size(); i += 4) opaque += (*info.pixels)[i] != 0;
        EXPECT_GT(opaque, 20);
        EXPECT_LT(opaque, 400);
        win::DeleteObject(bitmap);
    }
}

TEST_F(PluginModule, PenBitmapsArePaintedInThePensColour) {
    ASSERT_NE(handle_, nullptr) << dlerror();
    struct Case {
        int id;
        std::uint8_t r, g, b;
    };
    // Colours are compared as red, green and blue in bytes 0 to 2, with alpha 255 in byte 3.
    const Case cases[] = {{1003, 255, 0, 0}, {1004, 0, 0, 255}, {1011, 0, 128, 0}, {1014, 255, 255, 0},
                          {1015, 255, 0, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        win::HBITMAP bitmap = win::LoadBitmap(handle_, c.id);
        win::BitmapInfo info{};
        ASSERT_TRUE(win::GetBitmapInfo(bitmap, &info));
        int inColour = 0;
        // The i + 3 bound keeps a trailing partial pixel from being read.
        for (size_t i = 0; i + 3 < info.pixels->size(); i += 4) {
            const auto& p = *info.pixels;
            inColour += p[i] == c.r && p[i + 1] == c.g && p[i + 2] == c.b && p[i + 3] == 255;
        }
        // At least 15 fully opaque pixels must be exactly the pen's colour.
        EXPECT_GE(inColour, 15);
        win::DeleteObject(bitmap);
    }
}

// An inverting outline of the given box in the cursor's top-left corner.
void ExpectOutline(const win::CursorInfo& info, int width, int height) {
    // One byte per cell on a 32 by 32 canvas; only 0 (untouched) and 3 (inverting) may appear, and
    // the bounding box of the nonzero cells gives the outline's size.
    const std::vector<std::uint8_t>& cells = *info.cells;
    ASSERT_EQ(cells.size(), 32u * 32u);
    int minX = 32, minY = 32, maxX = -1, maxY = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t cell = cells[y * 32 + x];
            ASSERT_TRUE(cell == 0 || cell == 3) << x << "," << y;
            if (cell == 0) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    // The box must start in the top-left corner of the canvas.
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxX - minX + 1, width);
    EXPECT_EQ(maxY - minY + 1, height);
    // An outline: the centre of the box is not drawn.
    if (width > 2 && height > 2) {
        // The cell at half the width and half the height lies inside the box, and an outline
        // leaves it untouched.
        EXPECT_EQ(cells[(height / 2) * 32 + width / 2], 0);
    }
}

TEST_F(PluginModule, CursorsHaveTheOutlineSizesAndHotSpotsOfTheWidthTable) {
    ASSERT_NE(handle_, nullptr) << dlerror();
    struct Case {
        int id, width, height, hotX, hotY;
    };
    // The ids are not in numeric order, and the hot spot sits near the middle of each box, e.g. a
    // 6 by 6 outline has hot spot 3,2 and a 20 by 20 outline 9,10.
    const Case cases[] = {
        {1000, 5, 5, 2, 2},    {1035, 4, 4, 1, 1},     {1036, 5, 5, 2, 2},     {1037, 6, 6, 3, 2},
        {1038, 7, 7, 3, 3},    {1039, 8, 8, 4, 3},     {1040, 9, 9, 4, 4},     {1041, 10, 10, 4, 4},
        {1043, 11, 11, 5, 5},  {1042, 13, 12, 6, 5},   {1044, 15, 15, 7, 7},   {1047, 17, 17, 8, 8},
        {1048, 20, 20, 9, 10}, {1046, 23, 23, 11, 11}, {1049, 26, 26, 12, 12}, {1045, 32, 32, 16, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        win::HCURSOR cursor = win::LoadCursor(handle_, c.id);
        ASSERT_NE(cursor, nullptr);
        win::CursorInfo info{};
        ASSERT_TRUE(win::GetCursorInfo(cursor, &info));
        // Every cursor uses a 32 by 32 canvas whatever the outline's size.
        EXPECT_EQ(info.width, 32);
        EXPECT_EQ(info.height, 32);
        EXPECT_EQ(info.hotX, c.hotX);
        EXPECT_EQ(info.hotY, c.hotY);
        ExpectOutline(info, c.width, c.height);
    }
}

}  // namespace
