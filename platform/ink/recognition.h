// Handwriting recognition objects: the recogniser context (what the text may
// be: a factoid and a word list), the word list, and the ink divider, which
// splits strokes into words, lines or drawings and recognises each. Created
// by class id through CoCreateInstance, like the other ink objects.
//
// Factoids are the keywords below, joined with "|" (the text may be any of
// them). Character-class factoids restrict the characters read, format
// factoids prefer text of their form, WORDLIST prefers the word list's words,
// ONECHAR reads a single character. An unknown keyword makes put_Factoid fail
// with E_INVALIDARG and leaves the factoid as it was.
#pragma once

#include "platform/ink/ink.h"

namespace win {

inline constexpr CLSID CLSID_InkRecognizerContext{0xAAC46A37, 0x9229, 0x4FC0, {0x8C, 0xCE, 0x44, 0x97, 0x56, 0x9B, 0xF4, 0xD1}};
inline constexpr CLSID CLSID_InkWordList{0x9DE85094, 0xF71F, 0x44F1, {0x84, 0x71, 0x15, 0xA2, 0xFA, 0x76, 0xFC, 0xF3}};
inline constexpr CLSID CLSID_InkDivider{0x8854F6A0, 0x4683, 0x4AE7, {0x91, 0x91, 0x75, 0x2F, 0xE6, 0x46, 0x12, 0xC3}};

inline constexpr IID IID_IInkRecognizerContext{0xC68F52F9, 0x32A3, 0x4625, {0x90, 0x6C, 0x44, 0xFC, 0x23, 0xB4, 0x09, 0x58}};
inline constexpr IID IID_IInkWordList{0x76BA3491, 0xCB2F, 0x406B, {0x99, 0x61, 0x0E, 0x0C, 0x4C, 0xDA, 0xAE, 0xF2}};
inline constexpr IID IID_IInkDivider{0x5DE00405, 0xF9A4, 0x4651, {0xB0, 0xC5, 0xC3, 0x17, 0xDE, 0xFD, 0x58, 0xB9}};
inline constexpr IID IID_IInkDivisionResult{0x2DBEC0A7, 0x74C7, 0x4B38, {0x81, 0xEB, 0xAA, 0x8E, 0xF0, 0xC2, 0x49, 0x00}};
inline constexpr IID IID_IInkDivisionUnits{0x1BB5DDC2, 0x31CC, 0x4135, {0xB9, 0xA6, 0xC1, 0x9B, 0x23, 0xB7, 0x64, 0xB1}};
inline constexpr IID IID_IInkDivisionUnit{0x85AEE342, 0x48B0, 0x4244, {0x9D, 0xD5, 0x1E, 0xD4, 0x35, 0x41, 0x0F, 0xAB}};

// What a division unit is. Paragraphs are divided as lines.
enum InkDivisionType : LONG { IDT_Segment = 0, IDT_Line = 1, IDT_Paragraph = 2, IDT_Drawing = 3 };

struct IInkWordList : IDispatch {
    // Adding a word the list holds, or an empty word, changes nothing.
    virtual HRESULT AddWord(BSTR word) = 0;
    virtual HRESULT RemoveWord(BSTR word) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;

protected:
    ~IInkWordList() = default;
};

struct IInkRecognizerContext : IDispatch {
    virtual HRESULT get_Factoid(BSTR* factoid) = 0;
    virtual HRESULT put_Factoid(BSTR factoid) = 0;
    virtual HRESULT get_WordList(IInkWordList** words) = 0;
    virtual HRESULT putref_WordList(IInkWordList* words) = 0;
    virtual HRESULT get_Strokes(IInkStrokes** strokes) = 0;
    virtual HRESULT putref_Strokes(IInkStrokes* strokes) = 0;
    // The text of the strokes given, lines separated by line feeds.
    // E_FAIL when the recogniser cannot start, E_UNEXPECTED without strokes.
    virtual HRESULT Recognize(BSTR* text) = 0;

protected:
    ~IInkRecognizerContext() = default;
};

struct IInkDivisionUnit : IDispatch {
    virtual HRESULT get_Strokes(IInkStrokes** strokes) = 0;
    virtual HRESULT get_DivisionType(InkDivisionType* type) = 0;
    // Empty for a drawing.
    virtual HRESULT get_RecognizedString(BSTR* text) = 0;

protected:
    ~IInkDivisionUnit() = default;
};

struct IInkDivisionUnits : IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT Item(LONG index, IInkDivisionUnit** unit) = 0;

protected:
    ~IInkDivisionUnits() = default;
};

struct IInkDivisionResult : IDispatch {
    virtual HRESULT get_Strokes(IInkStrokes** strokes) = 0;
    // Units of one type, in reading order. E_INVALIDARG for another type.
    virtual HRESULT ResultByType(InkDivisionType type, IInkDivisionUnits** units) = 0;

protected:
    ~IInkDivisionResult() = default;
};

struct IInkDivider : IDispatch {
    virtual HRESULT get_Strokes(IInkStrokes** strokes) = 0;
    virtual HRESULT putref_Strokes(IInkStrokes* strokes) = 0;
    virtual HRESULT get_RecognizerContext(IInkRecognizerContext** context) = 0;
    virtual HRESULT putref_RecognizerContext(IInkRecognizerContext* context) = 0;
    // The typical size of a stroke in ink units; 0 lets the divider measure.
    virtual HRESULT get_LineHeight(LONG* height) = 0;
    virtual HRESULT put_LineHeight(LONG height) = 0;
    // E_UNEXPECTED without strokes; E_FAIL when the recogniser cannot start.
    virtual HRESULT Divide(IInkDivisionResult** result) = 0;

protected:
    ~IInkDivider() = default;
};

}  // namespace win
