#pragma once

#include "cli/groupoutput.h"
#include "core/email/olrecords.h"
#include "core/scan/scanobserver.h"

#include <cstdio>

namespace kestrix::cli {

struct TMailTotals {
    TScanStatistics Statistics;
    int NotEmails = 0;
    int FoldersNotRead = 0;
    int MessagesNotRead = 0;
};

// The e-mails of a result in group order. Text: each group, then its e-mails (folder, received
// time, sender, subject, size); CSV: one row per e-mail; JSON: the groups and the totals.
void WriteMailGroups(TByteSink& out, const email::TOlMailItemList& items, const TMailTotals& totals,
                     TOutputFormat format);

} // namespace kestrix::cli
