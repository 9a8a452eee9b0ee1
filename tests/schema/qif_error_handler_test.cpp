/*
 * Checks that the error handler sorts parser diagnostics into warnings, errors and fatal errors,
 * keeps its own copies and can be emptied again. The tests call the handler directly with
 * exceptions built by one helper, without running a parser. They then read the three lists back
 * through the accessors, so a failure here points at the handler and not at parsing.
 */
#include "schema/qif_error_handler.h"

#include <memory>

#include <gtest/gtest.h>

#include "test_support.h"

using QIFValidation::QIFErrorHandler;
using testsupport::ToUtf8;
using xercesc::SAXParseException;

namespace {

SAXParseException Diagnostic(const char16_t* message, XMLFileLoc line, XMLFileLoc column)
{
    // The exception copies its strings with the Xerces memory manager, which exists only once the
    // library is initialized, so this must come before the constructor.
    testsupport::EnsureXercesInitialized();
    return SAXParseException(message, u"public", u"system", line, column);
}

TEST(QIFErrorHandler, SortsDiagnosticsByKindInArrivalOrder)
{
    QIFErrorHandler handler;
    EXPECT_TRUE(handler.Warnings().empty());
    EXPECT_TRUE(handler.Errors().empty());
    EXPECT_TRUE(handler.FatalErrors().empty());

    handler.warning(Diagnostic(u"W1", 1, 2));
    handler.error(Diagnostic(u"E1", 3, 4));
    handler.warning(Diagnostic(u"W2", 5, 6));
    handler.fatalError(Diagnostic(u"F1", 7, 8));

    // ASSERT rather than EXPECT, because the lines below index into the list and a shorter one
    // would be read out of range.
    ASSERT_EQ(handler.Warnings().size(), 2u);
    EXPECT_EQ(ToUtf8(handler.Warnings()[0].getMessage()), "W1");
    EXPECT_EQ(ToUtf8(handler.Warnings()[1].getMessage()), "W2");
    ASSERT_EQ(handler.Errors().size(), 1u);
    EXPECT_EQ(ToUtf8(handler.Errors()[0].getMessage()), "E1");
    ASSERT_EQ(handler.FatalErrors().size(), 1u);
    EXPECT_EQ(ToUtf8(handler.FatalErrors()[0].getMessage()), "F1");
    EXPECT_EQ(handler.FatalErrors()[0].getLineNumber(), 7u);
    EXPECT_EQ(handler.FatalErrors()[0].getColumnNumber(), 8u);
}

TEST(QIFErrorHandler, KeepsItsOwnCopyOfEachDiagnostic)
{
    QIFErrorHandler handler;
    {
        // The heap object dies at the closing brace, so a handler that kept a pointer or reference
        // would read freed memory in the checks below.
        auto transient = std::make_unique<SAXParseException>(Diagnostic(u"gone soon", 12, 7));
        handler.error(*transient);
    }
    // Growing the list copies the entries again; they must stay intact.
    for (int i = 0; i < 100; ++i) handler.error(Diagnostic(u"more", 1, 1));
    EXPECT_EQ(ToUtf8(handler.Errors()[0].getMessage()), "gone soon");
    EXPECT_EQ(ToUtf8(handler.Errors()[0].getSystemId()), "system");
    EXPECT_EQ(handler.Errors()[0].getLineNumber(), 12u);
    EXPECT_EQ(handler.Errors()[0].getColumnNumber(), 7u);
}

TEST(QIFErrorHandler, ResetEmptiesAllThreeLists)
{
    QIFErrorHandler handler;
    handler.resetErrors();  // on empty lists: nothing happens
    handler.warning(Diagnostic(u"w", 1, 1));
    handler.error(Diagnostic(u"e", 1, 1));
    handler.fatalError(Diagnostic(u"f", 1, 1));
    handler.resetErrors();
    EXPECT_TRUE(handler.Warnings().empty());
    EXPECT_TRUE(handler.Errors().empty());
    EXPECT_TRUE(handler.FatalErrors().empty());
}

TEST(QIFErrorHandler, FatalErrorDoesNotThrow)
{
    QIFErrorHandler handler;
    EXPECT_NO_THROW(handler.fatalError(Diagnostic(u"f", 1, 1)));
}

}  // namespace
