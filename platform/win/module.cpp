// Placeholder translation unit: the platform library's pieces live beside it.
namespace win {
const char* PlatformName() { return "scribova-platform"; }
}  // namespace win
