// The recogniser context, word list and ink divider over the recognition
// engine (platform/ink/recognition_engine.h).
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ink/objects.h"
#include "platform/ink/recognition.h"
#include "platform/ink/recognition_engine.h"
#include "platform/win/system.h"

namespace win {
namespace {

using inkimpl::DispatchObject;

// Allocates with non-throwing new, so an allocation failure gives an empty pointer instead of an
// exception; Hand and Divide check for that and report E_OUTOFMEMORY.
template <typename T, typename... Args>
ComPtr<T> Make(Args&&... args) {
    return ComPtr<T>::Attach(new (std::nothrow) T(std::forward<Args>(args)...));
}

// Hands out an interface the way COM getters do: the out slot gets the pointer plus its own
// reference for the caller to release. A null object still gives S_OK with a null result, as
// get_WordList does before any list is set.
template <typename I>
HRESULT HandOut(I* object, I** out) {
    if (!out) return E_POINTER;
    *out = object;
    if (object) object->AddRef();
    return S_OK;
}

// Reads the BSTR by its stored length rather than up to a terminator, so embedded nulls survive; a
// null BSTR reads as empty text.
std::string Utf8(BSTR text) { return text ? FromUtf16(std::u16string(text, SysStringLen(text)), CP_UTF8) : ""; }

HRESULT HandOutString(const std::string& utf8, BSTR* out) {
    if (!out) return E_POINTER;
    const std::u16string text = ToUtf16(utf8, CP_UTF8);
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    // A null BSTR counts as out of memory only when there was text to copy; for empty text it is
    // accepted as success.
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

// ---- Factoids ------------------------------------------------------------------

struct FactoidMeaning {
    // Compared exactly and case-sensitively with each trimmed, '|'-separated part of a factoid.
    const char* keyword;
    bool unrestricted;        // any text at all
    const char* characters;   // allowed characters when restricted
    // Forms a token (the text between spaces) takes when restricted, as
    // regular expressions of the whole token.
    std::vector<const char*> patterns;
};

// A function-local static, so the table is built once on first use and the same vector is returned
// afterwards.
const std::vector<FactoidMeaning>& Factoids() {
    static const std::vector<FactoidMeaning> table = {
        {"DEFAULT", true, "", {}},
        {"SYSTEMDICTIONARY", true, "", {}},
        {"WORDLIST", true, "", {}},
        {"NONE", true, "", {}},
        {"ONECHAR", false, "", {}},
        {"WEB", true, "", {}},
        {"EMAIL", true, "", {}},
        {"FILENAME", true, "", {}},
        {"DIGIT", false, "0123456789", {"[0-9]+"}},
        {"NUMBERSIMPLE", false, "0123456789.,+-", {"[+-]?[0-9]+([.,][0-9]+)*"}},
        {"NUMBER", false, "0123456789.,+-/%()#:stndrh",
         {"[+-]?[0-9]+([.,:/][0-9]+)*(st|nd|rd|th|%)?", "#[0-9]+", "\\([0-9]+([.,][0-9]+)*\\)"}},
        {"UPPERCHAR", false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {"[A-Z]+"}},
        {"LOWERCHAR", false, "abcdefghijklmnopqrstuvwxyz", {"[a-z]+"}},
        {"PERCENT", false, "0123456789.,+-%", {"[+-]?[0-9]+([.,][0-9]+)?%"}},
        {"CURRENCY", false, "0123456789.,+-$\u20AC\u00A3\u00A5",
         {"[+-]?(\\$|\u20AC|\u00A3|\u00A5)[0-9]+(,[0-9]{3})*([.,][0-9]{2})?", "[0-9]+([.,][0-9]{2})?(\u20AC)?"}},
        {"DATE", false, "0123456789/-.'",
         {"[0-9]{1,2}/[0-9]{1,2}(/[0-9]{2}|/[0-9]{4})?", "'[0-9]{2}", "[0-9]{4}(-[0-9]{2,4})?",
          "[0-9]{1,2}[.-][0-9]{1,2}[.-][0-9]{2,4}"}},
        {"TIME", false, "0123456789:.APMapm",
         {"[0-9]{1,2}(:[0-9]{2}){1,2}", "[0-9]{1,2}", "(AM|PM|am|pm|A\\.M\\.|P\\.M\\.|a\\.m\\.|p\\.m\\.)"}},
        {"TELEPHONE", false, "0123456789()+-.",
         {"\\+?[0-9]+([-.][0-9]+)*", "\\([0-9]+\\)[0-9]+([-.][0-9]+)*", "\\([0-9]+\\)"}},
        {"POSTALCODE", false, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-", {"[0-9]{5}(-[0-9]{4})?", "[A-Z0-9]{2,4}"}},
    };
    return table;
}

// Splits at '|', trims spaces and tabs, and drops empty pieces. "DIGIT | WORDLIST||" (18 chars)
// gives "DIGIT " and " WORDLIST", both trimmed, then two empty pieces that are dropped, leaving
// {"DIGIT", "WORDLIST"}.
std::vector<std::string> SplitKeywords(const std::string& factoid) {
    std::vector<std::string> out;
    size_t start = 0;
    // "<=" visits the piece after the last bar even when it is empty; an empty factoid yields no
    // keywords.
    while (start <= factoid.size()) {
        size_t bar = factoid.find('|', start);
        if (bar == std::string::npos) bar = factoid.size();
        std::string word = factoid.substr(start, bar - start);
        word.erase(0, word.find_first_not_of(" \t"));
        // For a piece of only blanks the first erase empties it; find_last_not_of then gives npos,
        // npos + 1 wraps to 0, and erasing from 0 is harmless.
        word.erase(word.find_last_not_of(" \t") + 1);
        if (!word.empty()) out.push_back(word);
        start = bar + 1;
    }
    return out;
}

// The restriction a factoid and a word list give, or false for a factoid
// holding a keyword this recogniser does not know. The text may be any of
// the keywords': a keyword that allows any text leaves it free; WORDLIST
// with no such keyword beside it allows the list's words only (and the
// forms of the other keywords).
bool RestrictionFor(const std::string& factoid, const std::vector<std::string>& words,
                    ink::EngineRestriction& out) {
    // An empty factoid matches no keyword, so it returns true with a default-constructed
    // restriction and no whitelist.
    ink::EngineRestriction r;
    bool unrestricted = false, any = false, wordList = false;
    std::string characters;
    std::set<std::string> patterns;
    for (const std::string& keyword : SplitKeywords(factoid)) {
        const auto& table = Factoids();
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const FactoidMeaning& f) { return keyword == f.keyword; });
        // One unknown keyword rejects the whole factoid, and out is left untouched.
        if (found == table.end()) return false;
        any = true;
        if (keyword == "WORDLIST") {
            wordList = true;
            // WORDLIST adds no characters or patterns of its own; it only carries the list's
            // words.
            r.userWords = words;
            continue;
        }
        // Sticky: one free keyword such as DEFAULT frees the whole combination, because text of
        // any listed keyword is allowed.
        unrestricted |= found->unrestricted;
        // Characters of several keywords are concatenated with repeats allowed; "DIGIT|UPPERCHAR"
        // gives the ten digits followed by A to Z.
        characters += found->characters;
        // The set drops repeated patterns, for example when a keyword appears twice, and gives
        // them in sorted order.
        patterns.insert(found->patterns.begin(), found->patterns.end());
        if (keyword == "ONECHAR") r.singleCharacter = true;
        if (keyword == "NONE") r.noLexicon = true;
    }
    // Example: "WORDLIST|DIGIT" with words {"cat"} sets userWordsOnly, with whitelist "0123456789"
    // + "cat" + the punctuation below, and the pattern "[0-9]+".
    if (wordList && !words.empty() && !unrestricted) {
        // The list's words, and the other keywords' forms beside them.
        r.userWordsOnly = true;
        for (const std::string& w : words) characters += w;
        characters += ".,;:!?'\"-()";
    } else if (wordList && characters.empty()) {
        unrestricted = true;
    }
    // One character of any kind unless a class says which.
    if (r.singleCharacter && characters.empty()) unrestricted = true;
    // Whitelist and patterns are filled only when some keyword restricts; otherwise they keep
    // EngineRestriction's defaults.
    if (any && !unrestricted) {
        r.whitelist = characters;
        r.patterns.assign(patterns.begin(), patterns.end());
    }
    out = std::move(r);
    return true;
}

// ---- Word list -------------------------------------------------------------------

// A private interface through which the context reads our word list.
inline constexpr IID IID_ScribovaWordListWords{0x5C7B1E10, 0x3A2B, 0x4C55, {0x9E, 0x11, 0x47, 0x0D, 0x2A, 0x6B, 0x81, 0x03}};

// Holds words as UTF-8, unique and in insertion order, under a mutex so writers and Words() can
// run on different threads; the recogniser context reads them through WordsOf.
class WordList final : public DispatchObject<IInkWordList, IID_IInkWordList> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Answering the private IID with this object's IInkWordList pointer lets WordsOf recognise
        // a list made here before downcasting it. A list from elsewhere fails this query and
        // contributes no words.
        if (object && iid == IID_ScribovaWordListWords) {
            AddRef();
            *object = static_cast<IInkWordList*>(this);
            return S_OK;
        }
        return DispatchObject::QueryInterface(iid, object);
    }
    HRESULT AddWord(BSTR word) override {
        std::string text = Utf8(word);
        // Null or empty words are ignored but still succeed.
        if (text.empty()) return S_OK;
        std::lock_guard lock(mutex_);
        // The linear search keeps duplicates out: adding "cat" twice leaves Count at 1.
        if (std::find(words_.begin(), words_.end(), text) == words_.end()) words_.push_back(std::move(text));
        return S_OK;
    }
    HRESULT RemoveWord(BSTR word) override {
        std::lock_guard lock(mutex_);
        // Removing a word that is not in the list is not an error.
        std::erase(words_, Utf8(word));
        return S_OK;
    }
    HRESULT get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        std::lock_guard lock(mutex_);
        *count = LONG(words_.size());
        return S_OK;
    }
    // Returns a copy, so the caller keeps a stable list after the lock is released.
    std::vector<std::string> Words() const {
        std::lock_guard lock(mutex_);
        return words_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> words_;
};

std::vector<std::string> WordsOf(IInkWordList* list) {
    if (!list) return {};
    ComPtr<IInkWordList> ours;
    if (FAILED(list->QueryInterface(IID_ScribovaWordListWords, ours.PutVoid()))) return {};
    return static_cast<WordList*>(ours.Get())->Words();
}

// ---- Strokes to the engine and back -------------------------------------------------

std::vector<ComPtr<IInkStrokeDisp>> StrokeItems(IInkStrokes* strokes) {
    // Strokes whose Item call fails are skipped. Engine stroke indexes refer to positions in this
    // vector, and DivisionResult rebuilds it from the same collection, so the indexes map back
    // while the collection is unchanged.
    std::vector<ComPtr<IInkStrokeDisp>> items;
    LONG count = 0;
    if (!strokes || FAILED(strokes->get_Count(&count))) return items;
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IInkStrokeDisp> stroke;
        if (SUCCEEDED(strokes->Item(i, stroke.Put()))) items.push_back(stroke);
    }
    return items;
}

ink::EngineStroke EngineStrokeOf(IInkStrokeDisp* stroke) {
    ink::EngineStroke out;
    VARIANT points;
    VariantInit(&points);
    std::vector<LONG> values;
    // GetPoints(0, -1) asks for every point. The values are flat x,y pairs: {10,20,30,40} gives
    // (10,20) and (30,40), and an odd trailing value is dropped by the i + 1 test. A stroke whose
    // points cannot be read becomes an empty stroke.
    if (SUCCEEDED(stroke->GetPoints(0, -1, &points)) && SUCCEEDED(ReadInt32ArrayVariant(points, values))) {
        for (size_t i = 0; i + 1 < values.size(); i += 2) out.push_back({values[i], values[i + 1]});
    }
    // Clears the VARIANT whether or not reading succeeded.
    VariantClear(&points);
    return out;
}

// A new collection of the ink's strokes, holding those chosen.
ComPtr<IInkStrokes> CollectionOf(IInkStrokes* source, const std::vector<ComPtr<IInkStrokeDisp>>& items,
                                 const std::vector<int>& chosen) {
    // Builds a new collection in the same ink object from an empty VARIANT and adds the strokes at
    // the chosen indexes of items. It is empty if the ink or the collection cannot be obtained.
    ComPtr<IInkDisp> ink;
    ComPtr<IInkStrokes> out;
    if (!source || FAILED(source->get_Ink(ink.Put())) || !ink) return out;
    VARIANT none;
    VariantInit(&none);
    if (FAILED(ink->CreateStrokes(none, out.Put())) || !out) return {};
    for (int i : chosen) out->Add(items[size_t(i)].Get());
    return out;
}

// How many of the strokes' ink units make a millimetre.
double UnitsPerMillimetreOf(IInkStrokes* strokes) {
    ComPtr<IInkDisp> ink;
    ComPtr<IInkUnits> units;
    // Falls back to the default when there are no strokes, no ink, or the ink has no IInkUnits.
    double perMm = ink::kDefaultInkUnitsPerMm;
    if (strokes && SUCCEEDED(strokes->get_Ink(ink.Put())) && ink &&
        SUCCEEDED(ink->QueryInterface(IID_IInkUnits, units.PutVoid())) && units)
        units->get_UnitsPerMillimetre(&perMm);
    return perMm;
}

// An immutable unit of a division: its strokes, the type it was asked for, and its text.
class DivisionUnit final : public DispatchObject<IInkDivisionUnit, IID_IInkDivisionUnit> {
public:
    DivisionUnit(ComPtr<IInkStrokes> strokes, InkDivisionType type, std::string text)
        : strokes_(std::move(strokes)), type_(type), text_(std::move(text)) {}
    HRESULT get_Strokes(IInkStrokes** strokes) override { return HandOut(strokes_.Get(), strokes); }
    HRESULT get_DivisionType(InkDivisionType* type) override {
        if (!type) return E_POINTER;
        *type = type_;
        return S_OK;
    }
    HRESULT get_RecognizedString(BSTR* text) override { return HandOutString(text_, text); }

private:
    ComPtr<IInkStrokes> strokes_;
    InkDivisionType type_;
    std::string text_;
};

class DivisionUnits final : public DispatchObject<IInkDivisionUnits, IID_IInkDivisionUnits> {
public:
    explicit DivisionUnits(std::vector<ComPtr<IInkDivisionUnit>> units) : units_(std::move(units)) {}
    HRESULT get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = LONG(units_.size());
        return S_OK;
    }
    HRESULT Item(LONG index, IInkDivisionUnit** unit) override {
        if (!unit) return E_POINTER;
        *unit = nullptr;
        if (index < 0 || size_t(index) >= units_.size()) return E_INVALIDARG;
        return HandOut(units_[size_t(index)].Get(), unit);
    }

private:
    std::vector<ComPtr<IInkDivisionUnit>> units_;
};

std::string JoinWords(const std::vector<ink::EngineWord>& words) {
    std::string text;
    // Separates words with single spaces: {"to", "be"} gives "to be".
    for (const ink::EngineWord& w : words) text += (text.empty() ? "" : " ") + w.text;
    return text;
}

// Keeps the engine result and builds fresh units and stroke collections on every ResultByType
// call.
class DivisionResult final : public DispatchObject<IInkDivisionResult, IID_IInkDivisionResult> {
public:
    DivisionResult(ComPtr<IInkStrokes> strokes, ink::EngineResult result)
        : strokes_(std::move(strokes)), items_(StrokeItems(strokes_.Get())), result_(std::move(result)) {}
    HRESULT get_Strokes(IInkStrokes** strokes) override { return HandOut(strokes_.Get(), strokes); }
    HRESULT ResultByType(InkDivisionType type, IInkDivisionUnits** units) override {
        if (!units) return E_POINTER;
        *units = nullptr;
        std::vector<ComPtr<IInkDivisionUnit>> made;
        auto add = [&](const std::vector<int>& strokes, const std::string& text) {
            auto unit = Make<DivisionUnit>(CollectionOf(strokes_.Get(), items_, strokes), type, text);
            // A unit that cannot be allocated is left out rather than failing the call.
            if (unit) made.push_back(unit);
        };
        switch (type) {
            // One unit per recognised word, across all lines.
            case IDT_Segment:
                for (const auto& line : result_.lines)
                    for (const auto& word : line.words) add(word.strokes, word.text);
                break;
            case IDT_Line:
            // Paragraphs are not told apart from lines: both give one unit per line, its words
            // joined by spaces.
            case IDT_Paragraph:
                for (const auto& line : result_.lines) add(line.strokes, JoinWords(line.words));
                break;
            case IDT_Drawing:
                // All unrecognised strokes form a single unit with empty text, or no unit when
                // there are none.
                if (!result_.unrecognised.empty()) add(result_.unrecognised, "");
                break;
            default:
                return E_INVALIDARG;
        }
        auto collection = Make<DivisionUnits>(std::move(made));
        if (!collection) return E_OUTOFMEMORY;
        *units = collection.Detach();
        return S_OK;
    }

private:
    ComPtr<IInkStrokes> strokes_;
    std::vector<ComPtr<IInkStrokeDisp>> items_;
    ink::EngineResult result_;
};

// ---- Recogniser context ---------------------------------------------------------------

class RecognizerContext final : public DispatchObject<IInkRecognizerContext, IID_IInkRecognizerContext> {
public:
    // The factoid, word list and strokes share one mutex; Recognize and the divider both reach the
    // engine through Run.
    explicit RecognizerContext(ink::RecognitionEngine* engine) : engine_(engine) {}

    HRESULT get_Factoid(BSTR* factoid) override {
        std::lock_guard lock(mutex_);
        return HandOutString(factoid_, factoid);
    }
    HRESULT put_Factoid(BSTR factoid) override {
        const std::string text = Utf8(factoid);
        ink::EngineRestriction unused;
        // The check passes no words, so it tests only the keywords. An unknown keyword gives
        // E_INVALIDARG and keeps the previous factoid.
        if (!RestrictionFor(text, {}, unused)) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        factoid_ = text;
        return S_OK;
    }
    HRESULT get_WordList(IInkWordList** words) override {
        std::lock_guard lock(mutex_);
        return HandOut(words_.Get(), words);
    }
    HRESULT putref_WordList(IInkWordList* words) override {
        std::lock_guard lock(mutex_);
        // Keeps a reference to the list rather than its words; Run reads them at each recognition,
        // so later AddWord calls affect the next result.
        words_ = ComPtr<IInkWordList>(words);
        return S_OK;
    }
    HRESULT get_Strokes(IInkStrokes** strokes) override {
        std::lock_guard lock(mutex_);
        return HandOut(strokes_.Get(), strokes);
    }
    HRESULT putref_Strokes(IInkStrokes* strokes) override {
        std::lock_guard lock(mutex_);
        strokes_ = ComPtr<IInkStrokes>(strokes);
        return S_OK;
    }
    HRESULT Recognize(BSTR* text) override {
        if (!text) return E_POINTER;
        ComPtr<IInkStrokes> strokes;
        {
            std::lock_guard lock(mutex_);
            // Takes a reference under the lock and releases the lock, so recognition runs without
            // holding the mutex.
            strokes = strokes_;
        }
        if (!strokes) return E_UNEXPECTED;
        ink::EngineResult result;
        if (FAILED(Run(strokes.Get(), 0, result))) return E_FAIL;
        std::string all;
        // Lines are joined by newlines and words by spaces: lines "a b" and "c" give "a b\nc".
        for (const auto& line : result.lines) all += (all.empty() ? "" : "\n") + JoinWords(line.words);
        return HandOutString(all, text);
    }

    // Recognises the strokes with this context's restriction, in the units
    // their ink says it has.
    HRESULT Run(IInkStrokes* strokes, LONG lineHeight, ink::EngineResult& out) {
        ink::EngineRestriction restriction;
        {
            std::lock_guard lock(mutex_);
            // The restriction is rebuilt from the current factoid and words at each run.
            RestrictionFor(factoid_, WordsOf(words_.Get()), restriction);
        }
        std::string why;
        // Prepares the engine with this restriction before every recognition. The engine's reason,
        // written to why, is dropped and the caller sees E_FAIL.
        if (!engine_->Prepare(restriction, why)) return E_FAIL;
        std::vector<ink::EngineStroke> given;
        for (const auto& stroke : StrokeItems(strokes)) given.push_back(EngineStrokeOf(stroke.Get()));
        // Recognize passes a line height of 0; the divider passes its LineHeight.
        out = engine_->Recognize(given, {UnitsPerMillimetreOf(strokes), long(lineHeight)}, restriction);
        return S_OK;
    }

private:
    ink::RecognitionEngine* engine_;
    std::mutex mutex_;
    std::string factoid_ = "DEFAULT";
    ComPtr<IInkWordList> words_;
    ComPtr<IInkStrokes> strokes_;
};

// ---- Divider -------------------------------------------------------------------------

class Divider final : public DispatchObject<IInkDivider, IID_IInkDivider> {
public:
    HRESULT get_Strokes(IInkStrokes** strokes) override { return HandOut(strokes_.Get(), strokes); }
    HRESULT putref_Strokes(IInkStrokes* strokes) override {
        strokes_ = ComPtr<IInkStrokes>(strokes);
        return S_OK;
    }
    HRESULT get_RecognizerContext(IInkRecognizerContext** context) override {
        return HandOut(static_cast<IInkRecognizerContext*>(context_.Get()), context);
    }
    HRESULT putref_RecognizerContext(IInkRecognizerContext* context) override {
        ComPtr<RecognizerContext> ours;
        if (context) {
            ComPtr<IInkRecognizerContext> probe;
            // Queries the interface and then downcasts it; a context from another implementation
            // gives E_INVALIDARG and the current context is kept. A null context clears it.
            if (FAILED(context->QueryInterface(IID_IInkRecognizerContext, probe.PutVoid()))) return E_INVALIDARG;
            // Only contexts of this recogniser can divide.
            ours = ComPtr<RecognizerContext>(dynamic_cast<RecognizerContext*>(probe.Get()));
            if (!ours) return E_INVALIDARG;
        }
        context_ = ours;
        return S_OK;
    }
    HRESULT get_LineHeight(LONG* height) override {
        if (!height) return E_POINTER;
        *height = lineHeight_;
        return S_OK;
    }
    HRESULT put_LineHeight(LONG height) override {
        // Negative heights are refused; zero is accepted.
        if (height < 0) return E_INVALIDARG;
        lineHeight_ = height;
        return S_OK;
    }
    HRESULT Divide(IInkDivisionResult** result) override {
        if (!result) return E_POINTER;
        *result = nullptr;
        if (!strokes_) return E_UNEXPECTED;
        ComPtr<RecognizerContext> context = context_;
        // Without a context, a fresh one with factoid "DEFAULT" and no word list is made for this
        // call only.
        if (!context) {
            std::string why;
            ink::RecognitionEngine* engine = ink::LoadRecognitionEngine(why);
            if (!engine) return E_FAIL;
            context = Make<RecognizerContext>(engine);
            if (!context) return E_OUTOFMEMORY;
        }
        ink::EngineResult recognised;
        if (FAILED(context->Run(strokes_.Get(), lineHeight_, recognised))) return E_FAIL;
        // The result holds the same stroke collection Run read, so the engine's stroke indexes
        // match its items.
        auto division = Make<DivisionResult>(strokes_, std::move(recognised));
        if (!division) return E_OUTOFMEMORY;
        *result = division.Detach();
        return S_OK;
    }

private:
    ComPtr<IInkStrokes> strokes_;
    ComPtr<RecognizerContext> context_;
    LONG lineHeight_ = 0;
};

// ---- Classes ------------------------------------------------------------------------

template <typename Object>
HRESULT Hand(ComPtr<Object> object, REFIID iid, void** out) {
    // An empty pointer means Make's allocation failed. Otherwise the query hands out the requested
    // interface with its own reference, and the creation reference is dropped when object goes out
    // of scope.
    if (!object) return E_OUTOFMEMORY;
    return object->QueryInterface(iid, out);
}

// A context needs a recogniser that starts: without the engine or its
// language data, creating one fails.
HRESULT CreateContext(IUnknown* outer, REFIID iid, void** out) {
    // Clears out first so that every failure leaves it null.
    if (out) *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    std::string why;
    ink::RecognitionEngine* engine = ink::LoadRecognitionEngine(why);
    // Prepares once with a default restriction, so a context is created only when the engine can
    // start.
    if (!engine || !engine->Prepare(ink::EngineRestriction{}, why)) return E_FAIL;
    return Hand(Make<RecognizerContext>(engine), iid, out);
}
HRESULT CreateWordList(IUnknown* outer, REFIID iid, void** out) {
    return outer ? CLASS_E_NOAGGREGATION : Hand(Make<WordList>(), iid, out);
}
HRESULT CreateDivider(IUnknown* outer, REFIID iid, void** out) {
    return outer ? CLASS_E_NOAGGREGATION : Hand(Make<Divider>(), iid, out);
}

struct ClassRegistration {
    // A const namespace-scope object whose constructor registers the three factories during this
    // file's static initialisation.
    ClassRegistration() {
        CoRegisterClass(CLSID_InkRecognizerContext, CreateContext);
        CoRegisterClass(CLSID_InkWordList, CreateWordList);
        CoRegisterClass(CLSID_InkDivider, CreateDivider);
    }
} const registerRecognitionClasses;

}  // namespace
}  // namespace win
