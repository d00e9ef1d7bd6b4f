/*
 * Checks the bytes that recordBuffer collects for text and binary time records. Tests append
 * records to a fresh buffer and read them back, in text form as tab-separated lines and in binary
 * form as plain doubles with no count or separator, so a reader must know how many values a record
 * has. The binary checks rely on 8-byte doubles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "io/recordBuffer.h"

TEST(recordBuffer, textRecordLayout) {
    recordBuffer b;
    const double values[3] = {1.0, 2.5, 1.0 / 3.0};
    b.textRecord(0.5, 0, values);
    // The last argument scales the values but not the time: 1.0 and 2.5 become 10 and 25 while the
    // time stays 1.
    b.textRecord(1.0, 2, values, 10.0);
    b.textRecord(1e-7, 3, values);
    std::ostringstream out;
    ASSERT_TRUE(b.writeTo(out));
    EXPECT_EQ(out.str(), "0.5\n"
                         "1\t10\t25\n"
                         "1e-07\t1\t2.5\t0.3333333333333333\n");
    // The buffer is empty after writeTo, so a later write does not repeat these lines.
    EXPECT_EQ(b.size(), 0u);
}

TEST(recordBuffer, textNumbersReadBackExactly) {
    const double values[] = {0.1 + 0.2,
                             -1.0 / 3.0,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -0.0,
                             123456789012345678.0,
                             2.0 / 3.0 * 1e5};
    const int n = int(sizeof(values) / sizeof(values[0]));
    recordBuffer b;
    b.textRecord(60.000000000000007, n, values);
    const std::string line(b.data(), b.size());
    std::istringstream in(line);
    double t = 0.0;
    ASSERT_TRUE(in >> t);
    EXPECT_EQ(t, 60.000000000000007);
    for (int i = 0; i < n; ++i) {
        double v = 1.0;
        // strtod: the stream's extraction rejects the smallest subnormals.
        std::string field;
        ASSERT_TRUE(in >> field) << i;
        v = std::strtod(field.c_str(), nullptr);
        // Bits are compared because -0.0 == 0.0 holds, and a lost sign would pass a value
        // comparison.
        EXPECT_EQ(std::memcmp(&v, &values[i], sizeof(double)), 0) << field;
    }
}

TEST(recordBuffer, binaryRecordIsTimeAndScaledValues) {
    recordBuffer b;
    const double values[3] = {1.0, -2.0, 3.5};
    b.binaryRecord(2.0, 3, values, 0.5);
    b.binaryRecord(3.0, 0, values);
    ASSERT_EQ(b.size(), 8u * 5u);
    double back[5];
    std::memcpy(back, b.data(), b.size());
    EXPECT_EQ(back[0], 2.0);
    EXPECT_EQ(back[1], 0.5);
    EXPECT_EQ(back[2], -1.0);
    EXPECT_EQ(back[3], 1.75);
    EXPECT_EQ(back[4], 3.0);
}

TEST(recordBuffer, growsPastItsReservedSize) {
    recordBuffer b;
    // Far less than the 8008 bytes of the record below, so the buffer has to grow.
    b.reserve(8);
    std::vector<double> values(1000);
    for (int i = 0; i < 1000; ++i)
        values[i] = i * 0.25;
    b.binaryRecord(1.0, 1000, values.data());
    ASSERT_EQ(b.size(), 8u * 1001u);
    double last = 0.0;
    std::memcpy(&last, b.data() + 8 * 1000, 8);
    EXPECT_EQ(last, 999 * 0.25);
}
