// What the browser needs to move through a document as a reader does,
// answered from the host's own model: the place of every page in the view's
// layout (for a scrolling area as long as the document), small pictures of
// pages (thumbnails), and where a phrase occurs (the find box). Also the
// view a newly opened document starts with in the browser.
#pragma once

#include "sdk/types.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace web {

class Hub;
class ModelState;

// A document of more than one page is read in the continuous layout; each
// fits the viewport's width.
void ShowForReading(AVDoc view);

void ReadingRoutes(httplib::Server& server, Hub& hub, ModelState& model);

}  // namespace web
