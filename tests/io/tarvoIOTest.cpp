// Key lookup of the input language: where a key is recognised, what its value
// text is, how it is cleaned and converted, and the one-level alias.
#include "io/tarvoIO.h"

#include <fstream>
#include <sstream>

#include "testUtils.h"

namespace {

// One lookup: expected is the value text, or the literal KEY_NOT_FOUND when the key is absent,
// since findKey reports absence through the string it returns.
struct findCase {
    const char* name;
    const char* text;
    const char* key;
    const char* expected;
};

class tarvoIOFindKey : public ::testing::TestWithParam<findCase> {};

TEST_P(tarvoIOFindKey, valueTextAndRewind) {
    const findCase& c = GetParam();
    std::istringstream in(c.text);
    EXPECT_EQ(tarvoIO::findKey(in, c.key), c.expected);
    // Every lookup leaves the stream clear and at its start.
    EXPECT_TRUE(in.good());
    // The typed reads below make six lookups on one stream, so each must start again from the
    // first line.
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

// Without strict mode a key counts at the start of a line, after blanks or tabs, and its value
// runs to the end of the line. So a = 1; b = 2; gives "1  b = 2": the inner semicolon becomes a
// blank next to the existing one and the last is trimmed away. A value that opens with a bracket
// or quote runs to the matching close instead, over line breaks if needed, and keeps its inner
// commas.
const findCase findCases[] = {
    {"firstOccurrenceWins", "a = 1;\na = 2;\n", "a", "1"},
    {"indentedKeyIsFound", "  \t a = 1;\n", "a", "1"},
    {"keyAfterStatementIsNotFound", "b = 2; a = 1;\n", "a", "KEY_NOT_FOUND"},
    {"valueOnNextLine", "a =\n   7;\n", "a", "7"},
    {"noBlanksAroundEquals", "a=5", "a", "5"},
    {"longerKeyDoesNotMatch", "ab = 1;\na.b = 2;\n", "a", "KEY_NOT_FOUND"},
    {"lineWithoutEqualsIsSkipped", "a 5\na = 6\n", "a", "6"},
    {"bareKeyLineKeepsNextLine", "a\na = 6\n", "a", "6"},
    {"equalsOnNextLine", "a\n = 6\n", "a", "6"},
    {"commentLineIsIgnored", "% a = 1\n  %a = 2\na = 3\n", "a", "3"},
    {"lineValueIsCleaned", "cable1.length = 120; % length in metres\n", "cable1.length", "120"},
    {"slashCommentAndSeparators", "p = 1, 2 // comment\n", "p", "1  2"},
    {"secondStatementJoinsValue", "a = 1; b = 2;\n", "a", "1  b = 2"},
    {"blockIsReturnedRaw", "v = [0.0, 0.0, -50.0];\n", "v", "0.0, 0.0, -50.0"},
    {"nestedBlockKeepsInnerPairs", "v = [[1, 2], [3, 4]]; % m\n", "v", "[1, 2], [3, 4]"},
    {"blockSpansLines", "v = {1,\n 2}\nw = 3\n", "v", "1,\n 2"},
    {"quotedBlock", "n = 'chainA';\n", "n", "chainA"},
    {"angleBlock", "n = <x (y)>;\n", "n", "x (y)"},
    {"absentKey", "a = 1;\n", "b", "KEY_NOT_FOUND"},
    {"emptyFile", "", "a", "KEY_NOT_FOUND"},
};

// The case name becomes the suffix of the test name, so it must be unique in the table and hold
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(cases, tarvoIOFindKey, ::testing::ValuesIn(findCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(tarvoIO, keyWithoutValueIsFatalWithStatus1) {
    // An equals sign without a value is fatal, unlike an absent key. Two forms are covered: a lone
    // semicolon, and a stream that ends right after the sign.
    std::istringstream semicolon("a = ;\n");
    TARVO_EXPECT_FATAL(tarvoIO::findKey(semicolon, "a"),
                       tarvoTest::literal("FATAL ERROR in tarvoIO::findKey: \n Key a has no "
                                          "value in the input file!\n"));
    std::istringstream atEnd("b = 1;\na =");
    TARVO_EXPECT_FATAL(tarvoIO::findKey(atEnd, "a"), "Key a has no value");
}

TEST(tarvoIO, unopenedStreamReadsEveryKeyAsAbsent) {
    // A stream that was never opened yields no text, so the caller keeps the value it already
    // holds, here 4.
    std::ifstream closed;
    int value = 4;
    EXPECT_EQ(tarvoIO::findKey(closed, "a"), "KEY_NOT_FOUND");
    EXPECT_FALSE(tarvoIO::read(closed, "a", value));
    EXPECT_EQ(value, 4);
}

// One input value read as each of the six types.
struct typedCase {
    const char* name;
    const char* value;
    int asInt;
    double asDouble;
    const char* asString;
    std::vector<int> asInts;
    std::vector<double> asDoubles;
    std::vector<std::string> asStrings;
};

class tarvoIOTypedRead : public ::testing::TestWithParam<typedCase> {};

TEST_P(tarvoIOTypedRead, convertsToEachType) {
    const typedCase& c = GetParam();
    std::istringstream in(std::string("x.y = ") + c.value + "\n");
    int i = -99;
    double d = -99;
    std::string s = "unset";
    std::vector<int> vi;
    std::vector<double> vd;
    std::vector<std::string> vs;
    EXPECT_TRUE(tarvoIO::read(in, "x.y", i));
    EXPECT_TRUE(tarvoIO::read(in, "x.y", d));
    EXPECT_TRUE(tarvoIO::read(in, "x.y", s));
    EXPECT_TRUE(tarvoIO::read(in, "x.y", vi));
    EXPECT_TRUE(tarvoIO::read(in, "x.y", vd));
    EXPECT_TRUE(tarvoIO::read(in, "x.y", vs));
    EXPECT_EQ(i, c.asInt);
    EXPECT_DOUBLE_EQ(d, c.asDouble);
    EXPECT_EQ(s, c.asString);
    EXPECT_EQ(vi, c.asInts);
    EXPECT_EQ(vd, c.asDoubles);
    EXPECT_EQ(vs, c.asStrings);
}

// Without strict mode a scalar takes the leading part that converts, so 1.5e3 read as int gives 1.
// In a number list, text that fails to convert ends the list and leaves a 0 as its last element:
// 3.7 as ints is 3, then .7 fails, giving {3, 0}, and (1, x, 3) gives {1, 0} without reaching the
// 3. An empty block counts as found: number lists stay empty, but the string list gets one empty
// string.
const typedCase typedCases[] = {
    {"bracketedList", "[1, 2, 3];", 1, 1.0, "1", {1, 2, 3}, {1, 2, 3}, {"1", "2", "3"}},
    {"decimalTruncatesForInt", "3.7", 3, 3.7, "3.7", {3, 0}, {3.7}, {"3.7"}},
    {"quotedWords", "'a b';", 0, 0.0, "a", {0}, {0}, {"a", "b"}},
    {"nestedBlock",
     "[[1, 2], [3, 4]];",
     1,
     1.0,
     "1",
     {1, 2, 3, 4},
     {1, 2, 3, 4},
     {"1", "2", "3", "4"}},
    {"exponentAndComment", "1.5e3 % kN", 1, 1500.0, "1.5e3", {1, 0}, {1500}, {"1.5e3"}},
    {"negativeNumbers", "(-2, +3)", -2, -2.0, "-2", {-2, 3}, {-2, 3}, {"-2", "+3"}},
    {"wordEndsNumberList", "(1, x, 3)", 1, 1.0, "1", {1, 0}, {1, 0}, {"1", "x", "3"}},
    {"emptyBlock", "'';", 0, 0.0, "", {}, {}, {""}},
};

INSTANTIATE_TEST_SUITE_P(cases, tarvoIOTypedRead, ::testing::ValuesIn(typedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(tarvoIO, vectorReadAppendsAndAbsentKeyLeavesOutput) {
    std::istringstream in("v = [1, 2];\n");
    std::vector<double> v{9};
    // Vector reads append without clearing: 9 stays in front of 1 and 2. A caller that wants just
    // the input's values must pass an empty vector.
    EXPECT_TRUE(tarvoIO::read(in, "v", v));
    EXPECT_EQ(v, (std::vector<double>{9, 1, 2}));
    EXPECT_FALSE(tarvoIO::read(in, "w", v));
    EXPECT_EQ(v, (std::vector<double>{9, 1, 2}));
    std::string s = "kept";
    EXPECT_FALSE(tarvoIO::read(in, "w", s));
    EXPECT_EQ(s, "kept");
}

// findKey signals absence with this same text, so read cannot tell a value spelled like it from a
// missing key.
TEST(tarvoIO, valueKeyNotFoundCountsAsAbsent) {
    std::istringstream in("a = KEY_NOT_FOUND;\n");
    std::string s = "kept";
    EXPECT_FALSE(tarvoIO::read(in, "a", s));
    EXPECT_EQ(s, "kept");
}

struct aliasCase {
    const char* name;
    const char* key;
    bool found;
    double value;
};

class tarvoIOAlias : public ::testing::TestWithParam<aliasCase> {};

TEST_P(tarvoIOAlias, borrowsFromOneLevelOnly) {
    const aliasCase& c = GetParam();
    // line2 borrows from line1, and line3 from line2. line2.diameter is absent, so line1.diameter
    // supplies 0.1. line3.length finds line2.length, 40. line3.diameter would need a second step
    // from line2 to line1, which is not taken, so it stays absent.
    std::istringstream in("line1.diameter = 0.1;\n"
                          "line1.length = 30;\n"
                          "line2 = line1;\n"
                          "line2.length = 40;\n"
                          "line3 = line2;\n");
    double value = -1;
    EXPECT_EQ(tarvoIO::read(in, c.key, value), c.found);
    EXPECT_DOUBLE_EQ(value, c.value);
}

const aliasCase aliasCases[] = {
    {"aliasSuppliesAbsentKey", "line2.diameter", true, 0.1},
    {"ownKeyWinsOverAlias", "line2.length", true, 40},
    {"aliasIsNotResolvedTwice", "line3.diameter", false, -1},
    {"aliasOfAliasHasOwnKeys", "line3.length", true, 40},
    {"noAliasNoValue", "line4.length", false, -1},
};

INSTANTIATE_TEST_SUITE_P(cases, tarvoIOAlias, ::testing::ValuesIn(aliasCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct cleanCase {
    const char* name;
    const char* text;
    const char* expected;
};

class tarvoIOClean : public ::testing::TestWithParam<cleanCase> {};

TEST_P(tarvoIOClean, stripFromUnwanted) {
    std::string text = GetParam().text;
    tarvoIO::stripFromUnwanted(text);
    EXPECT_EQ(text, GetParam().expected);
}

// Separators turn into blanks one for one, so the comma in "0.0, 0.0" leaves two blanks with the
// one after it. Blanks at both ends are trimmed but tabs are not, so a text that begins and ends
// with a tab is unchanged. A comment is cut up to the line end, and the line break itself stays.
const cleanCase cleanCases[] = {
    {"percentComment", "120; % length in metres", "120"},
    {"separatorsBecomeBlanks", "0.0, 0.0, -50.0", "0.0  0.0  -50.0"},
    {"quotes", "'chainA';", "chainA"},
    {"slashComment", "(1, 2) // comment", "1  2"},
    {"commentEndsAtLineEnd", "a % b\nc", "a \nc"},
    {"singleSlashStays", "a/b", "a/b"},
    {"onlyBlanksStripped", "\t x \t", "\t x \t"},
    {"allUnwanted", "();", ""},
};

INSTANTIATE_TEST_SUITE_P(cases, tarvoIOClean, ::testing::ValuesIn(cleanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(tarvoIO, splitKeyKeepsEmptyComponents) {
    EXPECT_EQ(tarvoIO::splitKey("a.b.c"), (std::vector<std::string>{"a", "b", "c"}));
    // Two dots in a row and a dot at the end each add an empty component: "a..b." has three dots
    // and so four components.
    EXPECT_EQ(tarvoIO::splitKey("a..b."), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(tarvoIO::splitKey("a"), (std::vector<std::string>{"a"}));
}

TEST(tarvoIO, checkUnwantedMatchesTheThirteenSeparators) {
    const std::string unwanted = "(){}[]<>,;:\"'";
    // Character 0 is left out, and stopping before 128 keeps the cast in range whether char is
    // signed or not.
    for (int c = 1; c < 128; ++c)
        EXPECT_EQ(tarvoIO::checkUnwanted(static_cast<char>(c)),
                  unwanted.find(static_cast<char>(c)) != std::string::npos)
            << "character " << c;
}

// The run's input is read strictly: ";" ends a statement and numbers take their
// whole value. Accepted forms give exactly the values listed; rejected forms
// are fatal with a message naming the key (an empty value list marks them).
enum class kind { integer, number, integers, numbers };

// The message pointer alone decides which branch a case takes. An empty values list does not mark
// a rejection: commentHidesStatement is accepted and expects an empty list because its key is
// absent.
struct strictCase {
    const char* name;
    const char* text;
    const char* key;
    kind type;
    std::vector<double> values; // accepted: the values read
    const char* message;        // rejected: part of the message (nullptr: accepted)
};

// Brings the four typed reads to one list of doubles, so a single table can hold their results. A
// missing key gives an empty list: scalars are added when read returns true, and vectors stay
// untouched when it returns false.
std::vector<double> strictRead(std::istream& in, const char* key, kind type) {
    std::vector<double> out;
    if (type == kind::integer) {
        int v = -99;
        if (tarvoIO::read(in, key, v)) out.push_back(v);
    } else if (type == kind::number) {
        double v = -99;
        if (tarvoIO::read(in, key, v)) out.push_back(v);
    } else if (type == kind::integers) {
        std::vector<int> v;
        tarvoIO::read(in, key, v);
        out.assign(v.begin(), v.end());
    } else {
        tarvoIO::read(in, key, out);
    }
    return out;
}

class tarvoIOStrict : public ::testing::TestWithParam<strictCase> {};

TEST_P(tarvoIOStrict, acceptsWholeValuesAndRejectsTrailingText) {
    const strictCase& c = GetParam();
    std::istringstream in(c.text);
    // Must come before the reads. Without it the lenient rules of typedCases apply, where 3.7 read
    // as int gives 3 instead of stopping.
    tarvoIO::rejectNonNumbers(in, true);
    if (c.message) {
        TARVO_EXPECT_FATAL(strictRead(in, c.key, c.type), c.message);
        return;
    }
    EXPECT_EQ(strictRead(in, c.key, c.type), c.values);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), std::streampos(0));
}

// In strict mode a semicolon outside a block ends the statement, so a second statement on the line
// is found, which the lenient lookup misses. Inside brackets it still separates values: (1; 2; 3)
// is a list of three. Messages quote the value after cleaning, which is why 350,5 is reported as
// "350 5"; the comma is a separator, not a decimal point. A list given for a scalar is fatal here,
// where the lenient read takes its first number.
const strictCase strictCases[] = {
    // Accepted.
    {"integer", "n = 20; % elements\n", "n", kind::integer, {20}, nullptr},
    {"signedInteger", "n = -3\n", "n", kind::integer, {-3}, nullptr},
    {"integerList", "n = 3 4\n", "n", kind::integers, {3, 4}, nullptr},
    {"bracketedIntegerList", "n = [3, 4];\n", "n", kind::integers, {3, 4}, nullptr},
    {"exponent", "x = 1.5e3 % kN\n", "x", kind::number, {1500}, nullptr},
    {"vectorBeforeSecondStatement", "v = 1 2; w = 3\n", "v", kind::numbers, {1, 2}, nullptr},
    {"secondStatementIsFound", "v = 1 2; w = 3\n", "w", kind::number, {3}, nullptr},
    {"firstOfTwoStatements",
     "cable1.length = 600; cable1.mesh.N = 30;\n",
     "cable1.length",
     kind::number,
     {600},
     nullptr},
    {"secondOfTwoStatements",
     "cable1.length = 600; cable1.mesh.N = 30;\n",
     "cable1.mesh.N",
     kind::integer,
     {30},
     nullptr},
    {"statementAfterBlock", "v = [1; 2]; w = 4; % list\n", "w", kind::number, {4}, nullptr},
    {"semicolonInsideBlock", "v = (1; 2; 3);\n", "v", kind::numbers, {1, 2, 3}, nullptr},
    {"firstAssignmentWins", "x = 1; x = 2\nx = 3\n", "x", kind::number, {1}, nullptr},
    {"commentHidesStatement", "x = 1 % ; y = 2\n", "y", kind::numbers, {}, nullptr},
    {"valueOnNextLine", "x =\n 7;\n", "x", kind::number, {7}, nullptr},
    // Rejected.
    {"exponentForInteger", "n = 1e9;\n", "n", kind::integer, {}, "n = 1e9 is not valid"},
    {"decimalForInteger", "n = 2.5;\n", "n", kind::integer, {}, "n = 2.5 is not valid"},
    {"lettersAfterInteger", "n = 20abc;\n", "n", kind::integer, {}, "n = 20abc is not valid"},
    {"decimalInIntegerList", "n = [3 4.5];\n", "n", kind::integers, {}, "n = 3 4.5 is not"},
    {"commaAsDecimal", "L = 350,5;\n", "L", kind::number, {}, "L = 350 5 is not valid"},
    {"unitAfterNumber", "L = 350m;\n", "L", kind::number, {}, "L = 350m is not valid"},
    {"wordsInBlock", "L = [350 x 3];\n", "L", kind::number, {}, "L = 350 x 3 is not valid"},
    {"listForScalar", "L = [1, 2, 3];\n", "L", kind::number, {}, "holds 3 words"},
    {"hexadecimal", "L = 0x10;\n", "L", kind::number, {}, "L = 0x10 is not valid"},
    {"textAfterSemicolon", "L = 350; 5\n", "L", kind::number, {}, "followed by \"5\""},
    {"textAfterBlock", "v = [1 2] 3;\n", "v", kind::numbers, {}, "followed by \"3;\""},
};

INSTANTIATE_TEST_SUITE_P(cases, tarvoIOStrict, ::testing::ValuesIn(strictCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(tarvoIO, assignmentsListEveryStatementWithItsLine) {
    std::istringstream in("% a = 0\na = 1; b = [2,\n 3]; c = x\n  d = 4 // e = 5\nf =\n");
    const std::vector<tarvoIO::assignment> all = tarvoIO::assignments(in);
    ASSERT_EQ(all.size(), 4u);
    const char* keys[] = {"a", "b", "c", "d"};
    const int lines[] = {2, 2, 3, 4};
    // The comma, line break and blank between 2 and 3 shrink to one blank, whereas findKey returns
    // a block with its inner text as written.
    const char* values[] = {"1", "2 3", "x", "4"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i].key, keys[i]);
        EXPECT_EQ(all[i].line, lines[i]) << keys[i];
        EXPECT_EQ(all[i].value, values[i]) << keys[i];
    }
    EXPECT_TRUE(in.good());
}

} // namespace
