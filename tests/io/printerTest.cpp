// Fatal frames, result records, the progress bar and console matrices.
#include "io/printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "io/reader.h"
#include "io/resultsDirectory.h"
#include "testUtils.h"

namespace {

struct fatalCase {
    const char* name;
    // Held back as a function because the call ends the process; it has to run inside the fatal
    // check.
    std::function<void()> call;
    const char* expected; // the complete console text
};

class printerFatal : public ::testing::TestWithParam<fatalCase> {};

TEST_P(printerFatal, printsFrameAndExitsWith1) {
    // The expected text is full of asterisks, which a pattern would take as operators; literal
    // makes them match themselves.
    TARVO_EXPECT_FATAL(GetParam().call(), tarvoTest::literal(GetParam().expected));
}

const char* const terminating = "* * * Terminating tarvo simulation * * * \n\n\n";

// An empty format leaves out the part on the expected input. The size check prints its own line
// first and then the frame with an empty message. The last argument turns the name of a case into
// the name of its test, so the names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    cases, printerFatal,
    ::testing::Values(
        fatalCase{"fatalExit", [] { printer::fatalExit(); }, terminating},
        fatalCase{"fatalError", [] { printer::fatalError("bad input"); },
                  "* * * * * * * * * * * A FATAL ERROR HAS OCCURED * * * * * * * * * * *\n\n\t"
                  "bad input\n\n\n* * * Terminating tarvo simulation * * * \n\n\n"},
        fatalCase{"fatalNotFoundWithoutFormat", [] { printer::fatalNotFound("cable1.length", ""); },
                  "* * * FATAL ERROR * * * \n\tCannot find value of cable1.length in input file. "
                  "\n\n* * * Terminating tarvo simulation * * * \n\n\n"},
        fatalCase{"fatalNotFoundWithFormat",
                  [] { printer::fatalNotFound("cable1.length", "length in m"); },
                  "* * * FATAL ERROR * * * \n\tCannot find value of cable1.length in input file. "
                  "\n\nExpected input of format : \n\tcable1.length = length in m\n\n\n"
                  "* * * Terminating tarvo simulation * * * \n\n\n"},
        fatalCase{"fatalCheckSizeDiffering", [] { printer::fatalCheckSize(2, 3, "vertex1"); },
                  "Expected vector of size 3 for input vertex1. Found length 2\n"
                  "* * * * * * * * * * * A FATAL ERROR HAS OCCURED * * * * * * * * * * *\n\n\t"
                  "\n\n\n* * * Terminating tarvo simulation * * * \n\n\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(printer, fatalCheckSizeWithEqualLengthsIsSilent) {
    tarvoTest::coutCapture capture;
    // Equal sizes must return to the caller: an exit here would end the whole test program.
    printer::fatalCheckSize(3, 3, "vertex1");
    EXPECT_EQ(capture.str(), "");
}

TEST(printer, textRecords) {
    std::ostringstream out;
    // The digits come from the stream, not from printLine: 16 of them make 1/3 print as
    // 0.3333333333333333.
    out.precision(16);
    const double values[3] = {1.0, 2.5, 1.0 / 3.0};
    printer::printLine(out, 0, 0.5, 1.0, values);
    // The arguments after the stream are count, time, factor and values. The factor 10 turns 1 and
    // 2.5 into 10 and 25 but leaves the time at 1.
    printer::printLine(out, 2, 1.0, 10.0, values);
    printer::printLine(out, 3, 1e-7, 1.0, values);
    EXPECT_EQ(out.str(), "0.5\n"
                         "1\t10\t25\n"
                         "1e-07\t1\t2.5\t0.3333333333333333\n");
}

TEST(printer, binaryRecordIsTimeAndValuesAs8ByteDoubles) {
    std::ostringstream out(std::ios::out | std::ios::binary);
    const double t = 2.0;
    const double values[3] = {1.0, -2.0, 3.5};
    printer::writeDoubles(out, 1, &t);
    printer::writeDoubles(out, 3, values);
    // A count of 0 writes nothing, so the three calls give 1 + 3 doubles: 32 bytes, with no
    // separator.
    printer::writeDoubles(out, 0, values);
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 8u * 4u);
    double back[4];
    std::memcpy(back, bytes.data(), bytes.size());
    EXPECT_EQ(back[0], 2.0);
    EXPECT_EQ(back[3], 3.5);
}

struct progressCase {
    const char* name;
    double t;
    double T;
    // Filled characters drawn by earlier calls. The call takes the number by reference and leaves
    // it at the value of the next field.
    int before;
    int after;
    std::string printed;
};

class printerProgress : public ::testing::TestWithParam<progressCase> {};

TEST_P(printerProgress, drawsBarWhenItGrows) {
    const progressCase& c = GetParam();
    int counter = c.before;
    tarvoTest::coutCapture capture;
    printer::showProgress(c.t, c.T, counter);
    EXPECT_EQ(capture.str(), c.printed);
    EXPECT_EQ(counter, c.after);
}

// The carriage return lets a bar overwrite the one before. The argument must lie between 0 and 50,
// since a negative count would turn into a huge string length.
std::string bar(int filled) {
    return "\r[" + std::string(filled, '#') + std::string(50 - filled, ' ') + "]   ";
}

// The length is the whole part of 50 * t / T: 2.99 of 10 gives 14.95, so 14 characters and 28 %.
// Nothing is printed while the length stays the same, except at the end time, where the line is
// ended even if the full bar was already there. An end time of 0 prints nothing and leaves the
// counter alone.
INSTANTIATE_TEST_SUITE_P(
    cases, printerProgress,
    ::testing::Values(progressCase{"half", 5.0, 10.0, 0, 25, bar(25) + "50 %"},
                      progressCase{"sameLengthAgain", 5.0, 10.0, 25, 25, ""},
                      progressCase{"percentInStepsOf2", 2.99, 10.0, 0, 14, bar(14) + "28 %"},
                      progressCase{"belowOneCharacter", 0.1, 10.0, 0, 0, ""},
                      progressCase{"fullBarEndsLine", 10.0, 10.0, 25, 50, bar(50) + "100 %\n"},
                      progressCase{"fullBarShownBefore", 10.0, 10.0, 50, 50, "\n"},
                      progressCase{"zeroEndTime", 0.0, 0.0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(printer, consoleMatrices) {
    tarvoTest::coutCapture capture;
    printer::printMatrix(2, 2, std::vector<double>{1, 2, 3, 4.5}, "ab");
    printer::printMatrix(1, 2, std::vector<std::string>{"x", "yz"}, "names");
    // The closing rule is as long as the title line: 14 characters for "ab" and 17 for "names".
    // Numbers are led by a tab, strings are followed by two blanks.
    EXPECT_EQ(capture.str(), "----- ab -----\n"
                             "\t1\t2\n"
                             "\t3\t4.5\n"
                             "--------------\n\n"
                             "----- names -----\n"
                             "x  yz  \n"
                             "-----------------\n\n");
}

TEST(printer, streamMatrixIsRowMajor) {
    std::ostringstream out;
    // With three columns the fourth value starts the second row.
    const double values[6] = {1, 2, 3, 4, 5, 6};
    printer::printMatrix(out, 2, 3, values);
    EXPECT_EQ(out.str(), "\t1\t2\t3\n\t4\t5\t6\n");
}

// A restart at t = 2 appended in place: records 3 and 4 (times 2 and 3) of
// the first run are superseded by the second run's records.
TEST(printerCausal, cleaningKeepsLatestRecordOfEachTime) {
    tarvoTest::tempDir dir;
    dir.write("time.dat", "0\n1\n2\n3\n2\n3\n4\n");
    dir.write("line.dat", "0\ta\n1\ta\n2\ta\n3\ta\n2\tb\n3\tb\n4\tb\n");
    // Filled once from the time file and then applied to both files, whose records correspond line
    // by line.
    std::vector<bool> keep;
    {
        // The block closes the stream before makeCausal replaces the same file.
        std::ifstream time(dir.file("time.dat"));
        ASSERT_FALSE(reader::checkCausality(time, keep));
    }
    tarvoTest::coutCapture capture;
    EXPECT_TRUE(printer::makeCausal("time.dat", dir.path(), keep));
    EXPECT_TRUE(printer::makeCausal("line.dat", dir.path(), keep));
    EXPECT_EQ(capture.str(), "");
    EXPECT_EQ(tarvoTest::readFile(dir.file("time.dat")), "0\n1\n2\n3\n4\n");
    EXPECT_EQ(tarvoTest::readFile(dir.file("line.dat")), "0\ta\n1\ta\n2\tb\n3\tb\n4\tb\n");
    // A nonzero result means that no such file exists: the cleaning goes through a temporary file,
    // which must not stay behind.
    EXPECT_NE(access(dir.file(resultsDirectory::temporaryName("line.dat")).c_str(), F_OK), 0);
}

TEST(printerCausal, binaryCleaningKeepsFlaggedRecords) {
    tarvoTest::tempDir dir;
    // Records of 2, 3 and 2 doubles (time first).
    const double records[7] = {0, 10, 1, 11, 12, 1, 13};
    {
        std::ofstream out(dir.file("body.dat"), std::ios::binary);
        printer::writeDoubles(out, 7, records);
    }
    // Binary records have no line ends, so the lengths 2, 3 and 2 are needed to find them.
    // Dropping the middle record {1, 11, 12} leaves 4 of the 7 doubles.
    EXPECT_TRUE(printer::makeBinCausal("body.dat", dir.path(), 3, {true, false, true}, {2, 3, 2}));
    const std::string bytes = tarvoTest::readFile(dir.file("body.dat"));
    ASSERT_EQ(bytes.size(), 4u * 8u);
    double back[4];
    std::memcpy(back, bytes.data(), bytes.size());
    EXPECT_EQ(back[0], 0.0);
    EXPECT_EQ(back[1], 10.0);
    EXPECT_EQ(back[2], 1.0);
    EXPECT_EQ(back[3], 13.0);
}

struct unsafeCase {
    const char* name;
    std::function<bool(const std::string&)> clean;
    const char* warning;
};

class printerCausalFailure : public ::testing::TestWithParam<unsafeCase> {};

// Whatever goes wrong, the result file stays as it was and a warning names it.
TEST_P(printerCausalFailure, keepsOriginalAndWarns) {
    tarvoTest::tempDir dir;
    const std::string text = "0\ta\n0\tb\n";
    dir.write("line.dat", text);
    // The temporary file cannot be made.
    mkdir(dir.file(resultsDirectory::temporaryName("blocked.dat")).c_str(), 0777);
    dir.write("blocked.dat", text);
    tarvoTest::coutCapture capture;
    EXPECT_FALSE(GetParam().clean(dir.path()));
    EXPECT_NE(capture.str().find(GetParam().warning), std::string::npos) << capture.str();
    EXPECT_NE(capture.str().find(dir.path()), std::string::npos) << capture.str();
    EXPECT_EQ(tarvoTest::readFile(dir.file("line.dat")), text);
    EXPECT_EQ(tarvoTest::readFile(dir.file("blocked.dat")), text);
    // A refusal must not leave a half-written temporary file either.
    EXPECT_NE(access(dir.file(resultsDirectory::temporaryName("line.dat")).c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(
    cases, printerCausalFailure,
    ::testing::Values(
        unsafeCase{"temporaryCannotBeCreated",
                   [](const std::string& d) {
                       // Two flags match the two lines, so the temporary file is the one thing
                       // that can go wrong.
                       return printer::makeCausal("blocked.dat", d, {false, true});
                   },
                   "Cannot create temporary file"},
        unsafeCase{"binaryTemporaryCannotBeCreated",
                   [](const std::string& d) {
                       return printer::makeBinCausal("blocked.dat", d, 1, {true}, {1});
                   },
                   "Cannot create temporary file"},
        unsafeCase{
            "missingFile",
            [](const std::string& d) { return printer::makeCausal("absent.dat", d, {true}); },
            "Cannot open result file"},
        unsafeCase{"noFlags",
                   [](const std::string& d) { return printer::makeCausal("line.dat", d, {}); },
                   "No records to keep"},
        unsafeCase{"tooFewFlagsForRecords",
                   [](const std::string& d) {
                       // Three records are announced but there is one flag, so the fate of the
                       // other two is open and the file is left alone.
                       return printer::makeBinCausal("line.dat", d, 3, {true}, {1, 1, 1});
                   },
                   "do not cover"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
