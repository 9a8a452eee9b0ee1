// Why a run wrote no report, as the stages tell it to their caller.
//
// The stages never print. They note what went wrong here, with the fixed
// text the library prints for it, and the front (QIFValidator::Validate, the
// command-line host) decides where that text goes. Hosts look for those
// texts on standard output, so their bytes, line endings included, are part
// of the library's interface.
#ifndef ORVEL_RESULTS_RUN_FAILURE_H
#define ORVEL_RESULTS_RUN_FAILURE_H

#include <chrono>
#include <string>

namespace QIFValidation {

enum class FailureKind {
    None,
    ReportNotCreated,       // the report document could not be created
    ToolNotStarted,         // the rule-check tool could not be started
    ToolTimedOut,           // ... was stopped at its time limit
    ToolPrintedNothing,     // ... printed nothing: its output has no root element
    NoDocument,             // ... printed something the parser gave no document for
    BrokenToolOutput,       // ... failed, or printed no complete result
    WriteFailed,            // the report could not be written
    Exception,              // the XML library failed, or memory ran out
    XmlLibraryUnavailable,  // the XML library offers no DOM or serializer, or gave no element
};

// The texts the library prints, byte for byte.
inline constexpr char kToolNotStartedText[] = "popen() failed!";
inline constexpr char kNoDocumentText[] = "No document in xsltproc.exe";
inline constexpr char kNoRootNodeText[] = "No root node in xsltproc.exe";
inline constexpr char kBrokenOutputText[] = "Broken output from xsltproc.exe";
inline constexpr char kReportNotCreatedText[] = "Failed to create document ";
inline constexpr char kWriteFailedText[] = "Failed to write to document ";
inline constexpr char kExceptionText[] = "Exception: ";

struct RunFailure {
    // The first thing that went wrong: a tool that did not start is also
    // one that printed nothing, and the first is the cause.
    FailureKind kind = FailureKind::None;
    // Everything the library prints for this run, in order: "popen()
    // failed!" is followed by "No root node in xsltproc.exe", as the empty
    // output fails in turn.
    std::string printed;
    // Whether the stream is flushed after `printed` (the two report
    // failures end with a line break and a flush).
    bool flush = false;
    // Exception: the exception's message. WriteFailed: the system's reason
    // when the file layer knew one, else empty.
    std::string cause;
    // Noting the run's last exception ran out of memory: "Exception: out of
    // memory" follows what was noted before.
    bool outOfMemory = false;
    // ToolTimedOut: the limit the run was given.
    std::chrono::milliseconds timeLimit{0};

    bool Failed() const { return kind != FailureKind::None; }

    // Notes one event: its text is added to what is printed, and its kind
    // becomes the run's when none was noted before.
    void Note(FailureKind what, const std::string& text)
    {
        if (kind == FailureKind::None) kind = what;
        printed += text;
    }
    void NoteException(const std::string& message)
    {
        Note(FailureKind::Exception, kExceptionText + message + "\n");
        if (cause.empty()) cause = message;
    }
};

}  // namespace QIFValidation

#endif
