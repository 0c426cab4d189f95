#pragma once
#include "core/dialogs.h"
#include <QString>
#include <QStringList>

namespace velmic {

// Appends the bare names of the visible plain files of folder whose names end
// in ".pdf" (any letter case), in the order the file system returns them. A
// folder that cannot be listed adds nothing.
void listPdfFiles(const QString &folder, QStringList &names);

// Before a document type is deleted: looks for PDF files exactly three folder
// levels below wwwrootDir whose names contain prefix (letters a to z compared
// without case), then asks whether to delete, worded by whether one was found.
// Returns the keep flag: true unless the administrator answered Yes. A blank
// prefix asks nothing and keeps.
bool confirmDocTypeDelete(const QString &wwwrootDir, const QString &prefix, Dialogs &dialogs);

} // namespace velmic
