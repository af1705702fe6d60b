#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace tambrix::core {

// Both programs write UTF-8 text, and tambrix-cli writes a loadout in the map's Windows-1252
// bytes. A pipe or a file gets exactly those bytes on every system. A console of Windows reads
// bytes in its own code page, in neither of the two, so there the text goes through the
// console's wide-character call instead, converted from what its bytes are, and every name shows
// as it does on Linux.

/// What the bytes of a text are.
enum class TextEncoding {
    Utf8,   ///< every message, path and listing
    Cp1252, ///< a map's names and a loadout text, kept as the map's bytes
};

/// Text with what its bytes are, written as `out << Encoded{bytes, TextEncoding::Cp1252}`.
/// Text written to a stream without it is UTF-8.
struct Encoded {
    std::string_view bytes;
    TextEncoding encoding = TextEncoding::Utf8;
};

/// On a stream over a ConsoleStreamBuf, the buffer's Put; on any other stream the bytes as they
/// are.
std::ostream& operator<<(std::ostream& out, const Encoded& text);

/// Turns UTF-8 bytes that arrive in pieces into UTF-16: a character cut between two pieces waits
/// for its rest, and a byte that belongs to no character becomes U+FFFD.
class Utf8Pieces {
public:
    /// The UTF-16 of every whole character in what came so far; keeps a cut one for later.
    std::u16string Take(std::string_view bytes);
    /// What is left at the end: a cut character, as U+FFFD.
    std::u16string Finish();

private:
    std::string m_pending;
};

/// Where a standard stream's text goes.
struct ConsoleTarget {
    bool console = false; ///< a console: `writeWide` gets the text; else `writeBytes` does
    std::function<bool(std::u16string_view)> writeWide;
    std::function<bool(std::string_view)> writeBytes;
};

/// A stream buffer for std::ostream over a ConsoleTarget. Text is passed on at each flush (and
/// when its buffer fills); on a console as UTF-16, elsewhere as the bytes written.
class ConsoleStreamBuf final : public std::streambuf {
public:
    explicit ConsoleStreamBuf(ConsoleTarget target);
    ~ConsoleStreamBuf() override;
    ConsoleStreamBuf(const ConsoleStreamBuf&) = delete;
    ConsoleStreamBuf& operator=(const ConsoleStreamBuf&) = delete;

    bool IsConsole() const { return m_target.console; }

    /// Passes on what was written before, then `bytes`: on a console converted from `encoding`
    /// to UTF-16, elsewhere as they are. False when they could not be written.
    bool Put(std::string_view bytes, TextEncoding encoding);

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool Flush(bool finish);

    ConsoleTarget m_target;
    std::string m_buffer;
    Utf8Pieces m_pieces;
};

/// The target of the C stream `stream` (stdout, stderr, or any open file or pipe). On Windows a
/// console is written with WriteConsoleW and anything else gets the bytes unchanged (the stream
/// is put into binary mode); elsewhere every stream gets the bytes.
ConsoleTarget TargetOf(std::FILE* stream);

/// The console's mode as GetConsoleMode reads it and SetConsoleMode sets it; each call gives
/// false when it fails.
struct ConsoleModeCalls {
    std::function<bool(std::uint32_t&)> get;
    std::function<bool(std::uint32_t)> set;
};

/// The console's flag that makes it act on escape sequences (colours) instead of showing them.
inline constexpr std::uint32_t VirtualTerminalProcessing = 0x0004;

/// A console's processing of escape sequences, turned on while this lives: when it goes, the
/// console gets back the mode it had, so that the command prompt after the program finds its
/// console as it left it.
class ConsoleEscapes {
public:
    explicit ConsoleEscapes(ConsoleModeCalls calls);
    ~ConsoleEscapes();
    ConsoleEscapes(const ConsoleEscapes&) = delete;
    ConsoleEscapes& operator=(const ConsoleEscapes&) = delete;

    /// True when the console acts on escape sequences: it did already, or its mode was set and
    /// reads back so. False when it has no mode (no console) or refuses the flag, as the
    /// consoles of Windows before Windows 10 do.
    bool TurnOn();

private:
    ConsoleModeCalls m_calls;
    std::optional<std::uint32_t> m_found; ///< the mode to give back, once it was changed
};

/// The mode calls of the console that `stream` writes to. Elsewhere than on Windows, and for a
/// stream that is no console, every call fails.
ConsoleModeCalls ModeCallsOf(std::FILE* stream);

/// For a program without a console of its own (the window program of Windows): a standard stream
/// that was not redirected is joined to the console of the program that started it, when there
/// is one, so that what it prints shows there. Redirected streams keep their handles. Does
/// nothing on other systems.
void JoinParentConsole();

/// Writes `utf8` whole to `stream` through TargetOf(stream); false when it could not.
bool WriteText(std::FILE* stream, std::string_view utf8);

} // namespace tambrix::core
