// A host document for the length of one command or one stroke conversion.
// The wrapper never owns the document; without one, every operation answers
// its neutral value and makes no host call.
#pragma once

#include <string>
#include <vector>

#include "sdk/types.h"

namespace scribova {

class CAcrobatPage;

class CAcrobatDoc {
public:
    explicit CAcrobatDoc(PDDoc doc);
    explicit CAcrobatDoc(AVDoc docView);
    // The document of the host's active document view (none when no
    // document is open).
    CAcrobatDoc();
    virtual ~CAcrobatDoc() = default;

    CAcrobatDoc(const CAcrobatDoc&) = delete;
    CAcrobatDoc& operator=(const CAcrobatDoc&) = delete;

    bool IsValid() const { return doc_ != nullptr; }
    PDDoc GetPDDoc() const { return doc_; }

    ASInt32 GetPageCount() const;
    // Attaches page pageNumber to page; false (page untouched) without a
    // document or when the host refuses.
    bool AcquirePage(CAcrobatPage& page, ASInt32 pageNumber) const;
    // Inserts a page after afterPage with the media box and attaches it.
    bool CreatePage(CAcrobatPage& page, ASInt32 afterPage, const ASFixedRect& mediaBox) const;

    // The host's answer to a permission request on annotations (object
    // class 6) or forms (class 7); 0 grants, -1 without a document.
    ASInt32 CheckAnnotPermission(ASInt32 operation) const;
    ASInt32 CheckFormPermission(ASInt32 operation) const;

    CosDoc GetCosDoc() const;
    CosObj GetCatalog() const;
    bool IsFormDocument() const;
    bool HasXFAForm() const;

    // Fetches the host's document progress monitor; its client data is kept.
    bool GetProgressMonitor();
    void* ProgressClientData() const { return progressClientData_; }

    void AddMessage(const std::string& text) { messages_.push_back(text); }
    const std::vector<std::string>& Messages() const { return messages_; }

private:
    ASInt32 CheckPermission(ASInt32 objectClass, ASInt32 operation) const;

    PDDoc doc_ = nullptr;
    void* progressClientData_ = nullptr;
    std::vector<std::string> messages_;
};

}  // namespace scribova
