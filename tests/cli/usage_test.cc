// What the host offers people debugging their calls: the help text, one method's shape, and a
// trace of a session in which no password is readable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/talvex_session.h"

namespace {

using nlohmann::json;
using tlxtest::runHost;
using tlxtest::ScratchDir;
namespace fs = std::filesystem;

TEST(Usage, HelpNamesEveryCommandAndOption) {
  for (const char* flag : {"--help", "-h", "help"}) {
    auto r = runHost({flag}, "");
    EXPECT_EQ(r.exitCode, 0) << flag;
    for (const char* word : {"talvex session", "--max-line", "--max-depth", "--trace FILE", "talvex call",
                             "talvex methods NAME", "{\"var\": \"name\"}", "\"as\": \"name\""})
      EXPECT_NE(r.out.find(word), std::string::npos) << flag << " lacks " << word;
  }
}

// `methods NAME` as text, and the whole type library as a table and as JSON.
TEST(Usage, MethodsDescribeTheTypeLibrary) {
  const std::pair<const char*, const char*> cases[] = {
      {"texTFileToArray", "Function TextFileToArray(strTextFile As String, varArray As Variant, "},
      {"TextFileToArray", "  dispatch identifier 0x6003003B, built\n"},
      {"TextFileToArray", "  strDelimiter           String           optional, default \",\", by value\n"},
      {"TextFileToArray", "  returns                Integer, one of these status codes:\n"
                          "  1                      done\n"
                          "  -1                     the file cannot be opened for reading\n"},
      {"AttributesToFile", "Integer, a count (0 or more) or one of these status codes:\n"},
      {"ZoomScaled", "tlxZoomScaleAbsolute = 0, tlxZoomScaleRelative = 1"},  // an enumeration's constants
      {"AboutBox", "  returns                nothing\n"},
  };
  for (const auto& [name, text] : cases) {
    auto r = runHost({"methods", name}, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
  }
  auto unknown = runHost({"methods", "NoSuchMethod"}, "");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(unknown.out.empty());
  EXPECT_NE(unknown.err.find("no method \"NoSuchMethod\""), std::string::npos);

  auto table = runHost({"methods"}, "");
  EXPECT_NE(table.out.find("0x60030000"), std::string::npos);
  EXPECT_NE(table.out.find("Function Zoom(dblStartPtX As Double"), std::string::npos);
  EXPECT_NE(table.out.find("100 methods"), std::string::npos);
  const json methods = json::parse(runHost({"methods", "--json"}, "").out);
  ASSERT_EQ(methods.size(), 100u);
  EXPECT_EQ(methods[0]["dispid"], 0x60030000);
  for (auto& m : methods) {
    // A method whose binding went missing would answer E_NOTIMPL instead of working.
    EXPECT_TRUE(m["built"].get<bool>()) << m["name"];
    if (m["name"] != "TextFileToArray") continue;
    EXPECT_EQ(m["params"][2], json({{"name", "strDelimiter"}, {"type", "String"}, {"optional", true},
                                    {"default", ","}, {"byval", true}}));
    EXPECT_EQ(m["params"][0]["default"], nullptr);
    EXPECT_EQ(m["result"], "Integer");
    EXPECT_EQ(m["status_codes"][1], json({{"code", -1}, {"meaning", "the file cannot be opened for reading"}}));
  }
}

TEST(Usage, TraceHoldsEveryRequestAndAnswerWithPasswordsMasked) {
  const ScratchDir dir("talvex-trace");
  const fs::path trace = dir.path() / "trace.txt";
  const std::vector<std::string> requests = {
      R"({"call":"DatabaseTableToArray","args":["nodsn","select 1",{"var":"a"},"sa","hunter2"]})",
      R"({"call":"DatabaseTableToArray","args":["nodsn","select 1",{"var":"a"}],"named":{"STRPASSWORD":"hunter3"}})",
      R"({"let":"dbPassword","value":"hunter4"})",
      R"({"let":"conn","value":"Driver=x;UID=sa;PWD={hun;ter5};Password=hunter6;Port=5"})",
      R"({"let":"url","value":"ftp://user:hunter7@127.0.0.1/dir"})",
      "not json Password=hunter8;",
      R"({"call":"AboutBox"})",
      // The outside objects' own parameters and properties, by position as well as by name.
      R"({"create":"ADODB.Connection","as":"cn"})",
      R"({"on":"cn","call":"Open","args":["nodsn","sa","hunter9"]})",
      R"({"create":"Excel.Application","as":"xl"})",
      R"({"on":"xl","get":"Workbooks","as":"books"})",
      R"({"on":"books","call":"Open","args":["/nonexistent.xlsx",0,false,1,"hunter10","hunter11"]})",
      R"({"create":"Word.Application","as":"wd"})",
      R"({"on":"wd","get":"Documents","as":"docs"})",
      R"({"on":"docs","call":"Open","args":["/nonexistent.docx",false,false,false,"hunter12"]})",
      R"({"create":"InetCtls.Inet","as":"inet"})",
      R"({"on":"inet","put":"Password","value":"hunter13"})",
      R"({"on":"inet","get":"Password","as":"secret"})",
      R"({"let":"copy","value":{"var":"secret"}})",
      R"({"on":"inet","put":"password","value":1234567})",
  };
  std::string input;
  for (auto& r : requests) input += r + "\n";
  auto r = runHost({"session", "--trace", trace.string()}, input + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(tlxtest::parseAnswers(r.out).size(), requests.size()) << "tracing leaves the answers alone";
  EXPECT_NE(r.out.find("hunter4"), std::string::npos) << "only the trace is masked";

  const std::string text = tlxtest::readFile(trace);
  for (int i = 2; i <= 13; ++i) EXPECT_EQ(text.find("hunter" + std::to_string(i)), std::string::npos) << i << text;
  EXPECT_EQ(text.find("1234567"), std::string::npos) << text;
  EXPECT_NE(r.out.find("hunter13"), std::string::npos) << "the property reads back";

  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2 * requests.size()) << "the blank line is neither request nor answer";
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 2), i % 2 ? "< " : "> ") << i;
  EXPECT_EQ(lines[0].rfind(R"(> {"call":"DatabaseTableToArray","args":)", 0), 0u) << "members in the order sent";
  EXPECT_EQ(json::parse(lines[0].substr(2))["args"], json::parse(R"(["nodsn","select 1",{"var":"a"},"sa","***"])"));
  EXPECT_EQ(json::parse(lines[7].substr(2))["vars"]["conn"], "Driver=x;UID=sa;PWD=***;Password=***;Port=5");
  EXPECT_EQ(json::parse(lines[9].substr(2))["vars"]["url"], "ftp://user:***@127.0.0.1/dir");
  EXPECT_EQ(lines[10], "> not json Password=***;");
  EXPECT_EQ(json::parse(lines[13].substr(2))["ok"], true);

  auto unwritable = runHost({"session", "--trace", "/nonexistent-dir/trace.txt"}, "{}\n");
  EXPECT_NE(unwritable.exitCode, 0);
  EXPECT_NE(unwritable.err.find("trace file"), std::string::npos) << unwritable.err;
}

}  // namespace
