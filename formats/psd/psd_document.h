// The PSD entry's document reader and writer: layers, folders and masks read into a document and
// written from it, with the thumbnail resource.
#pragma once

#include "formats/registry/document_format.h"

namespace neet {

// The reader refuses a file it does not take whole (code: kPsdErrorInvalid, kPsdErrorDepth or
// kPsdErrorMode when it says why; message set when the file is no PSD at all). The writer
// refuses a side past kPsdMaxSide before anything is asked, writes a document of one plain
// layer flat and text layers as pixels.
const TDocumentFormat& PsdDocumentFormat();

}  // namespace neet
