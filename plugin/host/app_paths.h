// Where the plug-in's own files are: its module, its data folder and the files
// in it, and its help file. Filled once by the library's application object
// when the library loads; read by every subsystem afterwards.
#pragma once

#include <string>

namespace scribova {

struct ApplicationPaths {
    // The plug-in's own file, as loaded. Linux file systems are case
    // sensitive, so this is what we open; the upper-cased form is only shown.
    std::string modulePath;
    std::string modulePathUpper;
    // <application data>/Tovrin/Vellumix, and the two files in it. All empty
    // when the application-data folder cannot be had.
    std::string dataFolder;
    std::string settingsPath;
    std::string logPath;
    // The module path with its ".api" extension (in any case) replaced by
    // ".html": our help is an HTML page installed beside the plug-in.
    std::string helpPath;
};

const ApplicationPaths& AppPaths();
void SetAppPaths(const ApplicationPaths& paths);

}  // namespace scribova
