/*
 * Records edits: MarkChanged flags the document for saving, bumps its generation and notes it; an
 * annotation enters the appearance queue only once.
 */
#include "hostapp/pdf/model.h"

#include "hostapp/pdf/history.h"

namespace hostapp::pdf {

void MarkChanged(PDDocRec_& doc) {
    doc.needsSave = true;
    ++doc.generation;
    NoteChange(doc);
}

void QueueAppearance(PDAnnotRec_& annot) {
    if (!annot.needsAppearance) annot.doc->appearanceQueue.push_back(&annot);
    annot.needsAppearance = true;
}

void MarkNeedsAppearance(PDAnnotRec_& annot) {
    QueueAppearance(annot);
    MarkChanged(*annot.doc);
}

}  // namespace hostapp::pdf
