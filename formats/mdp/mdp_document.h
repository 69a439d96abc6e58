// The MDP entry's document reader and writer: the program's own file, read and written whole
// through the codec table.
#pragma once

#include "formats/registry/document_format.h"

namespace neet {

// Reading checks the whole file first and refuses a document whose layers' pixels did not all
// read (kLayersMissing names them); writing verifies the file it wrote, and its quick writer
// updates the file the document was saved to before.
const TDocumentFormat& MdpDocumentFormat();

}  // namespace neet
