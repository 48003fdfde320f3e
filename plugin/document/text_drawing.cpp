/*
 * Draws a TextStamp as one text element in page content. It builds a standard Type 1 font from the
 * stamp's index, a colour space, an opacity state, the graphics and text state, and a matrix
 * carrying angle and size. It then adds the element either before or after the existing content.
 * Host objects made along the way are held by PdeHandle and released when their scope ends.
 */
#include "plugin/document/text_drawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plugin/host/calls.h"

namespace scribova {

namespace {

// Parallel to kBaseNames: the same index names the same font in both tables.
constexpr const char* kDisplayNames[kFontCount] = {
    "Times New Roman", "Times New Roman Bold", "Times New Roman Italic", "Times New Roman Bold Italic",
    "Arial",           "Arial Bold",           "Arial Italic",           "Arial Bold Italic",
    "Courier New",     "Courier New Bold",     "Courier New Italic",     "Courier New Bold Italic",
    "Symbol",          "ZapfDingbats"};
constexpr const char* kBaseNames[kFontCount] = {
    "Times-Roman", "Times-Bold",      "Times-Italic",   "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold",  "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",    "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

bool ValidFont(ASInt32 index) { return index >= 0 && index < kFontCount; }

// Owns one reference to a page-content object.
class PdeHandle {
public:
    // Owns one reference and releases it once, on destruction. Copying is deleted so that no
    // second release can occur, and host errors during the release are swallowed.
    explicit PdeHandle(void* handle = nullptr) : handle_(handle) {}
    ~PdeHandle() {
        if (handle_ == nullptr) return;
        try {
            PDERelease(handle_);
        } catch (const sdk::HostError&) {
        }
    }
    PdeHandle(const PdeHandle&) = delete;
    PdeHandle& operator=(const PdeHandle&) = delete;
    void* get() const { return handle_; }

private:
    void* handle_;
};

// Below 0 gives 0 and above 0.999 gives 1; for example, 0.9995 becomes fully opaque.
double ClampOpacity(double opacity) { return opacity < 0 ? 0 : opacity > 0.999 ? 1 : opacity; }

void SetColour(PDEColorSpecRec& spec, PDEColorSpace space, const ColorValue& colour) {
    spec.space = space;
    for (int i = 0; i < 4; ++i) spec.value.color[i] = colour.value[i];
}

}  // namespace

const char* FontDisplayName(ASInt32 index) { return ValidFont(index) ? kDisplayNames[index] : nullptr; }
const char* FontBaseName(ASInt32 index) { return ValidFont(index) ? kBaseNames[index] : nullptr; }

TextStamp::~TextStamp() {
    if (text_ == nullptr) return;
    try {
        ASTextDestroy(text_);
    } catch (const sdk::HostError&) {
    }
}

void TextStamp::SetText(const std::string& text) {
    // The host text object is created on the first SetText and destroyed with the stamp.
    if (text_ == nullptr) text_ = ASTextNew();
    ASTextSetScriptText(text_, text.c_str(), 0);
}

std::string TextStamp::GetText() const {
    // Empty until SetText has been called.
    if (text_ == nullptr) return {};
    const char* bytes = ASTextGetScriptText(text_, 0);
    return bytes != nullptr ? bytes : "";
}

// The size scales the rotation terms; the product is formed in 64 bits and narrowed back. For
// example, angle 0 and size 12 give 12, 0, 0, 12, x, y.
ASFixedMatrix TextStampMatrix(double angle, ASInt32 size, ASFixed x, ASFixed y) {
    const double theta = angle * 3.14 / 180;
    const ASFixed c = FloatToFixed(std::cos(theta));
    const ASFixed s = FloatToFixed(std::sin(theta));
    const auto scaled = [size](ASFixed v) { return static_cast<ASFixed>(static_cast<ASInt64>(v) * size); };
    return {scaled(c), scaled(s), scaled(-s), scaled(c), x, y};
}

bool AddTextToPage(const TextStamp& stamp, PDDoc doc, PDEContent content, ASFixed x, ASFixed y) {
    const std::string text = stamp.GetText();
    // Empty text draws nothing and still counts as success.
    if (text.empty()) return true;
    // An unknown font index or missing content answers false without any host call.
    if (!ValidFont(stamp.fontIndex) || content == nullptr) return false;
    bool added = false;
    DURING
        PDEFontAttrs attrs;
        attrs.name = ASAtomFromString(kBaseNames[stamp.fontIndex]);
        attrs.type = ASAtomFromString("Type1");
        // A standard Type 1 font covering codes 0–255 in WinAnsiEncoding.
        PdeHandle font(PDEFontCreate(&attrs, sizeof attrs, 0, 255, nullptr, "WinAnsiEncoding"));
        // Any fill space other than RGB gets DeviceGray, and the stroke colour uses the same
        // space.
        const bool rgb = stamp.fillColour.space == kColorRGB;
        PdeHandle space(PDEColorSpaceCreateFromName(ASAtomFromString(rgb ? "DeviceRGB" : "DeviceGray")));
        PdeHandle opacity(PDEExtGStateCreate(PDDocGetCosDoc(doc)));
        auto* extGState = static_cast<PDEExtGState>(opacity.get());
        PDEExtGStateSetOpacityFill(extGState, FloatToFixed(ClampOpacity(stamp.fillOpacity)));
        PDEExtGStateSetOpacityStroke(extGState, FloatToFixed(ClampOpacity(stamp.strokeOpacity)));

        PDEGraphicStateRec graphics;
        SetColour(graphics.fill, static_cast<PDEColorSpace>(space.get()), stamp.fillColour);
        SetColour(graphics.stroke, static_cast<PDEColorSpace>(space.get()), stamp.strokeColour);
        graphics.lineWidth = stamp.lineWidth;
        graphics.miterLimit = Int32ToFixed(10);
        graphics.flatness = fixedOne;
        graphics.lineCap = 0;
        graphics.lineJoin = 0;
        graphics.extGState = extGState;

        PDETextStateRec textState;
        textState.charSpacing = 0;
        textState.wordSpacing = 0;
        textState.renderMode = stamp.renderMode;
        textState.fontSize = fixedOne;   // the size is carried by the matrix
        textState.horizontalScale = Int32ToFixed(100);
        textState.textRise = 0;
        const ASFixedMatrix matrix = TextStampMatrix(stamp.angle, stamp.fontSize, x, y);
        PdeHandle element(PDETextCreate());

        // Translated in a copy because the translation works in place.
        std::string bytes = text;
        PDXlateToWinAnsiInPlace(bytes.data(), static_cast<ASInt32>(bytes.size()));
        PDETextAdd(static_cast<PDEElement>(element.get()), bytes.data(), static_cast<ASInt32>(bytes.size()),
                   static_cast<PDEFont>(font.get()), &graphics, sizeof graphics, &textState, sizeof textState,
                   &matrix);
        // behindContent puts the text first, before every existing element; otherwise it goes
        // last.
        PDEContentAddElem(content, stamp.behindContent ? kPDEBeforeFirst : kPDEAfterLast,
                          static_cast<PDEElement>(element.get()));
        added = true;
    // Any host exception in the block answers false.
    HANDLER
        added = false;
    END_HANDLER
    return added;
}

}  // namespace scribova
