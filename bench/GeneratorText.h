#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace tambrix::bench {

/// A small, fast generator of pseudo-random numbers (splitmix64): the same seed gives the same
/// sequence on every platform and compiler, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /// A whole number from `low` to `high`, both included.
    std::int64_t Range(std::int64_t low, std::int64_t high) {
        const auto span = static_cast<std::uint64_t>(high - low + 1);
        return low + static_cast<std::int64_t>(Next() % span);
    }

    /// One entry of a fixed list.
    template <class T, std::size_t N> const T& Pick(const T (&list)[N]) { return list[Next() % N]; }

private:
    std::uint64_t m_state;
};

/// Appends text with a chosen line break and tab indentation, as the map editor writes it.
class TextOut {
public:
    TextOut(std::string& out, std::string_view lineBreak) : m_out(out), m_lineBreak(lineBreak) {}

    std::string& out() { return m_out; }

    /// `"key" "value"` on its own line.
    void Key(std::string_view key, std::string_view value) {
        Indent();
        m_out += '"';
        m_out += key;
        m_out += "\" \"";
        m_out += value;
        m_out += '"';
        m_out += m_lineBreak;
    }

    void Key(std::string_view key, std::int64_t value) { Key(key, Number(value)); }

    /// A block's name line and its opening brace; what follows is indented one more tab.
    void Open(std::string_view name) {
        Line(name);
        Line("{");
        ++m_depth;
    }

    void Close() {
        --m_depth;
        Line("}");
    }

    void Line(std::string_view text) {
        Indent();
        m_out += text;
        m_out += m_lineBreak;
    }

    /// The decimal text of `value`.
    static std::string Number(std::int64_t value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    }

    /// Three numbers separated by spaces, as in origins and angles.
    static std::string Triple(std::int64_t x, std::int64_t y, std::int64_t z) {
        std::string text = Number(x);
        text += ' ';
        text += Number(y);
        text += ' ';
        text += Number(z);
        return text;
    }

private:
    void Indent() { m_out.append(static_cast<std::size_t>(m_depth), '\t'); }

    std::string& m_out;
    std::string_view m_lineBreak;
    int m_depth = 0;
};

/// The pieces joined into one text.
template <class... Pieces> std::string Cat(const Pieces&... pieces) {
    std::string text;
    (text.append(std::string_view(pieces)), ...);
    return text;
}

/// The uniquename of spawn point `index` of a kind, e.g. "weapon_spawn_00042".
inline std::string SpawnName(std::string_view prefix, std::int32_t index) {
    std::string number = TextOut::Number(index);
    std::string name(prefix);
    name += "_spawn_";
    name.append(number.size() < 5 ? 5 - number.size() : 0, '0');
    name += number;
    return name;
}

} // namespace tambrix::bench
