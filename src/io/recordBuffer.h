#pragma once
// One result record assembled in memory and handed to its file in a single
// write, so that a file only ever receives whole records (a run killed between
// two records leaves complete ones). Text numbers are formatted with
// std::to_chars in the shortest form that reads back to the same double.

#include <cstddef>
#include <ostream>
#include <vector>

class recordBuffer {
public:
    /// Makes room for records of the given size in bytes (grows only).
    void reserve(std::size_t bytes);
    void clear() { m_size = 0; }
    std::size_t size() const { return m_size; }
    const char* data() const { return m_data.data(); }

    /// Raw native-order doubles: the values times s (s == 1 copies them as they are).
    void addDoubles(int n, const double* values, double s = 1.0);
    /// A text number, shortest round-trip form.
    void addNumber(double value);
    /// Text values, each preceded by sep: value*s.
    void addNumbers(int n, const double* values, double s, char sep);
    void addChar(char c);
    void addText(const char* text, std::size_t length);

    /// A whole binary record: t, then the n values times s.
    void binaryRecord(double t, int n, const double* values, double s = 1.0);
    /// A whole text record: t, then a tab and value*s for each value, then "\n".
    void textRecord(double t, int n, const double* values, double s = 1.0);

    /// Writes the buffer in one call and flushes the stream; clears the buffer.
    /// False when the stream is in a failed state afterwards.
    bool writeTo(std::ostream& out);

    /// Longest text of one number (sign, 17 digits, point, exponent).
    static constexpr std::size_t maxNumberLength = 32;

private:
    char* room(std::size_t bytes);

    std::vector<char> m_data;
    std::size_t m_size = 0;
};
