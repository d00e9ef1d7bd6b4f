// The reader's reading operations on its open input: enumeration of objects,
// required numbers, defaults, and the number readers used on result files.
#include "io/reader.h"

#include <sstream>

#include "io/printer.h"
#include "testUtils.h"

namespace {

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

INSTANTIATE_TEST_SUITE_P(cases, readerGetKeys,
                         ::testing::Values(keysCase{"cable", {"cable1", "cable2"}},
                                           keysCase{"cableObject", {"cableObject3"}},
                                           keysCase{"cableType", {"cableType1"}},
                                           keysCase{"bc", {"bc2", "bc1", "bc10"}},
                                           keysCase{"rigidBody", {}}),
                         [](const auto& info) { return std::string(info.param.prefix); });

TEST(reader, getKeysOnUnreadableInputIsEmpty) {
    reader r;
    EXPECT_TRUE(r.getKeys("cable").empty());
    r.input().setstate(std::ios::failbit);
    EXPECT_TRUE(r.getKeys("cable").empty());
}

TEST(reader, readsWithDefaults) {
    std::istringstream in("a = 2.5;\nn = 3;\nname = chain;\n");
    double d = 0;
    EXPECT_TRUE(reader::read(in, "a", d, 1.0));
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_FALSE(reader::read(in, "b", d, 1.0));
    EXPECT_DOUBLE_EQ(d, 1.0);
    EXPECT_EQ(reader::read(in, "n", 7), 3);
    EXPECT_EQ(reader::read(in, "m", 7), 7);
    EXPECT_EQ(reader::read(in, "name", "wire"), "chain");
    EXPECT_EQ(reader::read(in, "other", "wire"), "wire");
    std::vector<double> v{1};
    EXPECT_FALSE(reader::read(in, "v", v, std::vector<double>{4, 5}));
    EXPECT_EQ(v, (std::vector<double>{4, 5}));
}

TEST(reader, mustReadTakesKeyThenAlternative) {
    tarvoTest::tempDir dir;
    reader r;
    r.input().open(dir.write("input.m", "time.end = 5;\nendTime = 6;\nstartTime = 1;\n"));
    EXPECT_DOUBLE_EQ(r.mustRead<double>("time.end", "endTime"), 5.0);
    EXPECT_DOUBLE_EQ(r.mustRead<double>("time.start", "startTime"), 1.0);
}

TEST(reader, mustReadWithoutEitherKeyIsFatal) {
    tarvoTest::tempDir dir;
    reader r;
    r.input().open(dir.write("input.m", "time.end = 5;\n"));
    const std::string message = "* * * FATAL ERROR * * * \n\tCannot find value of time.start in "
                                "input file. \n\n* * * Terminating tarvo simulation * * * \n\n\n";
    TARVO_EXPECT_FATAL(r.mustRead<double>("time.start", "startTime"),
                       tarvoTest::literal(message));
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
    const double values[4] = {0.25, -1e300, 3.0, 1.0 / 3.0};
    printer::writeDoubles(bin, 4, values);
    double back[4] = {0, 0, 0, 0};
    reader::readDoubles(bin, 4, back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], values[i]);
}

} // namespace
