// The reader's reading operations on its open input: enumeration of objects,
// required numbers, defaults, and the number readers used on result files.
#include "io/reader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "io/printer.h"
#include "testUtils.h"

namespace {

// Holds the borderline cases: cable4 is indented and bcx1 has a letter before its number, so
// neither is listed; bc10 with a blank before the dot is; cable2 counts although it is just an
// alias. cableType1 and cableObject3 begin with "cable" too but belong to other prefixes.
const char* const objectsInput = "% cables, types and conditions\n"
                                 "cable1.length = 100;\n"
                                 "cable1.type = 1;\n"
                                 "cableType1.diameter = 0.1;\n"
                                 "cable2 = cable1;\n"
                                 "cableObject3.length = 10;\n"
                                 "  cable4.length = 1;\n"
                                 "bc2.type = fixed;\n"
                                 "bc1.type = sine;\n"
                                 "bc2.node = 1;\n"
                                 "bc10 .node = 3;\n"
                                 "bcx1.node = 3;\n"
                                 "time.end = 5;\n";

struct keysCase {
    const char* prefix;
    std::vector<std::string> names;
};

class readerGetKeys : public ::testing::TestWithParam<keysCase> {};

TEST_P(readerGetKeys, namesInOrderOfFirstAppearance) {
    tarvoTest::tempDir dir;
    reader r;
    r.input().open(dir.write("input.m", objectsInput));
    EXPECT_EQ(r.getKeys(GetParam().prefix), GetParam().names);
    // The stream is rewound: a lookup after the enumeration still works.
    EXPECT_DOUBLE_EQ(reader::read(r.input(), "time.end", 0.0), 5.0);
}

// The number must follow the prefix directly, so "cable" does not take cableType1. The order is
// that of the file, not of the numbers: bc2 comes before bc1. bc2 has two keys on separate lines
// and is named once.
INSTANTIATE_TEST_SUITE_P(cases, readerGetKeys,
                         ::testing::Values(keysCase{"cable", {"cable1", "cable2"}},
                                           keysCase{"cableObject", {"cableObject3"}},
                                           keysCase{"cableType", {"cableType1"}},
                                           keysCase{"bc", {"bc2", "bc1", "bc10"}},
                                           keysCase{"rigidBody", {}}),
                         [](const auto& info) { return std::string(info.param.prefix); });

TEST(reader, getKeysOnUnreadableInputIsEmpty) {
    reader r;
    // This reader has not opened an input; below, the fail bit stands for a stream that broke.
    // Both give an empty list instead of a fatal exit.
    EXPECT_TRUE(r.getKeys("cable").empty());
    r.input().setstate(std::ios::failbit);
    EXPECT_TRUE(r.getKeys("cable").empty());
}

TEST(reader, readsWithDefaults) {
    std::istringstream in("a = 2.5;\nn = 3;\nname = chain;\n");
    double d = 0;
    // This form stores the value and returns whether the key was found, so a caller can tell a
    // default from an input value. The forms with three arguments return the value itself.
    EXPECT_TRUE(reader::read(in, "a", d, 1.0));
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_FALSE(reader::read(in, "b", d, 1.0));
    EXPECT_DOUBLE_EQ(d, 1.0);
    EXPECT_EQ(reader::read(in, "n", 7), 3);
    EXPECT_EQ(reader::read(in, "m", 7), 7);
    EXPECT_EQ(reader::read(in, "name", "wire"), "chain");
    EXPECT_EQ(reader::read(in, "other", "wire"), "wire");
    // Starts non-empty to show that the default replaces the old content rather than adding to it.
    std::vector<double> v{1};
    EXPECT_FALSE(reader::read(in, "v", v, std::vector<double>{4, 5}));
    EXPECT_EQ(v, (std::vector<double>{4, 5}));
}

TEST(reader, mustReadTakesKeyThenAlternative) {
    tarvoTest::tempDir dir;
    reader r;
    r.input().open(dir.write("input.m", "time.end = 5;\nendTime = 6;\nstartTime = 1;\n"));
    // Both keys are present with different values, so 5 shows that the first argument is
    // preferred.
    EXPECT_DOUBLE_EQ(r.mustRead<double>("time.end", "endTime"), 5.0);
    EXPECT_DOUBLE_EQ(r.mustRead<double>("time.start", "startTime"), 1.0);
}

TEST(reader, mustReadWithoutEitherKeyIsFatal) {
    tarvoTest::tempDir dir;
    reader r;
    r.input().open(dir.write("input.m", "time.end = 5;\n"));
    // The same text is expected with an alternative key and with an empty one, which stands for
    // none: the message names just the first key.
    const std::string message = "* * * FATAL ERROR * * * \n\tCannot find value of time.start in "
                                "input file. \n\n* * * Terminating tarvo simulation * * * \n\n\n";
    TARVO_EXPECT_FATAL(r.mustRead<double>("time.start", "startTime"), tarvoTest::literal(message));
    TARVO_EXPECT_FATAL(r.mustRead<double>("time.start", ""), tarvoTest::literal(message));
}

struct vectorCase {
    const char* name;
    const char* text;
    int n;
    bool skipFirst;
    std::vector<double> expected; // starts as all 9
};

class readerString2Vector : public ::testing::TestWithParam<vectorCase> {};

TEST_P(readerString2Vector, readsUpToNNumbers) {
    const vectorCase& c = GetParam();
    std::vector<double> out(c.expected.size(), 9.0);
    reader::string2Vector(std::string(c.text), c.n, out.data(), c.skipFirst);
    EXPECT_EQ(out, c.expected);
    std::vector<double> fromStream(c.expected.size(), 9.0);
    std::istringstream in(c.text);
    reader::string2Vector(in, c.n, fromStream.data(), c.skipFirst);
    EXPECT_EQ(fromStream, c.expected);
}

// Running out of text leaves the remaining slots at 9, whereas a word stores 0 in its slot and
// ends the reading, so the 3 after it is not reached. With skipFirst a text of one number has
// nothing left to store.
INSTANTIATE_TEST_SUITE_P(
    cases, readerString2Vector,
    ::testing::Values(vectorCase{"skipsTimeColumn", "0.5\t1\t2\t3", 3, true, {1, 2, 3}},
                      vectorCase{"stopsAtN", "1 2 3 4", 2, false, {1, 2, 9}},
                      vectorCase{"shortTextKeepsRest", "1 2", 4, false, {1, 2, 9, 9}},
                      vectorCase{"wordWritesZeroAndStops", "1 x 3", 3, false, {1, 0, 9}},
                      vectorCase{"timeAloneWritesNothing", "0.5", 2, true, {9, 9}},
                      vectorCase{"emptyText", "", 2, false, {9, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(reader, readDoublesReadsWhatWriteDoublesWrote) {
    std::stringstream bin(std::ios::in | std::ios::out | std::ios::binary);
    // Raw bytes keep every bit, so values that text would shorten, such as 1/3, must come back
    // exactly equal.
    const double values[4] = {0.25, -1e300, 3.0, 1.0 / 3.0};
    printer::writeDoubles(bin, 4, values);
    double back[4] = {0, 0, 0, 0};
    reader::readDoubles(bin, 4, back);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[i], values[i]);
}

} // namespace

// ---------------------------------------------------------------------------
// Run set-up from a command line or an option list.

namespace {

// Replaces every "{d}" by the directory.
std::string expand(std::string text, const std::string& dir) {
    // After a replacement the search resumes at the start of the inserted path, which therefore
    // must not itself contain "{d}", or the loop would not end.
    for (size_t at = text.find("{d}"); at != std::string::npos; at = text.find("{d}", at))
        text.replace(at, 3, dir);
    return text;
}

// Runs the set-up on program name + args (with "{d}" expanded), then writes
// setup.txt as the opening of the result files does.
void setupWith(reader& r, const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, which must live until setup returns. A temporary
    // vector passed by the caller does, as it lasts until the end of the full call expression.
    std::vector<const char*> argv{"tarvo"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // The count alone ends the array: no null pointer follows the last argument.
    r.setup(static_cast<int>(argv.size()), argv.data());
    // For a restart in place, setup alone does not yet write setup.txt; this call does.
    r.commitSetup();
}

const char* const caseText = "a = 1;\n";
// Differs from the new case in a and adds b, so a lookup tells which of the two inputs counted and
// whether the earlier one was merged.
const char* const oldText = "a = 0;\nb = 2;\n";
const char* const additions = "% Additional commands for tarvo++ simulation %\n";
const char* const original = "% Original input file for tarvo++ simulation %\n";
const char* const fromOld = "% Input from old results directory \n";

// The names in a directory, sorted.
// The files of a directory, less the lock that a reader holds on it while it lives.
std::vector<std::string> listDir(const std::string& path) {
    // A directory that cannot be opened gives an empty list, just like an empty one. readdir
    // promises no order, hence the sort.
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::string(e->d_name) != "tarvo.lock")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A directory with an input file case.m and earlier results in old/.
struct setupFixture {
    tarvoTest::tempDir dir;
    setupFixture() {
        dir.write("case.m", caseText);
        mkdir(dir.file("old").c_str(), 0777);
        dir.write("old/setup.txt", oldText);
    }
    std::vector<std::string> args(const std::vector<std::string>& raw) const {
        std::vector<std::string> out;
        for (const std::string& a : raw)
            out.push_back(expand(a, dir.path()));
        return out;
    }
};

struct layoutCase {
    const char* name;
    std::vector<std::string> args;
    const char* outputName;
    // Directory that earlier results are taken from; the same as the output unless -startState
    // names another.
    const char* sourceName;
    bool oldResults;
    // Compared with the whole file, so the headings and the order of the parts are pinned too.
    std::string setupText;
};

class readerSetupLayout : public ::testing::TestWithParam<layoutCase> {};

TEST_P(readerSetupLayout, writesEffectiveInput) {
    const layoutCase& c = GetParam();
    setupFixture f;
    reader r;
    setupWith(r, f.args(c.args));
    EXPECT_EQ(r.outputname(), expand(c.outputName, f.dir.path()));
    EXPECT_EQ(r.sourcename(), expand(c.sourceName, f.dir.path()));
    EXPECT_EQ(r.oldResults(), c.oldResults);
    EXPECT_EQ(r.inputPath(), r.outputname() + "/setup.txt");
    EXPECT_EQ(tarvoTest::readFile(r.inputPath()), c.setupText);
    // The reads go to the effective input.
    EXPECT_TRUE(r.input().is_open());
    int a = -1;
    EXPECT_TRUE(reader::read(r.input(), "a", a));
}

// The effective input holds the command-line additions first, then the input file, then the
// earlier run's input. As the first assignment of a key counts, this order is the precedence:
// -addInput a 3 beats a = 1 of the file. -output beats -o, and -startTime and -endTime beat the
// spellings with a dot, though both are written as time.start and time.end. A value of -addInput
// may begin with a minus sign (x -5). A -startState followed by another option restarts from the
// output directory itself.
const layoutCase layoutCases[] = {
    {"freshRunWithInputFile",
     {"-f", "{d}/case.m"},
     "{d}/case",
     "{d}/case",
     false,
     std::string(additions) + original + caseText},
    {"restartWithoutInputFile",
     {"-o", "{d}/old", "-startState"},
     "{d}/old",
     "{d}/old",
     true,
     std::string(fromOld) + oldText},
    {"restartWithInputFile",
     {"-f", "{d}/case.m", "-o", "{d}/new", "-startState", "{d}/old"},
     "{d}/new",
     "{d}/old",
     true,
     std::string(additions) + original + caseText + fromOld + oldText},
    {"outputBeatsShortOption",
     {"-f", "{d}/case.m", "-o", "{d}/x", "-output", "{d}/y"},
     "{d}/y",
     "{d}/y",
     false,
     std::string(additions) + original + caseText},
    {"startStateFollowedByOption",
     {"-startState", "-f", "{d}/case.m", "-o", "{d}/old"},
     "{d}/old",
     "{d}/old",
     true,
     std::string(additions) + original + caseText + fromOld + oldText},
    {"addInputPairs",
     {"-f", "{d}/case.m", "-addInput", "a", "3", "x", "-5", "-o", "{d}/r"},
     "{d}/r",
     "{d}/r",
     false,
     std::string(additions) + "a = 3;\nx = -5;\n" + original + caseText},
    {"addInputIncompletePair",
     {"-f", "{d}/case.m", "-o", "{d}/r", "-addInput", "a", "1", "b"},
     "{d}/r",
     "{d}/r",
     false,
     std::string(additions) + "a = 1;\n" + original + caseText},
    {"addInputNeedsTwoArguments",
     {"-f", "{d}/case.m", "-o", "{d}/r", "-addInput", "a"},
     "{d}/r",
     "{d}/r",
     false,
     std::string(additions) + original + caseText},
    {"timeStartSpelling",
     {"-f", "{d}/case.m", "-time.start", "5", "-time.end", "9"},
     "{d}/case",
     "{d}/case",
     false,
     std::string(additions) + "time.start = 5;\ntime.end = 9;\n" + original + caseText},
    {"startTimeSpellingWins",
     {"-f", "{d}/case.m", "-time.start", "5", "-startTime", "3", "-time.end", "9", "-endTime", "8"},
     "{d}/case",
     "{d}/case",
     false,
     std::string(additions) + "time.start = 3;\ntime.end = 8;\n" + original + caseText},
};

INSTANTIATE_TEST_SUITE_P(cases, readerSetupLayout, ::testing::ValuesIn(layoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(readerSetup, restartInPlaceWithoutWarningAndPrefixesEachTime) {
    setupFixture f;
    // The reader is local to the loop body and so destroyed before the next run takes the same
    // directory, on which a living reader holds a lock.
    for (int run = 1; run <= 2; ++run) {
        tarvoTest::coutCapture capture;
        reader r;
        setupWith(r, f.args({"-o", "{d}/old", "-startState"}));
        EXPECT_EQ(capture.str(), "");
    }
    // Each restart puts one more heading before the text it finds, so two runs give two headings;
    // the assignments are not doubled.
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("old/setup.txt")),
              std::string(fromOld) + fromOld + oldText);
}

// Without -f the earlier input is kept, behind the command-line additions: the
// restart command is the same with and without the input file.
TEST(readerSetup, restartWithoutInputFilePutsTheAdditionsBeforeTheEarlierInput) {
    setupFixture f;
    reader r;
    setupWith(r, f.args({"-o", "{d}/old", "-startState", "-addInput", "a", "1", "-startTime", "4",
                         "-endTime", "9"}));
    // The heading of the original input follows the additions although there is no input file. The
    // earlier a = 0 stays in the text but stands behind a = 1, so it no longer counts.
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("old/setup.txt")),
              std::string(additions) + "a = 1;\ntime.start = 4;\ntime.end = 9;\n" + original +
                  fromOld + oldText);
    EXPECT_EQ(r.startTimeOption(), 4.0);
    EXPECT_EQ(r.endTimeOption(), 9.0);
    // A start time of its own, here 4, means that the run does not simply go on from the last
    // record; without one, as in the next test, the answer is true.
    EXPECT_FALSE(r.continuesLastRecord());
}

// An in-place restart changes nothing in the results directory until the result
// files are opened: a run that stops before leaves every byte as it was.
TEST(readerSetup, restartInPlaceWritesSetupOnlyWhenCommitted) {
    setupFixture f;
    const std::vector<std::string> args =
        f.args({"-f", "{d}/case.m", "-o", "{d}/old", "-startState"});
    // Calls setup directly, since setupWith would commit at once and hide the state in between.
    std::vector<const char*> argv{"tarvo"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    reader r;
    r.setup(int(argv.size()), argv.data());
    EXPECT_TRUE(r.continuesLastRecord());
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("old/setup.txt")), oldText);
    EXPECT_EQ(reader::read(r.input(), "b", 0), 2); // the lookups see the merged input
    // a = 1 of the case file stands before a = 0 of the earlier input, while b exists in the
    // latter alone.
    EXPECT_EQ(reader::read(r.input(), "a", 0), 1);
    r.commitSetup();
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("old/setup.txt")),
              std::string(additions) + original + caseText + fromOld + oldText);
    // Nothing but setup.txt may be left, so the commit must not leave a helper file behind.
    EXPECT_EQ(listDir(f.dir.file("old")), std::vector<std::string>{"setup.txt"});
}

// A fresh run into a directory of another case removes the result files that the
// earlier setup.txt lists, and only those.
TEST(readerSetup, freshRunRemovesTheListedFilesOfAnEarlierRun) {
    setupFixture f;
    // The files to remove are derived from these keys: time.dat, a data and a mesh file for each
    // of the two cables, and one data file for rb1, which makes 1 + 2 * 2 + 1 = 6.
    f.dir.write("old/setup.txt", "cable1.length = 1;\ncable2.length = 1;\nprint.mode = 0;\n"
                                 "rb1.mass = 1;\n");
    for (const char* name : {"time.dat", "cable1.dat", "cable1_mesh.dat", "cable2.dat",
                             "cable2_mesh.dat", "rb1.dat", "notes.txt", "cable2_extra.dat"})
        f.dir.write(std::string("old/") + name, "x\n");
    tarvoTest::coutCapture capture;
    reader r;
    setupWith(r, f.args({"-f", "{d}/case.m", "-o", "{d}/old"}));
    // cable2_extra.dat begins like a listed file but is none: files are matched by their whole
    // name, so results of other programs survive.
    EXPECT_EQ(listDir(f.dir.file("old")),
              (std::vector<std::string>{"cable2_extra.dat", "notes.txt", "setup.txt"}));
    EXPECT_NE(capture.str().find("Removed the 6 result files of the earlier run in "),
              std::string::npos)
        << capture.str();
}

TEST(readerSetup, optionListWithoutEarlierResultsStartsFresh) {
    setupFixture f;
    tarvoTest::coutCapture capture;
    // This constructor does the whole set-up from the options, with no program name in front of
    // them.
    reader r(std::vector<std::string>{"-f", f.dir.file("case.m"), "-o", f.dir.file("api"),
                                      "-startState"});
    EXPECT_FALSE(r.oldResults());
    // A bare -startState falls back to a fresh run with a warning when the output directory holds
    // no results. A source that is named but has no setup.txt is fatal instead, as
    // restartSourceWithoutSetup shows.
    EXPECT_NE(capture.str().find("WARNING: No previous results available."), std::string::npos);
}

TEST(readerSetup, argumentsThatAreNoOptionWarn) {
    setupFixture f;
    tarvoTest::coutCapture capture;
    reader r;
    // Values of options may look like options: an -addInput value of -2, a name "-x"
    // after -o would be one too; -startState followed by an option names no source.
    mkdir(f.dir.file("out").c_str(), 0777);
    // Puts earlier results into the output directory, so that the bare -startState below is a
    // valid restart.
    f.dir.write("out/setup.txt", caseText);
    // The -addInput list takes -2 as the value of a and ends at -startState, and -1 is the value
    // of -endTime. That leaves -time.cfl and --verbose as the unknown options.
    setupWith(r, f.args({"-f", "{d}/case.m", "-time.cfl", "0.5", "-o", "{d}/out", "-addInput", "a",
                         "-2", "b", "3", "-startState", "-endTime", "-1", "--verbose"}));
    const std::string out = capture.str();
    EXPECT_NE(out.find("WARNING: -time.cfl is not an option of tarvo and is ignored"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("WARNING: --verbose is not an option"), std::string::npos) << out;
    // The blank after each name keeps it from matching the start of a longer one.
    for (const char* value :
         {"WARNING: -2 ", "WARNING: -1 ", "WARNING: -startState ", "WARNING: -o ", "WARNING: -f "})
        EXPECT_EQ(out.find(value), std::string::npos) << value << "\n" << out;
}

TEST(readerSetup, withoutArgumentsCopiesDefaultInputUnchanged) {
    setupFixture f;
    f.dir.write("tarvoInput.m", caseText);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The default input name is relative, so the test has to work inside the directory. The old
    // working directory is restored below, since it belongs to the whole process and later tests
    // would otherwise run in the wrong place.
    ASSERT_EQ(chdir(f.dir.path().c_str()), 0);
    {
        // The block ends the reader before the working directory changes back: relative names such
        // as tarvoInput are valid just in here.
        reader r;
        setupWith(r, {});
        EXPECT_EQ(r.outputname(), "tarvoInput");
        EXPECT_EQ(tarvoTest::readFile("tarvoInput/setup.txt"), caseText);
    }
    ASSERT_EQ(chdir(previous), 0);
}

TEST(readerSetup, outputNameDropsOnlyTheFileExtension) {
    setupFixture f;
    mkdir(f.dir.file("v1.2").c_str(), 0777);
    f.dir.write("v1.2/run", caseText);
    f.dir.write("v1.2/run.case.m", caseText);
    reader withDots;
    setupWith(withDots, f.args({"-f", "{d}/v1.2/run.case.m"}));
    // Just the last extension goes: run.case.m gives run.case.
    EXPECT_EQ(withDots.outputname(), f.dir.file("v1.2/run.case"));
    // Without an extension the name stays as it is: the directory cannot be
    // made where the file of that name is, which is fatal.
    reader plain;
    // The dot of v1.2 belongs to the directory part and must not be taken for the start of an
    // extension, which would cut the output name to v1.
    TARVO_EXPECT_FATAL(setupWith(plain, f.args({"-f", "{d}/v1.2/run"})),
                       "The results directory .*v1\\.2/run exists but is not a directory");
}

// A missing input file makes no results directory: without -o one named after
// the file would be left behind, and the file would then read as a directory.
TEST(readerSetup, missingInputMakesNoResultsDirectory) {
    setupFixture f;
    // Both names would lead to a results directory called none: the first has no extension to
    // drop, the second loses its .m.
    for (const char* input : {"{d}/none", "{d}/none.m"}) {
        reader r;
        TARVO_EXPECT_FATAL(
            setupWith(r, f.args({"-f", input})),
            tarvoTest::literal("Cannot find input file: " + expand(input, f.dir.path())));
        struct stat info;
        EXPECT_NE(stat(f.dir.file("none").c_str(), &info), 0) << input;
    }
}

TEST(readerSetup, optionListIsPrintedOnePerLine) {
    setupFixture f;
    const std::vector<std::string> options = f.args({"-f", "{d}/case.m", "-o", "{d}/api"});
    tarvoTest::coutCapture capture;
    reader r(options);
    EXPECT_EQ(capture.str(),
              options[0] + "\n" + options[1] + "\n" + options[2] + "\n" + options[3] + "\n");
    EXPECT_EQ(r.outputname(), f.dir.file("api"));
    // After this constructor setup.txt is complete without a separate call of commitSetup.
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("api/setup.txt")),
              std::string(additions) + original + caseText);
}

// The byte-order mark of UTF-8 text is not part of the first key.
TEST(readerSetup, byteOrderMarkIsNotPartOfTheFirstKey) {
    setupFixture f;
    // The literal is split after the mark because a hex escape takes in the hex digits that follow
    // it, and the key a is one.
    f.dir.write("marked.m", "\xEF\xBB\xBF"
                            "a = 3;\r\nb = 4;\r\n");
    reader r;
    setupWith(r, f.args({"-f", "{d}/marked.m", "-o", "{d}/r"}));
    int a = -1;
    EXPECT_TRUE(reader::read(r.input(), "a", a));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(tarvoTest::readFile(r.inputPath()).find("\xEF\xBB\xBF"), std::string::npos);
}

// An option given twice is taken once; the others are named, with the one that counts.
TEST(readerSetup, optionGivenTwiceNamesTheOneThatCounts) {
    setupFixture f;
    reader r;
    tarvoTest::coutCapture capture;
    // Repeats come as two spellings of one option and as the same option twice. For -f the first
    // one counts. -endTime wins by its spelling: it stands before -time.end here and behind it in
    // startTimeSpellingWins. other.m does not exist, which shows that an ignored input file is not
    // needed.
    setupWith(r, f.args({"-f", "{d}/case.m", "-o", "{d}/r", "-output", "{d}/s", "-endTime", "2",
                         "-f", "{d}/other.m", "-time.end", "3"}));
    EXPECT_EQ(r.outputname(), f.dir.file("s"));
    for (const std::string& line :
         {"WARNING: -o " + f.dir.file("r") + " is ignored: -output " + f.dir.file("s") + " counts",
          "WARNING: -f " + f.dir.file("other.m") + " is ignored: -f " + f.dir.file("case.m") +
              " counts",
          std::string("WARNING: -time.end 3 is ignored: -endTime 2 counts")})
        EXPECT_NE(capture.str().find(line), std::string::npos) << line << "\n" << capture.str();
}

// A key left without its value at the end of -addInput is not taken, and is named.
TEST(readerSetup, addInputKeyWithoutValueIsNamed) {
    setupFixture f;
    reader r;
    tarvoTest::coutCapture capture;
    setupWith(r, f.args({"-f", "{d}/case.m", "-o", "{d}/r", "-addInput", "a", "1", "time.cfl"}));
    EXPECT_NE(capture.str().find("WARNING: -addInput time.cfl: the key has no value and is not "
                                 "taken."),
              std::string::npos)
        << capture.str();
    // The complete pair before the lone key is still taken.
    EXPECT_EQ(tarvoTest::readFile(r.inputPath()),
              std::string(additions) + "a = 1;\n" + original + caseText);
}

// Statements that are no assignment are skipped by every lookup; each is named.
TEST(readerSetup, statementsWithoutEqualsAreNamed) {
    setupFixture f;
    f.dir.write("noEquals.m", "a = 1;\n% a comment\nprint.dt 0.5; % the = is missing\nb 2\n");
    reader r;
    tarvoTest::coutCapture capture;
    setupWith(r, f.args({"-f", "{d}/noEquals.m", "-o", "{d}/r"}));
    const std::string file = f.dir.file("noEquals.m");
    // The quotes show how a statement is cut out: the comment is gone, the semicolon stays, and
    // the end of the line is enough to close "b 2".
    for (const std::string& line : {"Line 3 of " + file + ", \"print.dt 0.5;\", is no assignment",
                                    "Line 4 of " + file + ", \"b 2\", is no assignment"})
        EXPECT_NE(capture.str().find("WARNING: " + line), std::string::npos) << capture.str();
    EXPECT_EQ(capture.str().find("Line 1 "), std::string::npos) << capture.str();
    EXPECT_EQ(capture.str().find("Line 2 "), std::string::npos) << capture.str();
}

struct fatalSetupCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class readerSetupFatal : public ::testing::TestWithParam<fatalSetupCase> {};

TEST_P(readerSetupFatal, exitsWith1) {
    setupFixture f;
    f.dir.write("empty.m", "");
    // A FIFO with no writer: opening it for plain reading would block, so the test would hang
    // unless the file is refused by its type.
    mkfifo(f.dir.file("fifo.m").c_str(), 0600);
    reader r;
    TARVO_EXPECT_FATAL(setupWith(r, f.args(GetParam().args)),
                       tarvoTest::literal(expand(GetParam().message, f.dir.path())));
    // Refused before anything changed: the earlier results are as they were.
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("old/setup.txt")), oldText);
    EXPECT_EQ(listDir(f.dir.file("old")), std::vector<std::string>{"setup.txt"});
}

// The refusals fall into three groups: an option without a usable value; an input that is missing,
// empty or no regular file; and a restart that does not fit the earlier run. For the last group,
// old/setup.txt sets none of the compared keys, so the earlier side shows defaults: binary
// records, dimensionNumber 3, numLib.qPointsAdded 2, print.mode full, no cables and no bodies.
INSTANTIATE_TEST_SUITE_P(
    cases, readerSetupFatal,
    ::testing::Values(
        fatalSetupCase{"outputIsLast",
                       {"-f", "{d}/case.m", "-o"},
                       "FATAL ERROR: Expected output name after -output. No output name found. "
                       "\n\n * * * EXIT TARVO * * *\n"},
        fatalSetupCase{"longOutputIsLast",
                       {"-f", "{d}/case.m", "-output"},
                       "FATAL ERROR: Expected output name after -output. No output name found. "
                       "\n\n * * * EXIT TARVO * * *\n"},
        fatalSetupCase{"emptyOutputName",
                       {"-f", "{d}/case.m", "-o", ""},
                       "Expected output name after -output"},
        fatalSetupCase{"inputFileIsLast",
                       {"-o", "{d}/r", "-f"},
                       "FATAL ERROR: Expected input file name after -f. No input file name "
                       "found. \n\n * * * EXIT TARVO * * *\n"},
        fatalSetupCase{"missingInputFile",
                       {"-f", "{d}/none.m", "-o", "{d}/r"},
                       "Fatal error: Cannot find input file: {d}/none.m\n"},
        fatalSetupCase{"emptyInputFile",
                       {"-f", "{d}/empty.m", "-o", "{d}/r"},
                       "The input file {d}/empty.m is empty: it holds no assignment"},
        fatalSetupCase{"timeOptionIsLast",
                       {"-f", "{d}/case.m", "-o", "{d}/r", "-endTime"},
                       "FATAL ERROR: Expected time after -endTime."},
        fatalSetupCase{"timeOptionIsNoNumber",
                       {"-f", "{d}/case.m", "-o", "{d}/r", "-startTime", "1s"},
                       "The option -startTime takes a time in seconds; \"1s\" is not a finite "
                       "number."},
        fatalSetupCase{"inputIsADirectory",
                       {"-f", "{d}", "-o", "{d}/r"},
                       "The input file {d} is a directory, not a regular file"},
        fatalSetupCase{"inputIsAFifo",
                       {"-f", "{d}/fifo.m", "-o", "{d}/r"},
                       "The input file {d}/fifo.m is a FIFO (named pipe), not a regular file"},
        fatalSetupCase{"inputIsADevice",
                       {"-f", "/dev/zero", "-o", "{d}/r"},
                       "The input file /dev/zero is a device, not a regular file"},
        fatalSetupCase{"restartSourceWithoutSetup",
                       {"-f", "{d}/case.m", "-o", "{d}/old", "-startState", "{d}/none"},
                       "Cannot restart from {d}/none: {d}/none/setup.txt does not exist, so it "
                       "holds no results of an earlier run to continue. Nothing was changed."},
        fatalSetupCase{"restartInAnotherFormat",
                       {"-f", "{d}/case.m", "-o", "{d}/old", "-startState", "-addInput",
                        "print.format", "ascii"},
                       "the input differs from the earlier run in print.format: the earlier run "
                       "wrote binary records (binary (no format key)), this input asks for text "
                       "ones (ascii)."},
        fatalSetupCase{"restartInAnotherDimension",
                       {"-f", "{d}/case.m", "-o", "{d}/old", "-startState", "-addInput",
                        "dimensionNumber", "2"},
                       "in dimensionNumber: the earlier run has 3, this input 2."},
        fatalSetupCase{
            "restartWithOtherQuadraturePoints",
            {"-o", "{d}/c", "-startState", "{d}/old", "-addInput", "numLib.qPointsAdded", "3"},
            "in numLib.qPointsAdded: the earlier run has 2, this input 3."},
        fatalSetupCase{"restartWithOtherPointFiles",
                       {"-o", "{d}/old", "-startState", "-addInput", "print.mode", "0"},
                       "in print.mode: the earlier run has full, this input 0."},
        fatalSetupCase{"restartWithAnotherCable",
                       {"-o", "{d}/old", "-startState", "-addInput", "cable1.length", "5"},
                       "in the cables: the earlier run has none, this input cable1."},
        fatalSetupCase{"restartWithAnotherBody",
                       {"-o", "{d}/old", "-startState", "-addInput", "rb1.mass", "5"},
                       "in the bodies: the earlier run has none, this input rb1."}),
    [](const auto& info) { return std::string(info.param.name); });

struct formatCase {
    const char* name;
    const char* text;
    // The flag expected of the run that is set up with -f; the next field is for a reader made
    // afterwards on the finished results directory.
    bool fromCommandLine;
    bool fromDirectory;
};

class readerOutputFormat : public ::testing::TestWithParam<formatCase> {};

TEST_P(readerOutputFormat, setsBinaryFlag) {
    const formatCase& c = GetParam();
    tarvoTest::tempDir dir;
    dir.write("case.m", c.text);
    {
        // The first block makes the results directory case/ that the second one reads. Its reader
        // ends with the block, so the directory is written and released by then.
        reader r;
        setupWith(r, {"-f", dir.file("case.m")});
        EXPECT_EQ(r.binaryOutput, c.fromCommandLine);
    }
    {
        // The constructor from a string takes a results directory and reads its setup.txt; output
        // and source name are then both that directory.
        reader fromDir(dir.file("case"));
        EXPECT_EQ(fromDir.binaryOutput, c.fromDirectory);
        EXPECT_TRUE(fromDir.oldResults());
        EXPECT_EQ(fromDir.outputname(), dir.file("case"));
        EXPECT_EQ(fromDir.sourcename(), dir.file("case"));
    }
}

// The two readers can differ on the same text: outputFormat = 0 means text to the directory reader
// alone, and where the two spellings disagree the run follows outputFormat but the directory
// reader print.format. A change to either rule shows here.
INSTANTIATE_TEST_SUITE_P(
    cases, readerOutputFormat,
    ::testing::Values(formatCase{"ascii", "outputFormat = ascii;\n", false, false},
                      formatCase{"txtSecondSpelling", "print.format = txt;\n", false, false},
                      formatCase{"zero", "outputFormat = 0;\n", true, false},
                      formatCase{"otherWord", "print.format = binary;\n", true, true},
                      // Each reader has its own format: one run's choice never
                      // reaches another run's reader.
                      formatCase{"absentIsBinary", "a = 1;\n", true, true},
                      formatCase{"spellingsInOppositeOrder",
                                 "outputFormat = ascii;\nprint.format = binary;\n", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(readerSetup, directoryReaderCreatesNothing) {
    tarvoTest::tempDir dir;
    // A reader on a directory without results is not fatal: it comes back with a closed input,
    // which a caller can test.
    reader r(dir.file("absent"));
    EXPECT_FALSE(r.input().is_open());
    EXPECT_EQ(access(dir.file("absent").c_str(), F_OK), -1);
    EXPECT_TRUE(r.getKeys("cable").empty());
}

} // namespace

// ---------------------------------------------------------------------------
// Result files: restart records, carrying records over, causality.

namespace {

struct causalityCase {
    const char* name;
    const char* times;
    bool causal;
    std::vector<bool> keep; // expected flags when not causal
};

class readerCheckCausality : public ::testing::TestWithParam<causalityCase> {};

TEST_P(readerCheckCausality, keepsLatestRecordOfEachTime) {
    const causalityCase& c = GetParam();
    std::istringstream in(c.times);
    std::vector<bool> keep{true, false}; // left untouched when causal
    EXPECT_EQ(reader::checkCausality(in, keep), c.causal);
    EXPECT_EQ(keep, (c.causal ? std::vector<bool>{true, false} : c.keep));
    // The stream has been read to its end, yet it must come back usable, with neither the
    // end-of-file nor the fail bit set.
    EXPECT_TRUE(in.good());
}

// A record is dropped if some later one has a time that is not greater, within a tolerance. In 0 1
// 2 3 2 3 4 the first 2 and the first 3 go; in 0 1 0.5 the 1 goes although no time repeats. 1 and
// 1.000000001 count as the same time, so the earlier record goes. An empty file is causal and
// leaves the flags as they were.
INSTANTIATE_TEST_SUITE_P(
    cases, readerCheckCausality,
    ::testing::Values(
        causalityCase{"restartAppendedInPlace",
                      "0\n1\n2\n3\n2\n3\n4\n",
                      false,
                      {true, true, false, false, true, true, true}},
        causalityCase{"repeatedCouplingSteps",
                      "0\n0.1\n0.1\n0.2\n0.2\n0.2\n",
                      false,
                      {true, false, true, false, false, true}},
        // A retried coupling step: 0.2 -> 0.3 rejected, then 0.2 -> 0.25 and
        // 0.25 -> 0.3; and a restart from a time between two records.
        causalityCase{"retriedStepToAnEarlierTime",
                      "0\n0.1\n0.2\n0.3\n0.25\n0.3\n0.4\n",
                      false,
                      {true, true, true, false, true, true, true}},
        causalityCase{"decreaseWithoutRepeat", "0\n1\n0.5\n", false, {true, false, true}},
        causalityCase{
            "withinTolerance", "0\t5\n1\t6\n1.000000001\t7\n", false, {true, false, true}},
        causalityCase{"emptyFile", "", true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(readerFindStartTimeLine, exactTimeIsSilentAndStopsAfterItsLine) {
    std::istringstream in("0\ta\n0.5\tb\n1\tc\n");
    tarvoTest::coutCapture capture;
    // Lines are counted from 1, so the result is also the number of records up to and including
    // the start time.
    EXPECT_EQ(reader::findStartTimeLine(in, 0.5, 1e-10), 2);
    EXPECT_EQ(capture.str(), "");
    std::string next;
    std::getline(in, next);
    EXPECT_EQ(next, "1\tc");
}

TEST(readerFindStartTimeLine, otherwiseClosestEarliestLineWithWarning) {
    std::istringstream in("0\n0.5\n1\n1.5\n");
    tarvoTest::coutCapture capture;
    EXPECT_EQ(reader::findStartTimeLine(in, 0.75, 1e-10), 2); // as close as line 3
    EXPECT_EQ(reader::findStartTimeLine(in, 1.4, 1e-10), 4);
    EXPECT_EQ(capture.str(), "WARNING: Time t=0.75 was not found in file during extractValues. "
                             "Values were extracted from best matching time with error: 0.25\n"
                             "WARNING: Time t=1.4 was not found in file during extractValues. "
                             "Values were extracted from best matching time with error: 0.1\n");
    EXPECT_TRUE(in.good());
    // Unlike an exact hit, which leaves the stream just behind the matching line.
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

struct binCopyCase {
    int available;
    int requested;
    int copied;
};

class readerCopyBinValues : public ::testing::TestWithParam<binCopyCase> {};

TEST_P(readerCopyBinValues, copiesExactlyTheCountAvailable) {
    const binCopyCase& c = GetParam();
    std::vector<double> values(c.available);
    for (int i = 0; i < c.available; ++i)
        values[i] = 0.5 * i;
    std::stringstream source(std::ios::in | std::ios::out | std::ios::binary);
    printer::writeDoubles(source, c.available, values.data());
    std::stringstream target(std::ios::in | std::ios::out | std::ios::binary);
    reader::copyBinValues(source, target, c.requested);
    const std::string bytes = target.str();
    // With 1500 doubles available of 2000 requested, 12000 bytes are expected: a short read must
    // not add filler.
    ASSERT_EQ(bytes.size(), 8u * c.copied);
    EXPECT_EQ(bytes, source.str().substr(0, bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(cases, readerCopyBinValues,
                         ::testing::Values(binCopyCase{2000, 2000, 2000},
                                           binCopyCase{3000, 2500, 2500}, binCopyCase{10, 0, 0},
                                           binCopyCase{1500, 2000, 1500}));

TEST(reader, readMeshSizeSumsMeshLines) {
    int q = -1;
    std::istringstream single("0.0\t4\t2\t25\t1\t0\n");
    // One mesh line stands for all 10 records. The second column gives the returned sum, 10 * 4 =
    // 40, and the third gives q, 10 * 2 = 20.
    EXPECT_EQ(reader::readMeshSize(single, 10, q), 40);
    EXPECT_EQ(q, 20);
    // Left at the end for appending.
    EXPECT_EQ(single.tellg(), std::streampos(std::string("0.0\t4\t2\t25\t1\t0\n").size()));

    std::istringstream adaptive("0 4 2\n1 5 3\n2 6 4\n");
    EXPECT_EQ(reader::readMeshSize(adaptive, 2, q), 9);
    EXPECT_EQ(q, 5);
    // Three mesh lines for five records: the last line is used again for the fourth and the fifth.
    // The calls share one stream, so each has to go back to the first line by itself.
    EXPECT_EQ(reader::readMeshSize(adaptive, 5, q), 4 + 5 + 6 + 6 + 6);
    EXPECT_EQ(q, 2 + 3 + 4 + 4 + 4);
    EXPECT_EQ(reader::readMeshSize(adaptive, 0, q), 0);
    EXPECT_EQ(q, 0);
}

TEST(reader, copyValuesAndSkipForward) {
    std::istringstream source("a\nb\nc\n");
    std::ostringstream target;
    EXPECT_EQ(reader::copyValues(source, target, 2), "b");
    // Goes on where the first copy stopped. Of the 5 lines requested one is left, and that line is
    // returned.
    EXPECT_EQ(reader::copyValues(source, target, 5), "c");
    EXPECT_EQ(target.str(), "a\nb\nc\n"); // no empty line for the end of the file
    std::istringstream lines("a\nb\nc\n");
    EXPECT_TRUE(reader::skipForward(lines, 3));
    EXPECT_FALSE(reader::skipForward(lines, 1));
}

// A results directory out/ of a run restarting from src/, both with a time
// file and a text result file "line" of three records.
struct restartFixture {
    tarvoTest::tempDir dir;
    reader r;
    restartFixture() {
        mkdir(dir.file("src").c_str(), 0777);
        mkdir(dir.file("out").c_str(), 0777);
        for (const char* sub : {"src", "out"}) {
            dir.write(std::string(sub) + "/time.dat", "0\n0.5\n1\n");
            // A record carries the name of its directory, so the tests can tell whether it came
            // from the source or from the output.
            dir.write(std::string(sub) + "/line.dat",
                      std::string("0\t") + sub + "0\n0.5\t" + sub + "1\n1\t" + sub + "2\n");
        }
        // The two names are set directly, with no set-up, so the tests below depend on nothing but
        // the opening of the files.
        r.sourcename() = dir.file("src");
        r.outputname() = dir.file("out");
    }
};

TEST(readerResultFiles, copyModeCarriesRecordsUpToRestart) {
    restartFixture f;
    std::fstream time;
    // Mode c copies the source's records up to and including t = 0.5 into the output file. The
    // result 2 is their number, the count with which the other result files are then opened. The
    // record at t = 1 is left out.
    EXPECT_EQ(f.r.openTimeFile(time, 'c', 0.5), 2);
    time << 0.75 << "\n";
    time.close();
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("out/time.dat")), "0\n0.5\n0.75\n");

    std::fstream line;
    // The returned text is the last record carried over. The src1 in it shows that it comes from
    // the source, and the earlier records of the output are replaced.
    EXPECT_EQ(f.r.openFile(line, "line", 'c', 2), "0.5\tsrc1");
    line << "0.75\tnew\n";
    line.close();
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("out/line.dat")), "0\tsrc0\n0.5\tsrc1\n0.75\tnew\n");

    std::fstream missing;
    // A result with no counterpart in the source gives an empty record but an open file, so
    // writing can start from nothing.
    EXPECT_EQ(f.r.openFile(missing, "absent", 'c', 2), "");
    EXPECT_TRUE(missing.is_open());
}

TEST(readerResultFiles, appendModeKeepsLaterRecordsAndWritesAtEnd) {
    restartFixture f;
    std::fstream time;
    // Mode a searches the output's own time file and removes nothing: the record at t = 1 stays
    // and 0.75 lands behind it. Dropping superseded records is left to checkCausality and
    // makeCausal.
    EXPECT_EQ(f.r.openTimeFile(time, 'a', 0.5), 2);
    time << 0.75 << "\n";
    time.close();
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("out/time.dat")), "0\n0.5\n1\n0.75\n");

    std::fstream line;
    // Returns record 2 although writing goes on at the end of the file, behind record 3.
    EXPECT_EQ(f.r.openFile(line, "line", 'a', 2), "0.5\tout1");
    line << 1.0 / 3.0 << "\tnew\n"; // precision 16
    line.close();
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("out/line.dat")),
              "0\tout0\n0.5\tout1\n1\tout2\n0.3333333333333333\tnew\n");
}

TEST(readerResultFiles, freshModeReplacesAndOtherLettersOpenNothing) {
    restartFixture f;
    std::fstream time;
    // Mode t empties the file; -1 says that no record was carried over.
    EXPECT_EQ(f.r.openTimeFile(time, 't', 0.5), -1);
    EXPECT_TRUE(time.is_open());
    time.close();
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("out/time.dat")), "");
    std::fstream other;
    EXPECT_EQ(f.r.openTimeFile(other, 'x', 0.5), -1);
    // With an unknown letter the stream stays closed and line.dat untouched, so an empty result
    // does not by itself mean that a file is open.
    EXPECT_EQ(f.r.openFile(other, "line", 'x', 2), "");
    f.r.openBinFile(other, "line", 'x', 2);
    EXPECT_FALSE(other.is_open());
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("out/line.dat")), "0\tout0\n0.5\tout1\n1\tout2\n");
}

TEST(readerResultFiles, binaryFileModes) {
    restartFixture f;
    const double src[4] = {0, 1, 0.5, 2};
    {
        std::ofstream s(f.dir.file("src/body.dat"), std::ios::binary);
        printer::writeDoubles(s, 4, src);
    }
    std::fstream copied;
    // The count is in doubles, not in records: 2 of the 4 are copied, and one more makes 24 bytes.
    f.r.openBinFile(copied, "body", 'c', 2);
    const double more = 9;
    printer::writeDoubles(copied, 1, &more);
    copied.close();
    std::string bytes = tarvoTest::readFile(f.dir.file("out/body.dat"));
    ASSERT_EQ(bytes.size(), 24u);
    double back[3];
    std::memcpy(back, bytes.data(), 24);
    EXPECT_EQ(back[1], 1.0);
    EXPECT_EQ(back[2], 9.0);

    std::fstream appended;
    f.r.openBinFile(appended, "body", 'a', 0);
    printer::writeDoubles(appended, 1, &more);
    appended.close();
    EXPECT_EQ(tarvoTest::readFile(f.dir.file("out/body.dat")).size(), 32u);
}

} // namespace

// ---- keys of the input that nothing read ----------------------------------

namespace {

const char* const typoInput = "% line 1: comment, a = 1;\n"
                              "cable1.length = 350;\n"
                              "cable1.lenght = 300;\n" // line 3: misspelt
                              "  cable1.mesh.N=20;  \n"
                              "cable2 = cable1;\n" // alias, read through cable2.length
                              "rb1 = rb2;\n"       // object name from getKeys
                              "// cable1.oops = 1;\n"
                              "vertexLocations = [1, 0, 0, -100,\n"
                              "  2, 320, 0, -10];\n"
                              "cable1.lenght = 3;\n" // warned once only
                              "x = 1; y = 2;\n"      // line 11: y unread
                              "API.bcNames = [bc1];\n"
                              "  dampTime = 4;\n"; // line 13: indented, unread

// Reads what an object of the system would read from typoInput.
void readTypoInputKeys(reader& r) {
    reader::read(r.input(), "cable1.length", 0.0);
    reader::read(r.input(), "cable1.mesh.N", 1);
    reader::read(r.input(), "cable2.length", 0.0);
    reader::read(r.input(), "vertexLocations", std::vector<double>{});
    reader::read(r.input(), "x", 0.0);
    // Enumerating counts as reading: it is the one access to rb1 here.
    r.getKeys("rb");
}

} // namespace

// A key assigned again in the input file with another value: the first counts,
// one warning names both lines. Equal repeats, command-line additions (which
// override on purpose) and the earlier run's input draw none.
TEST(readerRepeatedKeys, warnsOnceNamingBothLines) {
    setupFixture f;
    f.dir.write("twice.m", "% case\n"
                           "time.end = 2;\n"
                           "print.dt = 0.1;\n"
                           "print.dt = [0.1];\n"
                           "time.end = 1.0; time.end = 1\n"
                           "time.end = 3;\n");
    reader r;
    setupWith(r, f.args({"-f", "{d}/twice.m", "-o", "{d}/out", "-addInput", "print.dt", "5"}));
    // Both keys are read so that no warning about unread keys mixes into the expected text.
    reader::read(r.input(), "time.end", 0.0);
    reader::read(r.input(), "print.dt", 0.0);
    tarvoTest::coutCapture capture;
    r.warnUnreadKeys();
    EXPECT_EQ(capture.str(),
              expand("WARNING: The input key time.end is assigned again on line 5 of {d}/twice.m "
                     "(1.0), after line 2 (2): the first assignment counts, the later one has no "
                     "effect.\n",
                     f.dir.path()));
    EXPECT_EQ(reader::read(r.input(), "time.end", 0.0), 2.0);
}

TEST(readerUnreadKeys, warnsOnceAboutEachUnreadKeyWithItsLine) {
    setupFixture f;
    f.dir.write("typo.m", typoInput);
    reader r;
    // print.format is read by the set-up itself and draws no warning. time.ned comes from the
    // command line, so its warning has no line to name.
    setupWith(r, f.args({"-f", "{d}/typo.m", "-o", "{d}/out", "-addInput", "time.ned", "5",
                         "print.format", "ascii"}));
    readTypoInputKeys(r);
    tarvoTest::coutCapture capture;
    // The list names keys that are to pass as read although no lookup has asked for them.
    r.warnUnreadKeys({"API.bcNames"});
    const std::string tail = " is not read by tarvo: it has no effect. Is it misspelt?\n";
    // Repeated keys come first, then unread keys of the command line, then those of the file in
    // the order of their lines. cable1.lenght is assigned twice but reported as unread once, at
    // its first line.
    EXPECT_EQ(capture.str(),
              expand("WARNING: The input key cable1.lenght is assigned again on line 10 of "
                     "{d}/typo.m (3), after line 3 (300): the first assignment counts, the "
                     "later one has no effect.\n"
                     "WARNING: The input key time.ned given on the command line" +
                         tail + "WARNING: The input key cable1.lenght on line 3 of {d}/typo.m" +
                         tail + "WARNING: The input key y on line 11 of {d}/typo.m" + tail +
                         "WARNING: The input key dampTime on line 13 of {d}/typo.m" + tail,
                     f.dir.path()));
}

TEST(readerUnreadKeys, linesCountFromTheFileWithoutCommandLineAndAllReadIsSilent) {
    tarvoTest::tempDir dir;
    const std::string input = dir.write("case.m", "a = 1;\n\nb = 2;\n");
    {
        reader r;
        r.input().open(input);
        reader::read(r.input(), "a", 0);
        tarvoTest::coutCapture capture;
        r.warnUnreadKeys();
        EXPECT_NE(capture.str().find("key b on line 3 of "), std::string::npos) << capture.str();
        // The check leaves the input usable.
        EXPECT_EQ(reader::read(r.input(), "b", 0), 2);
    }
    reader r;
    r.input().open(input);
    reader::read(r.input(), "a", 0);
    reader::read(r.input(), "b", 0);
    tarvoTest::coutCapture capture;
    r.warnUnreadKeys();
    EXPECT_EQ(capture.str(), "");
}

TEST(readerUnreadKeys, restartChecksOnlyTheNewInput) {
    setupFixture f; // old/setup.txt assigns a and b, case.m assigns a
    f.dir.write("new.m", "a = 1;\nc = 3;\n");
    // The second pass restarts from the setup.txt that the first one committed. By then a and c of
    // new.m are earlier input too and must not be named either.
    for (bool withNewInput : {true, false}) {
        reader r;
        if (withNewInput)
            setupWith(r, f.args({"-f", "{d}/new.m", "-o", "{d}/old", "-startState"}));
        else
            setupWith(r, f.args({"-o", "{d}/old", "-startState"}));
        tarvoTest::coutCapture capture;
        r.warnUnreadKeys();
        // Old input (b) is never named; of the new input, a and c are unread.
        const std::string out = capture.str();
        EXPECT_EQ(out.find("key b "), std::string::npos) << out;
        // Comparing with withNewInput checks both directions: the key is named in the first pass
        // and absent in the second.
        EXPECT_EQ(out.find("key a on line 1 of ") != std::string::npos, withNewInput) << out;
        EXPECT_EQ(out.find("key c on line 2 of ") != std::string::npos, withNewInput) << out;
    }
}
