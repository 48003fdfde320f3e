// Initialisation, object creation, GUID text and the free-threaded marshaler.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/com/com.h"

namespace win {

// ---- GUID text -----------------------------------------------------------------

namespace {

// Gives the value of one hex digit in either case, or -1, which ReadHex treats as a parse failure.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads digits hex digits from text; false on a non-hex character.
bool ReadHex(const char*& text, int digits, std::uint64_t& out) {
    // text advances only after all digits parse, so a failure leaves it where it was; up to 16
    // digits fit in out.
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(text[i]);
        if (v < 0) return false;
        out = (out << 4) | static_cast<std::uint64_t>(v);
    }
    text += digits;
    return true;
}

// Consumes c only when it is the next character.
bool Expect(const char*& text, char c) {
    if (*text != c) return false;
    ++text;
    return true;
}

}  // namespace

// Accepts 8-4-4-4-12 hex groups, optionally inside braces, with nothing after them. A missing
// closing brace or any trailing character fails, and out is written only when the whole text
// parses.
bool GuidFromString(const char* text, GUID& out) {
    if (!text) return false;
    const bool braced = *text == '{';
    if (braced) ++text;
    GUID g;
    std::uint64_t v = 0;
    if (!ReadHex(text, 8, v)) return false;
    g.Data1 = static_cast<std::uint32_t>(v);
    if (!Expect(text, '-') || !ReadHex(text, 4, v)) return false;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!Expect(text, '-') || !ReadHex(text, 4, v)) return false;
    g.Data3 = static_cast<std::uint16_t>(v);
    if (!Expect(text, '-')) return false;
    // Data4 holds the last two groups: two bytes, then a hyphen before i == 2, then six more
    // bytes.
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !Expect(text, '-')) return false;
        if (!ReadHex(text, 2, v)) return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    if (braced && !Expect(text, '}')) return false;
    if (*text != '\0') return false;
    out = g;
    return true;
}

// Writes the braced, uppercase form: 38 characters plus the terminator exactly fill the 39-char
// buffer.
void GuidToString(REFGUID g, char (&buffer)[39]) {
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

// ---- Initialisation ----------------------------------------------------------------

namespace {
// This is a per-thread nesting count. Only the first initialisation on a thread returns S_OK;
// later ones return S_FALSE. Each CoUninitialize undoes one, and the count never goes below zero.
thread_local int initCount = 0;
}

HRESULT CoInitializeEx(void*, DWORD) { return initCount++ == 0 ? S_OK : S_FALSE; }
HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void CoUninitialize() {
    if (initCount > 0) --initCount;
}
bool CoIsInitialized() { return initCount > 0; }

// ---- Class registry ------------------------------------------------------------------

namespace {

struct GuidLess {
    // Byte-wise comparison gives the strict ordering std::map needs; the order itself carries no
    // meaning.
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

std::mutex& RegistryMutex() {
    // Function-local statics are built on first use, so registration from other files' static
    // initialisers finds them ready.
    static std::mutex m;
    return m;
}
std::map<GUID, ClassFactoryFn, GuidLess>& Registry() {
    static std::map<GUID, ClassFactoryFn, GuidLess> classes;
    return classes;
}

}  // namespace

void CoRegisterClass(REFCLSID clsid, ClassFactoryFn factory) {
    std::lock_guard lock(RegistryMutex());
    // A second registration for the same class replaces the first factory.
    Registry()[clsid] = factory;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;  // only in-process servers exist
    ClassFactoryFn factory = nullptr;
    {
        std::lock_guard lock(RegistryMutex());
        const auto found = Registry().find(clsid);
        if (found != Registry().end()) factory = found->second;
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    // The factory runs after the lock is released, so it may itself register or create classes
    // without deadlocking.
    return factory(outer, iid, object);
}

// ---- Free-threaded marshaler ------------------------------------------------------------

namespace {

// The aggregated inner object: its own IUnknown answers IUnknown and IMarshal;
// the IMarshal face delegates identity and lifetime to the outer object.
class FreeThreadedMarshaler final : public IUnknown {
public:
    explicit FreeThreadedMarshaler(IUnknown* outer) : marshal_(outer) {}

    // The inner IUnknown hands out IMarshal through marshal_. That face sends QueryInterface,
    // AddRef and Release to the outer object, so a query on it reaches the outer object's
    // interfaces, not this one's.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            AddRef();
            *object = static_cast<IUnknown*>(this);
            return S_OK;
        }
        if (iid == IID_IMarshal) {
            marshal_.AddRef();
            *object = static_cast<IMarshal*>(&marshal_);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return refs_.AddRefImpl(); }
    // Only the inner count governs deletion; the destructor is private, so Release is the only way
    // this object is freed.
    ULONG Release() override {
        ULONG remaining = 0;
        if (refs_.ReleaseImpl(remaining)) delete this;
        return remaining;
    }

private:
    class Marshal final : public IMarshal {
    public:
        explicit Marshal(IUnknown* outer) : outer_(outer) {}
        HRESULT QueryInterface(REFIID iid, void** object) override { return outer_->QueryInterface(iid, object); }
        ULONG AddRef() override { return outer_->AddRef(); }
        ULONG Release() override { return outer_->Release(); }
        HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* clsid) override {
            if (!clsid) return E_POINTER;
            *clsid = kFreeThreadedMarshalerClass;
            return S_OK;
        }
        // Nothing is held per connection, so there is nothing to disconnect.
        HRESULT DisconnectObject(DWORD) override { return S_OK; }

    private:
        IUnknown* outer_;
    };
    static constexpr CLSID kFreeThreadedMarshalerClass{0x0000033A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    ~FreeThreadedMarshaler() = default;
    Marshal marshal_;
    RefCounted refs_;
};

}  // namespace

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshal) {
    if (!marshal) return E_POINTER;
    *marshal = nullptr;
    // The returned pointer is the inner IUnknown, not IMarshal; IMarshal is reached through its
    // QueryInterface.
    if (!outer) return E_INVALIDARG;  // the marshaler exists only aggregated
    auto* inner = new (std::nothrow) FreeThreadedMarshaler(outer);
    if (!inner) return E_OUTOFMEMORY;
    *marshal = inner;
    return S_OK;
}

}  // namespace win
