// Host exceptions. A failing host call raises a HostError; code that must
// survive one wraps its calls in DURING ... HANDLER ... END_HANDLER. Underneath
// these are C++ try/catch of one error type, so destructors run on both paths.
#pragma once

#include "sdk/types.h"

namespace sdk {

// The one type of every host exception. Deliberately a plain aggregate: it is
// thrown in one module and caught in another.
struct HostError {
    ASErrorCode code;
};

}  // namespace sdk

// Error codes raised by the host. Groups of 256: general, files, documents,
// pages, annotations, content, views.
enum : ASErrorCode {
    genErrNoError = 0,
    genErrGeneral = 1,
    genErrNoMemory = 2,
    genErrBadParm = 3,
    genErrNoEntry = 4,        // the table entry called is not offered by the host
    genErrNotImplemented = 5,
    genErrBadUnlock = 6,
    genErrResourceLoadFailed = 7,
    genErrCancelled = 8,
    fileErrGeneral = 256,
    fileErrNotFound = 257,
    fileErrOpenFailed = 258,
    fileErrRead = 259,
    fileErrWrite = 260,
    fileErrBadFormat = 261,   // a cabinet or other host file form that cannot be read
    fileErrPathBad = 262,
    pdErrGeneral = 512,
    pdErrBadDoc = 513,        // damaged beyond repair, or not a PDF
    pdErrNeedPassword = 514,
    pdErrBadPageNumber = 515,
    pdErrNotPermitted = 516,
    pdErrSaveFailed = 517,
    pdErrBadAnnot = 768,
    pdErrBadCosObj = 769,
    pdErrBadContent = 1024,
    pdErrBadElement = 1025,
    avErrGeneral = 1280,
    avErrNoView = 1281,
};

#define DURING try {
#define HANDLER                                         \
    }                                                   \
    catch (const ::sdk::HostError& sdkCaughtError_) {   \
        const ASErrorCode sdkErrorCode_ = sdkCaughtError_.code; \
        (void)sdkErrorCode_;
#define END_HANDLER }
#define ERRORCODE (sdkErrorCode_)

// Raises a host exception from plug-in or host code alike.
[[noreturn]] inline void ASRaise(ASErrorCode code) { throw ::sdk::HostError{code}; }
