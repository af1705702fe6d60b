#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tambrix::core {

/// A text of bytes that owns its memory, like std::string, but that a reading can size without
/// the bytes being set first: a map of hundreds of megabytes is read straight into it, never
/// zero-filled before and never copied through a buffer. Views into it stay valid until it is
/// changed.
class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string_view text);
    TextBuffer(const TextBuffer& other);
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(const TextBuffer& other);
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    TextBuffer& operator=(std::string_view text);
    ~TextBuffer();

    /// Makes the text `size` bytes long and gives its first byte; the bytes are left as they
    /// come from the allocator, for the caller to fill. Throws std::bad_alloc.
    char* Overwrite(std::size_t size);
    /// Makes the text the `length` bytes that begin at `start` (within the text), in a block of
    /// their own size: the rest of the memory goes back.
    void Keep(std::size_t start, std::size_t length);
    /// Makes the text `size` bytes long, `size` at most its length, keeping its memory.
    void Shorten(std::size_t size);
    /// Makes it empty and gives its memory back.
    void clear() noexcept;

    TextBuffer& operator+=(std::string_view text);
    void assign(std::size_t count, char c);
    void assign(const char* bytes, std::size_t count) { *this = std::string_view(bytes, count); }

    const char* data() const noexcept { return m_data; }
    char* data() noexcept { return m_data; }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    const char* begin() const noexcept { return m_data; }
    const char* end() const noexcept { return m_data + m_size; }
    char operator[](std::size_t at) const { return m_data[at]; }
    char front() const { return m_data[0]; }
    char back() const { return m_data[m_size - 1]; }

    std::string_view View() const noexcept { return {m_data, m_size}; }
    operator std::string_view() const noexcept { return View(); }
    std::size_t find(std::string_view text, std::size_t from = 0) const noexcept {
        return View().find(text, from);
    }
    std::size_t find(char c, std::size_t from = 0) const noexcept { return View().find(c, from); }
    int compare(std::size_t at, std::size_t count, std::string_view text) const {
        return View().compare(at, count, text);
    }

    friend bool operator==(const TextBuffer& a, const TextBuffer& b) noexcept {
        return a.View() == b.View();
    }
    friend bool operator==(const TextBuffer& a, std::string_view b) noexcept {
        return a.View() == b;
    }

private:
    /// Room for at least `capacity` bytes, keeping the text.
    void Reserve(std::size_t capacity);

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

/// Writes the bytes, as a test that compares texts shows them.
std::ostream& operator<<(std::ostream& out, const TextBuffer& text);

} // namespace tambrix::core
