// qif-validate's runs that go beyond one document and its summary: a batch
// (--report-dir), and any run that also writes JUnit or SARIF.
#ifndef QIF_VALIDATE_BATCH_RUN_H
#define QIF_VALIDATE_BATCH_RUN_H

#include "command_line.h"

namespace qifvalidate {

// True when `options` ask for such a run.
bool IsBatchRun(const RunOptions& options);

// Runs it and gives the exit status: the worst of all documents' (0 valid,
// 1 errors or findings, 2 no report), or 2 when it could not start or a
// JUnit or SARIF file could not be written.
//
// Without --report-dir the one document is validated as a plain run
// validates it, with the same lines on the terminal; the formats are
// written as well.
int RunBatch(const RunOptions& options);

}  // namespace qifvalidate

#endif
