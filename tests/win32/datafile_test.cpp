// The data file on Windows, where the file is created with CREATE_NEW and each
// row flushed with FlushFileBuffers.
#include "WinTestSupport.h"

#include "../support/DataTable.h"

#include <DataFile.h>
#include <Exception.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

using namespace Fovix;
using FovixTest::contents;
using FovixTest::readDataTable;

namespace fs = std::filesystem;

namespace {

// Each test works in a folder of its own under the temporary folder, made the
// current directory: the files are named relative to it, since the path tags'
// decoding drops the colon of a drive letter typed in a path.
class WindowsDataFile : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("fovix-data-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(folder_);
    }

    fs::path saved_, folder_;
};

}  // namespace

TEST_F(WindowsDataFile, RowsReadBackExactlyInBothFormats) {
    for (const DataFile::Format format : {DataFile::TSV, DataFile::CSV}) {
        std::string path;
        {
            DataFile data("rows.txt", format);
            path = data.path();
            for (size_t i = 0; i < FovixTest::awkwardNumbers.size(); ++i)
                data.writeRow({{"number", FovixTest::awkwardNumbers[i]},
                               {"text", FovixTest::awkwardTexts[i % FovixTest::awkwardTexts.size()]}});
        }
        const auto table = readDataTable(contents(path), format == DataFile::CSV ? ',' : '\t');
        ASSERT_TRUE(table.whole);
        ASSERT_EQ(table.comments.size(), 6u);
        EXPECT_EQ(table.comments[2], "# program: " + FovixWinTest::ownFolder() + "datafile_test.exe");
        ASSERT_EQ(table.records.size(), FovixTest::awkwardNumbers.size() + 1);
        for (size_t i = 0; i < FovixTest::awkwardNumbers.size(); ++i) {
            ASSERT_EQ(table.records[i + 1].size(), 2u) << i;
            EXPECT_TRUE(FovixTest::sameBits(FovixTest::parsedNumber(table.records[i + 1][0]),
                                            FovixTest::awkwardNumbers[i]))
                << table.records[i + 1][0];
            EXPECT_EQ(table.records[i + 1][1], FovixTest::awkwardTexts[i % FovixTest::awkwardTexts.size()]);
        }
    }
}

TEST_F(WindowsDataFile, ASecondOpenOfTheSameNameLeavesTheFirstFileAlone) {
    DataFile first("session.tsv");
    first.writeRow({{"trial", 1}});
    const std::string firstText = contents("session.tsv");
    DataFile second("session.tsv");
    EXPECT_EQ(second.path(), "session_2.tsv");
    second.writeRow({{"other", "x"}});
    EXPECT_EQ(contents("session.tsv"), firstText);
    // The file stays readable by other programs while it is open.
    first.writeRow({{"trial", 2}});
    EXPECT_EQ(readDataTable(contents("session.tsv"), '\t').records.size(), 3u);
}

TEST_F(WindowsDataFile, AProgramEndedAfterRow37LeavesExactly37WholeRows) {
    SetEnvironmentVariableA("FOVIX_DATA_PATH", "ended.tsv");
    SetEnvironmentVariableA("FOVIX_DATA_ROWS", "37");
    const auto result = FovixWinTest::runProgram(FovixWinTest::testProgram("win_datafile_probe"), "", 60);
    SetEnvironmentVariableA("FOVIX_DATA_PATH", nullptr);
    SetEnvironmentVariableA("FOVIX_DATA_ROWS", nullptr);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 9u);
    const auto table = readDataTable(contents("ended.tsv"), '\t');
    EXPECT_TRUE(table.whole);
    ASSERT_EQ(table.records.size(), 1u + 37u);
    for (int row = 1; row <= 37; ++row) {
        ASSERT_EQ(table.records[row].size(), 3u) << row;
        EXPECT_EQ(table.records[row][0], std::to_string(row));
        EXPECT_EQ(FovixTest::parsedNumber(table.records[row][1]), 400 + row / 3.0);
    }
}
