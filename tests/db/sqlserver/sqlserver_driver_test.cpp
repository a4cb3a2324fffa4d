/*
 * Unit tests for the free helpers of the FreeTDS driver: application name, the wording and joining
 * of messages, text decoding, type and version codes, and identifier quoting. They also check a
 * connection that was never connected, so no server is needed.
 */
#include "db/sqlserver/sqlserver_driver.h"

#include <gtest/gtest.h>

#include "db/connection_info.h"

namespace {

// Both "APPNAME" and "Application Name" are read. A blank value falls back to the default, a set
// value is trimmed, and unrelated keys change nothing.
TEST(SqlServerDriver, ApplicationNameFromOptions) {
  DbConnectionInfo info;
  EXPECT_EQ(GetApplicationName(info), "Quorvels");
  info.options["APPNAME"] = "   ";
  EXPECT_EQ(GetApplicationName(info), "Quorvels");
  info.options["Application Name"] = "  Sales  ";
  EXPECT_EQ(GetApplicationName(info), "Sales");
  info.options["other"] = "x";
  EXPECT_EQ(GetApplicationName(info), "Sales");
}

TEST(SqlServerDriver, MessageTextsAndParagraphs) {
  EXPECT_EQ(NormalizeMessageText("a\r\nb\rc\n\n"), "a\nb\nc");
  EXPECT_EQ(FormatTdsServerMessage(208, 1, 16, "Invalid object name 'x'.\r\n", nullptr, 3),
            "Msg 208, Level 16, State 1, Line 3\nInvalid object name 'x'.");
  EXPECT_EQ(FormatTdsServerMessage(50000, 2, 16, "", "proc", 0), "Msg 50000, Level 16, State 2\nProcedure: proc");
  EXPECT_EQ(FormatTdsServerMessage(0, 1, 0, "printed", nullptr, 1), "printed");
  // The expected line is 70000 − 65536 = 4464, the line number cut to 16 bits.
  EXPECT_EQ(FormatTdsServerMessage(1, 1, 1, "x", nullptr, 70000), "Msg 1, Level 1, State 1, Line 4464\nx");
  EXPECT_EQ(FormatTdsLibraryError(20009, "Unable to connect", 111, "Connection refused"),
            "DB-Lib error 20009\nUnable to connect\nOS error 111: Connection refused");
  // An empty message adds no line, and OS error 0 leaves out the OS line, text included.
  EXPECT_EQ(FormatTdsLibraryError(20002, "", 0, "ignored"), "DB-Lib error 20002");

  wxString m;
  m = AppendMessageParagraph(m, "Msg 18456, Level 14, State 1\nLogin failed.");
  m = AppendMessageParagraph(m, "DB-Lib error 20002\nAdaptive Server connection failed");
  // The DB-Lib paragraph after the login message was not added. Below, a repeated paragraph, with
  // or without a trailing CRLF, and an empty one add nothing either.
  EXPECT_EQ(m, "Msg 18456, Level 14, State 1\nLogin failed.");
  m = AppendMessageParagraph(m, "(1 row affected)");
  m = AppendMessageParagraph(m, "(1 row affected)\r\n");
  m = AppendMessageParagraph(m, "");
  EXPECT_EQ(m, "Msg 18456, Level 14, State 1\nLogin failed.\n\n(1 row affected)");
  // A paragraph that only begins like an existing one is new.
  EXPECT_EQ(AppendMessageParagraph("(1 row affected)", "(1 row"), "(1 row affected)\n\n(1 row");
  EXPECT_EQ(AppendMessageParagraph("", "DB-Lib error 20002"), "DB-Lib error 20002");
}

TEST(SqlServerDriver, ClientTextFallsBackToLatin1) {
  EXPECT_EQ(DecodeClientText(nullptr), "");
  EXPECT_EQ(DecodeClientText("Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87"), wxString::FromUTF8("Zażółć"));
  // Bytes that are not valid UTF-8, such as the lone 0xE9, make the whole text decode as Latin-1.
  EXPECT_EQ(DecodeClientText("caf\xe9"), wxString(L"caf\u00e9"));
}

TEST(SqlServerDriver, TypeNamesAndVersions) {
  EXPECT_EQ(TdsTypeName(56), "INT");
  EXPECT_EQ(TdsTypeName(127), "BIGINT");
  EXPECT_EQ(TdsTypeName(43), "DATETIMEOFFSET");
  EXPECT_EQ(TdsTypeName(36), "TDS_36");
  EXPECT_EQ(TdsVersionCode(""), 0);
  EXPECT_EQ(TdsVersionCode(" AUTO "), 0);
  // The version text is trimmed. Empty text and "auto" give 0, and text that is not a known
  // version gives -1.
  EXPECT_EQ(TdsVersionCode("4.2"), 3);
  EXPECT_EQ(TdsVersionCode(" 7.4 "), 8);
  EXPECT_EQ(TdsVersionCode("8.0"), -1);
}

TEST(SqlServerDriver, IdentifierQuoting) {
  EXPECT_EQ(QuoteSqlServerIdentifier("sales"), "[sales]");
  EXPECT_EQ(QuoteSqlServerIdentifier("a]b"), "[a]]b]");
  // Each "]" is doubled and the whole name is bracketed, so the text stays one identifier whatever
  // it holds.
  EXPECT_EQ(QuoteSqlServerIdentifier("[x]; DROP TABLE t; --]"), "[[x]]; DROP TABLE t; --]]]");
}

TEST(SqlServerDriver, NotConnectedCalls) {
  FreeTdsDriver driver;
  auto connection = driver.CreateConnection();
  ASSERT_TRUE(connection);
  EXPECT_FALSE(connection->IsConnected());
  // Cancel and Disconnect are called on a connection that was never connected and must simply
  // return.
  connection->Cancel();
  connection->Disconnect();
  QueryResult result;
  wxString error;
  EXPECT_FALSE(connection->Execute("SELECT 1", &result, &error));
  EXPECT_EQ(error, "Not connected");
}

}  // namespace
