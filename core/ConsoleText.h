#pragma once

#include <cstdio>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace tambrix::core {

// Both programs write UTF-8 text. A pipe or a file gets exactly those bytes on every system. A
// console of Windows reads bytes in its own code page, not in UTF-8, so there the text goes
// through the console's wide-character call instead and every name shows as it does on Linux.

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

/// For a program without a console of its own (the window program of Windows): a standard stream
/// that was not redirected is joined to the console of the program that started it, when there
/// is one, so that what it prints shows there. Redirected streams keep their handles. Does
/// nothing on other systems.
void JoinParentConsole();

/// Writes `utf8` whole to `stream` through TargetOf(stream); false when it could not.
bool WriteText(std::FILE* stream, std::string_view utf8);

} // namespace tambrix::core
