#pragma once
#include "core/dialogs.h"
#include "util/documentscan.h"
#include <QString>

namespace velmic {

// The questions before a document type is deleted, worded by what the look
// for its documents met.

// Asks whether to delete the document type after its scan: documents found
// ("found" wins over unreadable folders); none found but some folders
// unreadable (names the first few and counts the rest); none found. True
// only when the administrator answered Yes; a cancelled scan asks nothing.
bool agreedToDeleteAfterScan(const DocumentScan &scan, Dialogs &dialogs);

// Scans wwwrootDir for documents that carry prefix (off the window's thread,
// with a way to cancel), then asks. True when the type may be deleted. A
// blank prefix asks nothing and keeps the type.
bool mayDeleteDocType(const QString &wwwrootDir, const QString &prefix, Dialogs &dialogs);

} // namespace velmic
