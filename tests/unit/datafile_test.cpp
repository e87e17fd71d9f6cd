/*
 * Tests DataFile, DataValue and TrialList from the outside: rows written through DataFile are read
 * back with the shared readDataTable and contents helpers, or by Python's csv module, and compared
 * field by field with what was written. The DataFiles fixture sets the global AppInfo names before
 * each test and empties the experiment name afterwards, because DataFile copies them into its
 * header comments. Each test writes into its own TemporaryFolder. Most tests keep a DataFile in an
 * inner block, so the object has ended before its file is read. Other tests cover taken names,
 * column checks, a write cut short by a file-size limit, a killed child program, and the order and
 * errors of TrialList.
 */
#include "DataFile.h"
#include "DataTable.h"
#include "Exception.h"
#include "File.h"
#include "Math/Random.h"
#include "TestSupport.h"
#include "TrialList.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <sys/resource.h>

using Fovix::AppInfo;
using Fovix::DataFile;
using Fovix::DataRow;
using Fovix::DataValue;
using Fovix::TrialList;
using FovixTest::expectException;

namespace fs = std::filesystem;

namespace {

using FovixTest::awkwardNumbers;
using FovixTest::awkwardTexts;
using FovixTest::contents;
using FovixTest::readDataTable;
using FovixTest::sameBits;

// Parses a field with the test support's number parser and fails the current test, naming the
// text, when the parser reports that it did not use the whole string. The value is returned either
// way, so the caller can still compare it.
double parsed(const std::string& text) {
    bool complete = false;
    const double value = FovixTest::parsedNumber(text, &complete);
    EXPECT_TRUE(complete) << text;
    return value;
}

class DataFiles : public ::testing::Test {
protected:
    // AppInfo fields are globals shared by every test; setting them here gives each test the same
    // header lines, whatever ran before.
    void SetUp() override {
        AppInfo::appname = "Fovix";
        AppInfo::expname = "";
    }
    // Emptied again so that a test which sets expname does not pass it on to the tests that
    // follow.
    void TearDown() override { AppInfo::expname = ""; }

    // A path inside this test's own temporary folder: in("rows.txt") is the folder's path, then
    // "/rows.txt".
    std::string in(const std::string& name) const { return folder_.path() + "/" + name; }

    FovixTest::TemporaryFolder folder_;
};

}  // namespace

// ---- Rows read back exactly ----

class DataFileFormats : public DataFiles, public ::testing::WithParamInterface<DataFile::Format> {};

TEST_P(DataFileFormats, RowsReadBackExactly) {
    // The parameter also decides which separator readDataTable must split on: a comma for CSV, a
    // tab otherwise.
    const char separator = GetParam() == DataFile::CSV ? ',' : '\t';
    // This seed must come back in the header as "random seed: 4242", which the sixth comment line
    // is checked against below.
    Fovix::randomize(4242);
    AppInfo::expname = "orientation";
    std::string path;
    {
        // The name ends in .txt for both formats, and the path check after the block expects
        // DataFile to keep it unchanged.
        DataFile data(in("rows.txt"), GetParam());
        path = data.path();
        // Odd i writes LLONG_MIN and even i writes i itself, so both the most negative 64-bit
        // value and small numbers are covered: i=3 writes LLONG_MIN and i=4 writes 4.
        for (size_t i = 0; i < awkwardNumbers.size(); ++i)
            data.writeRow({{"number", awkwardNumbers[i]},
                           {"text", awkwardTexts[i % awkwardTexts.size()]},
                           {"integer", i % 2 ? LLONG_MIN : static_cast<long long>(i)},
                           {"unsigned", ULLONG_MAX},
                           {"key", 'L'}});
        // A last row with NaN, INT_MIN and the character '#', which must come back as a plain
        // field.
        data.writeRow(
            {{"number", std::nan("")}, {"text", "last"}, {"integer", INT_MIN}, {"unsigned", 0u}, {"key", '#'}});
        // rows() counts data rows only, not the header: one per awkward number, plus the NaN row.
        EXPECT_EQ(data.rows(), static_cast<int>(awkwardNumbers.size()) + 1);
        // No columns were declared, so the columns are those of the first row, in the order given.
        EXPECT_EQ(data.columns(), (std::vector<std::string>{"number", "text", "integer", "unsigned", "key"}));
    }
    // The path was copied inside the block because data no longer exists here.
    EXPECT_EQ(path, in("rows.txt"));

    const FovixTest::DataTable table = readDataTable(contents(path), separator);
    // ASSERT rather than EXPECT, so the test stops here before it indexes comments and records of
    // a table that is not whole.
    ASSERT_TRUE(table.whole);
    // Six header comments in a fixed order: title, date, program, appname, expname and random
    // seed.
    ASSERT_EQ(table.comments.size(), 6u);
    EXPECT_EQ(table.comments[0], "# Fovix data file");
    // A stamp is four digits, then two-digit fields joined by '-', a space and ':'. The date line
    // must carry it twice, local time first, then UTC.
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
    EXPECT_TRUE(std::regex_match(table.comments[1], std::regex("# date: " + stamp + " local, " + stamp + " UTC")))
        << table.comments[1];
    // The program line must be the running executable's path, read here from /proc/self/exe.
    EXPECT_EQ(table.comments[2], "# program: " + fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(table.comments[3], "# appname: Fovix");
    EXPECT_EQ(table.comments[4], "# expname: orientation");
    EXPECT_EQ(table.comments[5], "# random seed: 4242");
    // One header record, one record per awkward number, and the NaN row.
    ASSERT_EQ(table.records.size(), awkwardNumbers.size() + 2);
    EXPECT_EQ(table.records[0], (std::vector<std::string>{"number", "text", "integer", "unsigned", "key"}));
    for (size_t i = 0; i < awkwardNumbers.size(); ++i) {
        const std::vector<std::string>& record = table.records[i + 1];
        ASSERT_EQ(record.size(), 5u) << i;
        // The text must parse completely, as parsed() checks, and its value is compared with
        // sameBits rather than with ==.
        EXPECT_TRUE(sameBits(parsed(record[0]), awkwardNumbers[i])) << record[0];
        EXPECT_EQ(record[1], awkwardTexts[i % awkwardTexts.size()]);
        // Odd rows must hold LLONG_MIN in decimal, and even rows the row's own index.
        EXPECT_EQ(record[2], i % 2 ? "-9223372036854775808" : std::to_string(i));
        EXPECT_EQ(record[3], "18446744073709551615");
        EXPECT_EQ(record[4], "L");
    }
    // NaN never equals itself, so the last number is only checked to parse as a NaN.
    EXPECT_TRUE(std::isnan(parsed(table.records.back()[0])));
    EXPECT_EQ(table.records.back()[2], "-2147483648");
    EXPECT_EQ(table.records.back()[4], "#");
}

// Texts a spreadsheet would evaluate are written in the safe form (an
// apostrophe in front, in quotes): Python's csv reads each back as the
// apostrophe and the text, so no field starts a formula; taking the
// apostrophe off as DataFile.h says gives every text back; all other texts
// and every number, -1.5 among them, are read back byte for byte.
TEST_P(DataFileFormats, FormulaTextsAreWrittenSoThatNoSpreadsheetEvaluatesThem) {
    // csv picks both the file's extension and the separator passed to Python.
    const bool csv = GetParam() == DataFile::CSV;
    // Each text begins with -, =, + or @, with a tab or a CR, or with apostrophes already in front
    // of such a character. Each is expected to be read back with exactly one more apostrophe in
    // front. Texts that start like a number but are not one, such as -1.5.5 and +1e, belong here
    // too.
    const std::vector<std::string> formulas = {"=1+1",
                                               "+1+1",
                                               "-1+1",
                                               "@SUM(1,1)",
                                               "=HYPERLINK(\"http://example.invalid\",\"click\")",
                                               "-2+3+cmd|' /C calc'!A0",
                                               "\t=1+1",
                                               "\r=1+1",
                                               "=",
                                               "-",
                                               "-1.5.5",
                                               "+1e",
                                               "'=1+1",
                                               "''@x"};
    // Texts that must be written unchanged: numbers in text form such as -1.5 and .5, which match
    // plainNumber below; an apostrophe with no trigger character after it; a trigger character
    // that is not the first one.
    std::vector<std::string> plain = {"-1.5", "+3", "-2e-3", ".5", "-7.", "'tis", "a=b", "1+1", " =1", "'"};
    plain.insert(plain.end(), awkwardTexts.begin(), awkwardTexts.end());
    // Row i gets numbers[i % 5]. All five are negative, so their written form starts with '-' and
    // must still stay bare.
    const std::vector<double> numbers = {-1.5, -45, -0.0, -1e-300, -std::numeric_limits<double>::infinity()};
    std::string path;
    {
        // The declared columns fix the order kind, text, number from the start.
        DataFile data(in(csv ? "typed.csv" : "typed.tsv"), {"kind", "text", "number"}, GetParam());
        path = data.path();
        for (size_t i = 0; i < formulas.size() + plain.size(); ++i) {
            // The first formulas.size() rows (14) carry formula texts and the rest plain texts, so
            // i=14 writes plain[0], which is -1.5.
            const bool formula = i < formulas.size();
            data.writeRow({{"kind", formula ? "formula" : "plain"},
                           {"text", formula ? formulas[i] : plain[i - formulas.size()]},
                           {"number", numbers[i % numbers.size()]}});
        }
    }

    // Each field as Python's csv reads it, and with the apostrophe taken off
    // by the rule of DataFile.h; both hex-encoded, one record per line.
    const std::string script = R"py(
import csv, re, sys
with open(sys.argv[1], newline='') as f:
    rows = csv.reader((l for l in f if not l.startswith('#')), delimiter=sys.argv[2])
    for row in rows:
        print(' '.join(x.encode().hex() + ':' + re.sub(r"^'(?='*[-=+@\t\r])", '', x).encode().hex()
                       for x in row))
)py";
    // Needs python3 at /usr/bin/python3. It skips lines starting with '#' and prints each field in
    // hex twice, once as read and once with the apostrophe rule applied, so tabs, CRs and quotes
    // pass through standard output unchanged.
    const auto python = FovixTest::runProgram("/usr/bin/python3", {"-c", script, path, csv ? "," : "\t"});
    ASSERT_EQ(python.exitStatus, 0) << python.errors;
    // Turns hex back into bytes two digits at a time; the i + 1 bound drops an odd last digit.
    auto unhex = [](const std::string& hex) {
        std::string text;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return text;
    };
    // One entry per CSV record. Each field is held as the pair (as read, with the apostrophe taken
    // off).
    std::vector<std::vector<std::pair<std::string, std::string>>> records;
    std::istringstream lines(python.output);
    for (std::string line; std::getline(lines, line);) {
        records.emplace_back();
        std::istringstream fields(line);
        // Hex contains no spaces, so splitting on whitespace splits fields exactly. An empty field
        // arrives as ":" and gives two empty strings.
        for (std::string field; fields >> field;) {
            const size_t colon = field.find(':');
            records.back().emplace_back(unhex(field.substr(0, colon)), unhex(field.substr(colon + 1)));
        }
    }
    // The header record, plus one record for each row written.
    ASSERT_EQ(records.size(), 1 + formulas.size() + plain.size());
    // evaluable matches a field whose first byte is -, =, +, @, a tab or a CR. plainNumber matches
    // an optional sign, then digits with an optional point and digits, or a point and digits, then
    // an optional exponent: -1.5 and -7. match, while -1.5.5 and +1e do not.
    const std::regex evaluable("^[-=+@\t\r].*", std::regex::extended);
    const std::regex plainNumber("^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$", std::regex::extended);
    for (size_t i = 0; i < formulas.size() + plain.size(); ++i) {
        const auto& record = records[i + 1];
        ASSERT_EQ(record.size(), 3u) << i;
        const bool formula = i < formulas.size();
        const std::string& text = formula ? formulas[i] : plain[i - formulas.size()];
        // As csv reads it, a formula text carries one extra apostrophe and a plain text none.
        EXPECT_EQ(record[1].first, formula ? "'" + text : text);
        // With the apostrophe rule applied, both kinds give back exactly the text written.
        EXPECT_EQ(record[1].second, text);
        // Neither the kind field nor the text field may start with a trigger character, unless the
        // whole field is a plain number such as -1.5.
        for (const auto& field : {record[0], record[1]})  // the texts as a spreadsheet would see them
            EXPECT_TRUE(!std::regex_match(field.first, evaluable) || std::regex_match(field.first, plainNumber))
                << field.first;
        // Numbers are written exactly as DataValue::text() renders them, and they parse back to
        // the same bits.
        EXPECT_EQ(record[2].first, DataValue(numbers[i % numbers.size()]).text());
        EXPECT_TRUE(sameBits(parsed(record[2].first), numbers[i % numbers.size()]));
    }
    // In the file itself: the safe form is quoted, numbers are bare.
    const std::string text = contents(path);
    // The first formula row, i=0, must appear with its apostrophe form inside double quotes and
    // with its number -1.5 bare.
    EXPECT_NE(text.find(csv ? "formula,\"'=1+1\",-1.5\n" : "formula\t\"'=1+1\"\t-1.5\n"), std::string::npos);
    // The first plain row's text -1.5 must appear bare and unquoted, straight after the kind.
    EXPECT_NE(text.find(csv ? "\nplain,-1.5," : "\nplain\t-1.5\t"), std::string::npos);
}

// Runs every DataFileFormats test once per format, and the generated test names end in TSV or CSV.
INSTANTIATE_TEST_SUITE_P(Formats, DataFileFormats, ::testing::Values(DataFile::TSV, DataFile::CSV),
                         [](const auto& info) { return info.param == DataFile::CSV ? "CSV" : "TSV"; });

TEST_F(DataFiles, NumbersTakeTheirShortestExactForm) {
    // Each double is written in the shortest text that parses back to it: 1.0/3 needs sixteen
    // threes, 1e300 takes exponent form, -0 keeps its sign, and true is written as 1.
    EXPECT_EQ(DataValue(0.1).text(), "0.1");
    EXPECT_EQ(DataValue(1.0 / 3).text(), "0.3333333333333333");
    EXPECT_EQ(DataValue(1e300).text(), "1e+300");
    EXPECT_EQ(DataValue(-0.0).text(), "-0");
    EXPECT_EQ(DataValue(45).text(), "45");
    EXPECT_EQ(DataValue(true).text(), "1");
    EXPECT_EQ(DataValue(412.80551699999996).number(), 412.80551699999996);
    // A string of digits stays text: isNumber() follows how the value was made, not what it
    // contains.
    EXPECT_FALSE(DataValue("45").isNumber());
    // number() on a text value throws an ARGUMENT ERROR from DataValue that quotes the text.
    expectException([] { DataValue("left").number(); }, typeid(DataValue), "ARGUMENT ERROR",
                    "the value \"left\" is not a number.");
}

TEST_F(DataFiles, OnlyFieldsThatNeedItAreQuoted) {
    std::string path;
    {
        DataFile data(in("plain.csv"), {"a", "b", "c"}, DataFile::CSV);
        // Only the third field is quoted, because it holds a quote and a comma, and its inner
        // quotes are doubled. The space in "x y" needs no quotes.
        data.writeRow({{"a", 1.5}, {"b", "x y"}, {"c", "say \"hi\", twice"}});
        path = data.path();
    }
    const std::string text = contents(path);
    // Everything from the header line on is compared; searching for "\na," skips the comment lines
    // before it.
    EXPECT_EQ(text.substr(text.find("\na,") + 1), "a,b,c\n1.5,x y,\"say \"\"hi\"\", twice\"\n");
}

// ---- Never overwrites ----

TEST_F(DataFiles, ASecondOpenOfTheSameNameLeavesTheFirstFileAlone) {
    // first stays open while later DataFiles are made with the same name.
    DataFile first(in("session.tsv"));
    first.writeRow({{"trial", 1}, {"rt", 0.5}});
    const std::string firstText = contents(in("session.tsv"));

    // A taken name gets _2, then _3, placed before the extension.
    DataFile second(in("session.tsv"));
    EXPECT_EQ(second.path(), in("session_2.tsv"));
    second.writeRow({{"other", "x"}});
    DataFile third(in("session.tsv"));
    EXPECT_EQ(third.path(), in("session_3.tsv"));
    // Opening further files under the name leaves the first file untouched.
    EXPECT_EQ(contents(in("session.tsv")), firstText);

    // first keeps writing to session.tsv, not to a numbered name: its header plus two rows give
    // three records, while session_2.tsv holds its header plus one row.
    first.writeRow({{"trial", 2}, {"rt", 0.25}});
    EXPECT_EQ(readDataTable(contents(in("session.tsv")), '\t').records.size(), 3u);
    EXPECT_EQ(readDataTable(contents(in("session_2.tsv")), '\t').records.size(), 2u);
}

TEST_F(DataFiles, TheNumberGoesBeforeTheExtensionOfTheFileName) {
    // dir.d puts a dot in a folder name, and that dot must not count as the file's extension.
    fs::create_directory(in("dir.d"));
    std::ofstream(in("dir.d/data")) << "kept";
    std::ofstream(in("dir.d/.hidden")) << "kept";
    // With no extension the number goes at the end, and a leading dot, as in .hidden, is no
    // extension either.
    EXPECT_EQ(DataFile(in("dir.d/data")).path(), in("dir.d/data_2"));
    EXPECT_EQ(DataFile(in("dir.d/.hidden")).path(), in("dir.d/.hidden_2"));
    EXPECT_EQ(contents(in("dir.d/data")), "kept");
}

TEST_F(DataFiles, ThePathTagsAreResolvedAndMissingFoldersMade) {
    AppInfo::expname = "orientation";
    // %EXPNAME_ and %TIME_ are replaced in the file name, and the two folders that do not exist
    // yet must be made.
    DataFile data(in("new/folders/%EXPNAME_%TIME_.tsv"));
    const std::string name = fs::path(data.path()).filename().string();
    EXPECT_EQ(fs::path(data.path()).parent_path(), fs::path(in("new/folders")));
    // The time changes from run to run, so only the name's length and its start, the experiment
    // name then "20", are checked.
    EXPECT_EQ(name.size(), std::string("orientation20240315_140502.tsv").size()) << name;
    EXPECT_EQ(name.rfind("orientation20", 0), 0u) << name;
    // A made folder gets owner_all, which is read, write and search for the owner and nothing for
    // anyone else.
    EXPECT_EQ(fs::status(in("new")).permissions(), fs::perms::owner_all);
}

TEST_F(DataFiles, AFileThatCannotBeCreatedIsReportedWithTheReason) {
    // A regular file sits where a folder is needed, so creation fails and the system's reason is
    // added to the message.
    std::ofstream(in("plain")) << "a file, not a folder";
    expectException([&] { DataFile data(in("plain/data.tsv")); }, typeid(DataFile), "FILE ACCESS ERROR",
                    "cannot create the data file \"" + in("plain/data.tsv") + "\": Not a directory.");
}

// ---- Columns ----

TEST_F(DataFiles, UnknownAndMissingColumnsAreRefusedAndTheRowKept) {
    // With declared columns, set() and writeRow() check every name against them.
    DataFile declared(in("declared.tsv"), {"trial", "rt", "response"});
    const std::string before = contents(declared.path());
    // An unknown name is refused, and the message lists the declared columns in their order.
    expectException([&] { declared.set("rt2", 1.0); }, typeid(DataFile), "ARGUMENT ERROR",
                    "unknown column \"rt2\" (the columns are: trial, rt, response).");
    expectException(
        [&] {
            // The batch is refused as a whole: trial is not set either, as the missing-column
            // error below shows.
            declared.set({{"trial", 1}, {"size", 3}});
        },
        typeid(DataFile), "ARGUMENT ERROR", "unknown column \"size\" (the columns are: trial, rt, response).");
    declared.set("rt", 0.5);
    // Only rt is set, so writeRow names the first declared column that has no value.
    expectException([&] { declared.writeRow(); }, typeid(DataFile), "ARGUMENT ERROR",
                    "missing column \"trial\" in the row.");
    // Refused rows write nothing; the file still holds only what construction wrote.
    EXPECT_EQ(contents(declared.path()), before);  // nothing of the refused rows written
    // set() returns the file, so calls chain. The rt set before the failed writeRow is still
    // pending and is written as 0.5.
    declared.set("response", "left").set("trial", 1);
    declared.writeRow();
    const FovixTest::DataTable table = readDataTable(contents(declared.path()), '\t');
    ASSERT_EQ(table.records.size(), 2u);
    // Values come out in declared order, not in the order they were set.
    EXPECT_EQ(table.records[1], (std::vector<std::string>{"1", "0.5", "left"}));

    // Without declared columns, the first row written fixes them.
    DataFile byFirstRow(in("first.tsv"));
    // writeRow() with nothing set is refused, because no columns exist yet.
    expectException([&] { byFirstRow.writeRow(); }, typeid(DataFile), "ARGUMENT ERROR", "a row without values.");
    byFirstRow.writeRow({{"rt", 0.5}, {"response", "left"}});
    expectException(
        [&] {
            // Later rows must use exactly the first row's columns: an extra name is unknown, and a
            // left-out name is missing.
            byFirstRow.writeRow({{"rt", 0.4}, {"key", "j"}});
        },
        typeid(DataFile), "ARGUMENT ERROR", "unknown column \"key\" (the columns are: rt, response).");
    expectException(
        [&] {
            byFirstRow.writeRow({{"rt", 0.4}});
        },
        typeid(DataFile), "ARGUMENT ERROR", "missing column \"response\" in the row.");
    // Refused rows are not counted.
    EXPECT_EQ(byFirstRow.rows(), 1);
}

TEST_F(DataFiles, DeclaredColumnsMustBeNamedOnce) {
    struct Case {
        std::vector<std::string> columns;
        std::string message;
    };
    // Each column list is refused at construction with its own message: an empty list, an empty
    // name and a repeated name.
    for (const Case& c :
         {Case{{}, "a data file needs at least one column."}, Case{{"rt", ""}, "a column needs a name."},
          Case{{"rt", "key", "rt"}, "column \"rt\" named twice."}})
        expectException([&] { DataFile data(in("columns.tsv"), c.columns); }, typeid(DataFile), "ARGUMENT ERROR",
                        c.message);
    // The refused constructions leave no file behind.
    EXPECT_FALSE(fs::exists(in("columns.tsv")));
}

// ---- A failed write loses nothing written before and keeps the row ----

TEST_F(DataFiles, ARowThatCannotBeWrittenIsCutAgainAndStaysInProgress) {
    DataFile data(in("full.tsv"), {"trial", "text"});
    data.writeRow({{"trial", 1}, {"text", "short"}});
    const std::string before = contents(data.path());

    // The file may grow by 10 more bytes only: the next row is written in part, then refused.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored above, so going past the limit makes the write fail with an error instead
    // of ending the process.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // The soft limit is the current file size plus 10 bytes, so the row with 100 x's can only be
    // written in part.
    limit.rlim_cur = before.size() + 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        data.writeRow({{"trial", 2}, {"text", std::string(100, 'x')}});
        // Reaching this line means the write was accepted. The test is marked failed but goes on,
        // so the limit is still restored.
        ADD_FAILURE() << "no exception";
    } catch (const Fovix::Exception& e) {
        EXPECT_EQ(e.to_s(), "Fovix::DataFile [FILE ACCESS ERROR] cannot write to the data file \"" + data.path() +
                                "\": File too large.");
    }
    // The limit and the signal are restored before any check, so nothing after this runs under
    // them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    // The part of the row already written is cut off again, and the file is byte for byte as
    // before.
    EXPECT_EQ(contents(data.path()), before);
    EXPECT_EQ(data.rows(), 1);
    // With no arguments, writeRow() writes the pending row, which survived the failure.
    data.writeRow();  // the same row, now that there is room
    EXPECT_EQ(contents(data.path()), before + "2\t" + std::string(100, 'x') + "\n");
}

// ---- A killed program keeps every finished row ----

TEST_F(DataFiles, AProgramKilledAfterRow37LeavesExactly37WholeRows) {
    // The probe's environment sets the data path with an %EXPNAME_ tag, the number of rows and the
    // experiment name, and points HOME into the temporary folder.
    const auto result = FovixTest::runProgram(FovixTest::testProgram("datafile_probe"), {},
                                              {"HOME=" + folder_.path(), "FOVIX_DATA_PATH=" + in("%EXPNAME_.tsv"),
                                               "FOVIX_DATA_ROWS=37", "FOVIX_DATA_EXPNAME=killed", "DISPLAY"});
    // SIGKILL gives the program no chance to tidy up, so every row checked below must already be
    // in the file when the program is killed.
    EXPECT_EQ(result.signal, SIGKILL) << result.output << result.errors;
    // The probe prints the resolved path, and it must be killed.tsv in the temporary folder.
    EXPECT_NE(result.output.find("path " + in("killed.tsv") + "\n"), std::string::npos) << result.output;

    const FovixTest::DataTable table = readDataTable(contents(in("killed.tsv")), '\t');
    EXPECT_TRUE(table.whole);
    ASSERT_EQ(table.comments.size(), 6u);
    // The program line names the probe, not this test binary.
    EXPECT_EQ(table.comments[2], "# program: " + FovixTest::testProgram("datafile_probe"));
    EXPECT_EQ(table.comments[4], "# expname: killed");
    // The probe reports seed 1, and the header must say the same.
    EXPECT_NE(result.output.find("seed 1\n"), std::string::npos) << result.output;
    EXPECT_EQ(table.comments[5], "# random seed: 1");
    ASSERT_EQ(table.records.size(), 1u + 37u);
    EXPECT_EQ(table.records[0], (std::vector<std::string>{"trial", "orientation", "contrast", "rt", "response"}));
    // The probe's trial order is rebuilt here: seed 1, the same two factors with 4 repetitions,
    // shuffled with seed 1.
    Fovix::randomize(1);
    TrialList trials({{"orientation", {-45, 45}}, {"contrast", {0.05, 0.1, 0.2, 0.4, 0.8}}}, 4);
    trials.shuffle(1);
    // Row r must hold trial r's levels. Its rt is 400 + r/3, so row 3 has 401, and odd rows answer
    // left.
    for (int row = 1; row <= 37; ++row, trials.next()) {
        const std::vector<std::string>& record = table.records[row];
        ASSERT_EQ(record.size(), 5u) << row;
        EXPECT_EQ(record[0], std::to_string(row));
        EXPECT_EQ(record[1], trials["orientation"].text());
        EXPECT_EQ(record[2], trials["contrast"].text());
        // Exact equality: the double the probe wrote must survive the trip through the text.
        EXPECT_EQ(parsed(record[3]), 400 + row / 3.0);
        EXPECT_EQ(record[4], row % 2 ? "left" : "right");
    }
}

// ---- Trial lists ----

TEST(TrialLists, CrossedFactorsListEveryCombinationNTimesFirstFactorSlowest) {
    // 2 orientations × 5 contrasts × 2 repetitions = 20 trials.
    TrialList trials({{"orientation", {-45, 45}}, {"contrast", {0.05, 0.1, 0.2, 0.4, 0.8}}}, 2);
    EXPECT_EQ(trials.size(), 20);
    EXPECT_EQ(trials.columns(), (std::vector<std::string>{"orientation", "contrast"}));
    std::vector<std::string> listed;
    for (; !trials.finished(); trials.next()) {
        // At every step, position plus remaining equals the total.
        EXPECT_EQ(trials.position() + trials.remaining(), 20);
        listed.push_back(trials["orientation"].text() + "/" + trials["contrast"].text());
    }
    EXPECT_EQ(trials.remaining(), 0);
    EXPECT_EQ(trials.position(), 20);
    // Unshuffled, the first factor changes slowest, and the second repetition repeats the whole
    // block of ten rather than each trial twice in a row.
    const std::vector<std::string> once = {"-45/0.05", "-45/0.1", "-45/0.2", "-45/0.4", "-45/0.8",
                                           "45/0.05",  "45/0.1",  "45/0.2",  "45/0.4",  "45/0.8"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(listed, twice);
}

// The conditions of a whole walk through the list.
std::vector<int> walk(TrialList& trials) {
    // Walks from the current position to the end, so for a whole walk the list must be back at its
    // start, as shuffle leaves it.
    std::vector<int> order;
    for (; !trials.finished(); trials.next())
        order.push_back(trials.condition());
    return order;
}

TEST(TrialLists, AFixedSeedRepeatsTheOrderWithEveryConditionNTimes) {
    const std::vector<std::string> columns = {"orientation", "contrast", "label"};
    std::vector<std::vector<DataValue>> table;
    // Seven conditions, each with a number, a fraction and a one-letter label.
    for (int i = 0; i < 7; ++i)
        table.push_back({i * 15, 0.1 * (i + 1), std::string(1, static_cast<char>('a' + i))});
    // 5 repetitions of 7 conditions give 35 trials.
    TrialList trials(columns, table, 5);

    // shuffle(seed) records the seed and starts again at the first trial, so two walks with the
    // same seed give the same order.
    trials.shuffle(31);
    EXPECT_EQ(trials.seed(), 31u);
    const std::vector<int> first = walk(trials);
    trials.shuffle(31);
    EXPECT_EQ(walk(trials), first);
    std::map<int, int> counts;
    // Shuffling only reorders: each of the 7 conditions appears exactly 5 times.
    for (int condition : first)
        ++counts[condition];
    ASSERT_EQ(counts.size(), 7u);
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 5) << entry.first;
    trials.shuffle(32);
    // Another seed gives this list a different order.
    EXPECT_NE(walk(trials), first);

    // Without a seed the order follows the generator as seeded: the same as shuffle(seed).
    Fovix::randomize(31);
    // Without a seed, shuffle() takes one from the global generator and reports it. After
    // randomize(31) that seed is 31, so the order matches shuffle(31).
    trials.shuffle();
    EXPECT_EQ(trials.seed(), 31u);
    EXPECT_EQ(trials.position(), 0);
    EXPECT_EQ(walk(trials), first);
}

TEST(TrialLists, TheCurrentTrialIsReadByColumnName) {
    // One repetition of two conditions, in table order because nothing was shuffled.
    TrialList trials({"orientation", "key"}, {{-45, "f"}, {45, "j"}}, 1);
    EXPECT_EQ(trials["orientation"].number(), -45);
    EXPECT_EQ(trials["key"].text(), "f");
    // current() gives the trial as (name, value) pairs in column order.
    const DataRow row = trials.current();
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].first, "orientation");
    EXPECT_EQ(row[1].second.text(), "f");
    expectException([&] { trials["size"]; }, typeid(TrialList), "ARGUMENT ERROR",
                    "unknown column \"size\" (the columns are: orientation, key).");
    // Two calls to next() pass both trials. A third call past the end leaves the position at 2.
    trials.next();
    trials.next();
    EXPECT_TRUE(trials.finished());
    trials.next();
    EXPECT_EQ(trials.position(), 2);
    // Once every trial is done, reading any column throws, and the message gives the trial count.
    expectException([&] { trials["key"]; }, typeid(TrialList), "ARGUMENT ERROR",
                    "no current trial: all 2 trials are done.");
}

TEST(TrialLists, BadListsAreRefused) {
    using Factor = TrialList::Factor;
    // Each case builds a bad list and expects its own ARGUMENT ERROR message.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] {
             TrialList({Factor{"orientation", {}}});
         },
         "factor \"orientation\" has no levels."},
        {[] { TrialList(std::vector<Factor>{}); }, "a trial list needs at least one column."},
        {[] {
             TrialList({Factor{"a", {1}}, Factor{"a", {2}}});
         },
         "column \"a\" named twice."},
        {[] {
             TrialList({Factor{"a", {1, 2}}}, 0);
         },
         "repetitions must be at least 1 (not 0)."},
        {[] {
             // Conditions are counted from 0 in the message: {3}, the second condition, is
             // condition 1.
             TrialList({"a", "b"}, {{1, 2}, {3}});
         },
         "condition 1 has 1 values for 2 columns."},
        {[] { TrialList({"a"}, {}); }, "a trial list needs at least one condition."},
        {[] {
             // 2 levels times INT_MAX repetitions is more trials than an int holds, and this count
             // is refused.
             TrialList({Factor{"a", {1, 2}}}, INT_MAX);
         },
         "more than 2147483647 trials."},
    };
    for (const auto& c : cases)
        expectException(c.first, typeid(TrialList), "ARGUMENT ERROR", c.second);
}
