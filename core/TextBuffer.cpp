/*
 * Holds a byte text in one block of raw heap memory, tracked by its length and its capacity.
 * Copying and text assignment go through the string_view assignment, which fills the block that
 * Overwrite sizes, or calls Keep when the source lies inside the text itself. Appending grows the
 * block through Reserve. A change that replaces or frees the block ends every view into it.
 */
#include "core/TextBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace tambrix::core {

TextBuffer::TextBuffer(std::string_view text) {
    *this = text;
}

TextBuffer::TextBuffer(const TextBuffer& other) : TextBuffer(other.View()) {}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
    if (this != &other) {
        *this = other.View();
    }
    return *this;
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

TextBuffer& TextBuffer::operator=(std::string_view text) {
    // Empty input keeps the block for reuse, unlike clear().
    if (text.empty()) {
        m_size = 0;
        return *this;
    }
    // Must come before Overwrite, since memcpy may not work on overlapping bytes. With "abcdef"
    // held, assigning its own "cde" becomes Keep(2, 3).
    if (text.data() >= m_data && text.data() < m_data + m_size) {
        // A stretch of itself.
        Keep(static_cast<std::size_t>(text.data() - m_data), text.size());
        return *this;
    }
    std::memcpy(Overwrite(text.size()), text.data(), text.size());
    return *this;
}

TextBuffer::~TextBuffer() {
    ::operator delete(m_data);
}

void TextBuffer::Reserve(std::size_t capacity) {
    if (capacity <= m_capacity) {
        return;
    }
    // Allocated before the old block is freed, so a std::bad_alloc leaves the text as it was.
    auto* const grown = static_cast<char*>(::operator new(capacity));
    if (m_size > 0) {
        std::memcpy(grown, m_data, m_size);
    }
    ::operator delete(m_data);
    m_data = grown;
    m_capacity = capacity;
}

char* TextBuffer::Overwrite(std::size_t size) {
    // Freeing first means the old and new blocks never exist together; if the allocation then
    // throws, the text is left empty.
    if (size > m_capacity) {
        // A fresh block: what the text held need not be carried over.
        clear();
        Reserve(size);
    }
    m_size = size;
    return m_data;
}

void TextBuffer::Keep(std::size_t start, std::size_t length) {
    if (length == 0) {
        clear();
        return;
    }
    // Only a stretch that fills the whole block stays in place; any spare capacity leads to a
    // smaller block.
    if (start == 0 && length == m_capacity) {
        m_size = length;
        return;
    }
    // A block of the stretch's own size, so that the rest of the text's memory goes back.
    auto* const kept = static_cast<char*>(::operator new(length));
    std::memcpy(kept, m_data + start, length);
    ::operator delete(m_data);
    m_data = kept;
    m_size = length;
    m_capacity = length;
}

void TextBuffer::Shorten(std::size_t size) {
    if (size < m_size) {
        m_size = size;
    }
}

void TextBuffer::clear() noexcept {
    ::operator delete(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

TextBuffer& TextBuffer::operator+=(std::string_view text) {
    if (text.empty()) {
        return *this;
    }
    if (m_size + text.size() > m_capacity) {
        if (text.data() >= m_data && text.data() < m_data + m_size) {
            // Appending a stretch of itself: copy it out before the block moves.
            return *this += std::string(text);
        }
        // At least doubling keeps repeated appends cheap: with 10 of 10 bytes used, adding 3 gives
        // a capacity of 20, adding 15 gives 25.
        Reserve(std::max(m_size + text.size(), 2 * m_capacity));
    }
    std::memmove(m_data + m_size, text.data(), text.size());
    m_size += text.size();
    return *this;
}

void TextBuffer::assign(std::size_t count, char c) {
    if (count == 0) {
        m_size = 0;
        return;
    }
    std::memset(Overwrite(count), c, count);
}

std::ostream& operator<<(std::ostream& out, const TextBuffer& text) {
    return out << text.View();
}

} // namespace tambrix::core
