// Loads the recognition engine's library on first use: the runtime and the
// network it loads cost start-up time and memory that a process reading no
// handwriting should not pay.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "platform/ink/recognition_engine.h"

namespace win::ink {
namespace {

constexpr const char* kEngineLibrary = "libscribova_recognizer.so";

// The folder of this library: the engine is installed beside it.
std::filesystem::path OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadRecognitionEngine), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

RecognitionEngine* LoadRecognitionEngine(std::string& why) {
    static std::mutex mutex;
    static RecognitionEngine* engine = nullptr;
    static std::string failure;
    std::lock_guard lock(mutex);
    static bool tried = false;
    if (!tried) {
        tried = true;
        const std::filesystem::path beside = OwnFolder() / kEngineLibrary;
        void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) library = dlopen(kEngineLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* error = dlerror();
            failure = std::string("cannot load the recognition engine: ") + (error ? error : kEngineLibrary);
        } else if (auto create = reinterpret_cast<RecognitionEngine* (*)()>(
                       dlsym(library, "ScribovaCreateRecognitionEngine"))) {
            engine = create();  // lives as long as the process, as the library does
            if (engine == nullptr) failure = "the recognition engine could not be created";
        } else {
            failure = "the recognition engine library has no entry point";
        }
    }
    if (engine == nullptr) why = failure;
    return engine;
}

}  // namespace win::ink
