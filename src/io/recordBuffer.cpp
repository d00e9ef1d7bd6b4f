/*
 * Collects one record as bytes in a vector that is reused from record to record. Each append gets
 * space from room, writes there, then advances m_size, the end of the filled part that writeTo
 * sends.
 */
#include "io/recordBuffer.h"

#include <charconv>
#include <cstring>

// Resizes rather than reserving capacity, because room compares against size(); m_size stays
// unchanged.
void recordBuffer::reserve(std::size_t bytes) {
    if (m_data.size() < bytes) m_data.resize(bytes);
}

// The pointer lasts only until the vector next grows; the caller must advance m_size itself.
char* recordBuffer::room(std::size_t bytes) {
    // Records have a fixed size for a fixed mesh, so this grows at the first
    // record only (and when an adaptive mesh gets finer).
    if (m_size + bytes > m_data.size()) m_data.resize(2 * (m_size + bytes));
    return m_data.data() + m_size;
}

void recordBuffer::addDoubles(int n, const double* values, double s) {
    if (n <= 0) return;
    const std::size_t bytes = sizeof(double) * std::size_t(n);
    char* out = room(bytes);
    if (s == 1.0) {
        std::memcpy(out, values, bytes);
    } else {
        for (int i = 0; i < n; ++i) {
            const double v = values[i] * s;
            // Copied as bytes because earlier text can leave out unaligned for a double.
            std::memcpy(out + sizeof(double) * std::size_t(i), &v, sizeof(double));
        }
    }
    m_size += bytes;
}

void recordBuffer::addNumber(double value) {
    char* out = room(maxNumberLength);
    const std::to_chars_result r = std::to_chars(out, out + maxNumberLength, value);
    m_size += std::size_t(r.ptr - out);
}

void recordBuffer::addNumbers(int n, const double* values, double s, char sep) {
    if (n <= 0) return;
    // Worst-case space, 99 bytes for three values; only the bytes really used are added to m_size.
    char* out = room(std::size_t(n) * (maxNumberLength + 1));
    char* p = out;
    char* const end = out + std::size_t(n) * (maxNumberLength + 1);
    for (int i = 0; i < n; ++i) {
        *p++ = sep;
        p = std::to_chars(p, end, values[i] * s).ptr;
    }
    m_size += std::size_t(p - out);
}

void recordBuffer::addChar(char c) {
    *room(1) = c;
    ++m_size;
}

void recordBuffer::addText(const char* text, std::size_t length) {
    if (length == 0) return; // an empty text may come as a null pointer
    std::memcpy(room(length), text, length);
    m_size += length;
}

void recordBuffer::binaryRecord(double t, int n, const double* values, double s) {
    addDoubles(1, &t);
    addDoubles(n, values, s);
}

void recordBuffer::textRecord(double t, int n, const double* values, double s) {
    addNumber(t);
    addNumbers(n, values, s, '\t');
    addChar('\n');
}

bool recordBuffer::writeTo(std::ostream& out) {
    out.write(m_data.data(), std::streamsize(m_size));
    out.flush();
    // Reset even after a failed write, so that record cannot be written again.
    m_size = 0;
    return bool(out);
}
