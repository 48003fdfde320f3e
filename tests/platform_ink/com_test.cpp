// The COM subset: safe arrays, variants, GUIDs, connection points and the
// free-threaded marshaler aggregated by a sink.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/com.h"
#include "platform/com/connection_point.h"
#include "platform/com/variant.h"

using namespace win;

namespace {

// The vector starts at index 3 and holds 4 elements, so its upper bound is 3 + 4 - 1 = 6 and the
// valid indices are 3 through 6.
TEST(SafeArray, BoundsElementsAndLocking) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 3, 4);
    ASSERT_NE(array, nullptr);
    LONG lower = 0, upper = 0;
    ASSERT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 3);
    EXPECT_EQ(upper, 6);
    // Each element gets ten times its index, so index 4 (offset 1 from the lower bound 3) holds
    // 40, which the raw-data check below reads.
    for (LONG i = lower; i <= upper; ++i) {
        LONG value = i * 10;
        ASSERT_EQ(SafeArrayPutElement(array, &i, &value), S_OK);
    }
    // Index 7 is one past the upper bound and index 2 is one below the lower bound; both are
    // refused rather than wrapped.
    LONG outside = 7, value = 0;
    EXPECT_EQ(SafeArrayGetElement(array, &outside, &value), DISP_E_BADINDEX);
    outside = 2;
    EXPECT_EQ(SafeArrayPutElement(array, &outside, &value), DISP_E_BADINDEX);
    // A vector has a single dimension, so asking for dimension 2 is out of range.
    EXPECT_EQ(SafeArrayGetUBound(array, 2, &upper), DISP_E_BADINDEX);

    void* data = nullptr;
    // Accessing the data takes a lock, and the raw pointer is indexed from zero, not from the
    // lower bound.
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    EXPECT_EQ(static_cast<LONG*>(data)[1], 40);
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);  // still locked: nothing freed
    ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
    // Unlocks must pair with locks, so a second unaccess with no lock held fails instead of
    // driving the count negative.
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);  // only 32-bit integers and variants
}

// With zero elements and lower bound 0, the upper bound is 0 + 0 - 1 = -1.
TEST(SafeArray, EmptyArrayHasUpperBoundBelowLower) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 0);
    ASSERT_NE(array, nullptr);
    LONG upper = 0;
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(upper, -1);
    SafeArrayDestroy(array);
}

// Test double whose reference count is a plain field starting at 1 and never frees itself, so
// tests can read counts directly; Invoke records each DISPID and keeps the values of a
// two-argument call.
class CountingUnknown final : public IDispatch {
public:
    int refs = 1;
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // The same pointer serves as IUnknown and IDispatch and gains a reference on success; any
        // other interface gets a null out pointer.
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Release only decrements, because the object lives on the stack and reaching zero must not
    // free it.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        calls.push_back(member);
        if (params && params->cArgs == 2) {
            firstArg = params->rgvarg[1].lVal;  // arguments arrive in reverse order
            secondArg = params->rgvarg[0].lVal;
        }
        return S_OK;
    }
    std::vector<DISPID> calls;
    LONG firstArg = 0, secondArg = 0;
};

// The count starts at 1, the manual AddRef for a's pointer makes 2, and VariantCopy into b adds a
// third; leaving the scope, each Variant releases one, back to 1.
TEST(Variant, CopyAddsReferencesAndClearReleasesThem) {
    CountingUnknown object;
    {
        Variant a;
        a.get().vt = VT_DISPATCH;
        a.get().pdispVal = &object;
        object.AddRef();
        Variant b;
        ASSERT_EQ(VariantCopy(&b, &a.get()), S_OK);
        EXPECT_EQ(object.refs, 3);
    }
    EXPECT_EQ(object.refs, 1);
}

TEST(Variant, Int32ArrayRoundTripAndTypeMismatch) {
    Variant v;
    // The three values go into a safe array wrapped as VT_ARRAY | VT_I4 and are read back in the
    // same order.
    ASSERT_EQ(MakeInt32ArrayVariant({1, -2, 3}, &v), S_OK);
    EXPECT_EQ(v.get().vt, VT_ARRAY | VT_I4);
    std::vector<LONG> values;
    ASSERT_EQ(ReadInt32ArrayVariant(v.get(), values), S_OK);
    EXPECT_EQ(values, (std::vector<LONG>{1, -2, 3}));
    // A by-reference variant pointing at another variant is followed to the array inside it.
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &v.get();
    values.clear();
    ASSERT_EQ(ReadInt32ArrayVariant(byRef, values), S_OK);
    EXPECT_EQ(values.size(), 3u);
    Variant number;
    number.get().vt = VT_I4;
    // A plain VT_I4 without the array flag is refused as a type mismatch.
    EXPECT_EQ(ReadInt32ArrayVariant(number.get(), values), DISP_E_TYPEMISMATCH);
}

TEST(Guid, ParsesAndFormats) {
    GUID g;
    // Data1 comes from the first eight hex digits and Data4[7] from the last two.
    ASSERT_TRUE(GuidFromString("{11A583F2-712D-4FEA-ABCF-AB4AF38EA06B}", g));
    EXPECT_EQ(g.Data1, 0x11A583F2u);
    EXPECT_EQ(g.Data4[7], 0x6B);
    // The braced form is 38 characters plus the terminator, hence 39.
    char text[39];
    GuidToString(g, text);
    EXPECT_STREQ(text, "{11A583F2-712D-4FEA-ABCF-AB4AF38EA06B}");
    // The rejects are an empty string, a missing closing brace, no braces or hyphens, a non-hex
    // digit G, and trailing text after the brace.
    for (const char* bad : {"", "{11A583F2-712D-4FEA-ABCF-AB4AF38EA06B", "11A583F2712D4FEAABCFAB4AF38EA06B",
                            "{11A583F2-712D-4FEA-ABCF-AB4AF38EA06G}", "{11A583F2-712D-4FEA-ABCF-AB4AF38EA06B}x"}) {
        EXPECT_FALSE(GuidFromString(bad, g)) << bad;
    }
}

// A container with one event connection point, for the advise tests.
class Source final : public IConnectionPointContainer {
public:
    static constexpr IID kEvents{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    Source() : point(this, kEvents) {}
    // Its counts are constants and it answers no interfaces, since it lives on the stack and only
    // FindConnectionPoint is exercised.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (!out) return E_POINTER;
        if (iid != kEvents) return CONNECT_E_NOCONNECTION;
        *out = &point;
        return S_OK;
    }
    EventConnectionPoint point;
};

TEST(ConnectionPoint, AdviseRaisesUnadviseStops) {
    Source source;
    CountingUnknown sink;
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(source.FindConnectionPoint(Source::kEvents, &point), S_OK);
    EXPECT_EQ(source.FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    DWORD cookie = 0;
    // Advise takes a reference on the sink (1 to 2) and returns a nonzero cookie.
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(sink.refs, 2);

    // args[0] holds 11, and the sink reads rgvarg[1] as its first argument; seeing 11 there shows
    // Raise places the vector into rgvarg in reverse.
    std::vector<VARIANT> args(2);
    args[0].vt = VT_I4;
    args[0].lVal = 11;
    args[1].vt = VT_I4;
    args[1].lVal = 22;
    source.point.Raise(3, args);
    EXPECT_EQ(sink.calls, std::vector<DISPID>{3});
    EXPECT_EQ(sink.firstArg, 11);
    EXPECT_EQ(sink.secondArg, 22);

    // An unknown cookie is refused and leaves the connection in place; the real cookie then drops
    // the sink back to 1, and later raises reach nobody.
    EXPECT_EQ(point->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.refs, 1);
    source.point.Raise(3, args);
    EXPECT_EQ(sink.calls.size(), 1u);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
}

// The usual shape of an event sink: it aggregates the free-threaded
// marshaler and forwards IMarshal queries to it.
TEST(FreeThreadedMarshaler, AggregatedIMarshalDelegatesToOuter) {
    // The outer object starts with one reference.
    CountingUnknown outer;
    IUnknown* inner = nullptr;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(&outer, &inner), S_OK);
    ASSERT_NE(inner, nullptr);
    IMarshal* marshal = nullptr;
    // The IMarshal pointer counts on the outer object, so this query raises outer from 1 to 2.
    ASSERT_EQ(inner->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    EXPECT_EQ(outer.refs, 2);  // the IMarshal face counts on the outer object
    IDispatch* back = nullptr;
    // A query through IMarshal is passed to the outer object, which returns itself and adds a
    // third reference, undone by the Release below.
    ASSERT_EQ(marshal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, &outer);
    back->Release();
    marshal->Release();
    EXPECT_EQ(outer.refs, 1);
    // The inner object keeps its own count apart from the outer's, and its one reference from
    // creation drops to 0.
    EXPECT_EQ(inner->Release(), 0u);
    // Aggregation needs an outer object, so a null outer is refused.
    EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &inner), E_INVALIDARG);
}

TEST(Runtime, InitialisationCountsAndUnknownClass) {
    // A nested initialise answers S_FALSE and needs its own CoUninitialize; the runtime stays
    // initialised until the count reaches zero.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    EXPECT_TRUE(CoIsInitialized());
    CoUninitialize();
    EXPECT_FALSE(CoIsInitialized());
    void* object = reinterpret_cast<void*>(1);
    // The output pointer is preset to a non-null value so the test can see it cleared on failure.
    EXPECT_EQ(CoCreateInstance(GUID{1, 2, 3, {}}, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

}  // namespace
