#pragma once

#include "core/email/olscanner.h"
#include "core/results/exportlist.h"

namespace kestrix::email {

// The e-mail rows of a result as CSV or as the HTML report, in group order (Items), leaving out
// deleted e-mails (in HTML they keep their row numbers). Columns are those shown, in display order:
// folder path, group, size in bytes, sender, To line, subject, received time.
void WriteEmailExport(TByteSink& sink, TExportFormat format, const TOlScanner& scanner,
                      const TExportView& view);

// WriteEmailExport into path through a temporary file renamed over it when complete. The text
// list is not offered for e-mails: it gives an error.
TExportOutcome ExportEmailList(const QString& path, TExportFormat format, const TOlScanner& scanner,
                               const TExportView& view);

} // namespace kestrix::email
