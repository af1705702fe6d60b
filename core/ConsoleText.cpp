/*
 * Carries program text to a standard stream, as UTF-16 to a Windows console and as unchanged bytes
 * to anything else. TargetOf picks the destination, ConsoleStreamBuf collects bytes in m_buffer,
 * and Flush sends them on, through Utf8Pieces when the target is a console. Windows-1252 text for
 * a console bypasses that buffer, so Put empties it first to keep the output in order.
 * ConsoleEscapes and JoinParentConsole prepare the console itself and do not touch the buffer.
 */
#include "core/ConsoleText.h"

#include "core/CodePage.h"
#include "core/Paths.h"

#include <ostream>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace tambrix::core {

namespace {

/// The length of the character that the lead byte `lead` starts; 1 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would pass U+10FFFF, so
    // neither range counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

constexpr char16_t Replacement = u'\uFFFD';
constexpr std::size_t BufferLimit = 4096;

} // namespace

// Works on the kept bytes and the new ones as one string: E2 82 gives nothing and waits, and a
// following AC completes U+20AC.
std::u16string Utf8Pieces::Take(std::string_view bytes) {
    m_pending.append(bytes);
    std::u16string out;
    std::size_t at = 0;
    while (at < m_pending.size()) {
        const auto lead = static_cast<unsigned char>(m_pending[at]);
        const std::size_t length = SequenceLength(lead);
        if (lead < 0x80) {
            out.push_back(static_cast<char16_t>(lead));
            ++at;
            continue;
        }
        // A character whose rest has not come yet waits, as long as what came fits it.
        std::size_t have = 1;
        while (have < length && at + have < m_pending.size() &&
               IsContinuation(static_cast<unsigned char>(m_pending[at + have]))) {
            ++have;
        }
        // Only a sequence that runs into the end of the input waits. E2 followed by 41 can never
        // become whole, so E2 is replaced and 41 is read as a character of its own.
        if (have < length && at + have == m_pending.size() && length > 1) {
            break;
        }
        const auto decoded = length > 1 && have == length
                                 ? Utf16FromUtf8(std::string_view(m_pending).substr(at, length))
                                 : std::nullopt;
        if (decoded) {
            out += *decoded;
            at += length;
        } else {
            // One byte is skipped, not the whole sequence, so decoding can resume at the very next
            // byte.
            out.push_back(Replacement);
            ++at;
        }
    }
    // At most three bytes stay behind, the start of one cut character.
    m_pending.erase(0, at);
    return out;
}

std::u16string Utf8Pieces::Finish() {
    std::u16string out(m_pending.empty() ? 0 : 1, Replacement);
    m_pending.clear();
    return out;
}

ConsoleStreamBuf::ConsoleStreamBuf(ConsoleTarget target) : m_target(std::move(target)) {}

ConsoleStreamBuf::~ConsoleStreamBuf() {
    Flush(true);
}

// No put area is ever set, so single characters arrive here one at a time. An eof argument carries
// no character and only asks for a flush.
ConsoleStreamBuf::int_type ConsoleStreamBuf::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return Flush(false) ? traits_type::not_eof(ch) : traits_type::eof();
    }
    m_buffer.push_back(traits_type::to_char_type(ch));
    if (m_buffer.size() >= BufferLimit && !Flush(false)) {
        return traits_type::eof();
    }
    return ch;
}

std::streamsize ConsoleStreamBuf::xsputn(const char* text, std::streamsize count) {
    m_buffer.append(text, static_cast<std::size_t>(count));
    if (m_buffer.size() >= BufferLimit && !Flush(false)) {
        return 0;
    }
    return count;
}

int ConsoleStreamBuf::sync() {
    return Flush(false) ? 0 : -1;
}

bool ConsoleStreamBuf::Flush(bool finish) {
    // The buffer is emptied before the write, so bytes whose write failed are not sent a second
    // time.
    const std::string bytes = std::exchange(m_buffer, std::string());
    if (!m_target.console) {
        return bytes.empty() || m_target.writeBytes(bytes);
    }
    std::u16string wide = m_pieces.Take(bytes);
    if (finish) {
        wide += m_pieces.Finish();
    }
    return wide.empty() || m_target.writeWide(wide);
}

bool ConsoleStreamBuf::Put(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 || !m_target.console) {
        return xsputn(bytes.data(), static_cast<std::streamsize>(bytes.size())) ==
               static_cast<std::streamsize>(bytes.size());
    }
    // A UTF-8 character cut short before these bytes is not continued by them.
    if (!Flush(true)) {
        return false;
    }
    const std::u16string wide = Cp1252ToUtf16(bytes);
    return wide.empty() || m_target.writeWide(wide);
}

std::ostream& operator<<(std::ostream& out, const Encoded& text) {
    auto* const console = dynamic_cast<ConsoleStreamBuf*>(out.rdbuf());
    if (console == nullptr) {
        return out.write(text.bytes.data(), static_cast<std::streamsize>(text.bytes.size()));
    }
    // out.write above makes its own sentry; this path goes around the stream's output functions
    // and so needs one, which also flushes a tied stream.
    const std::ostream::sentry ready(out);
    if (!ready || !console->Put(text.bytes, text.encoding)) {
        out.setstate(std::ios::badbit);
    }
    return out;
}

ConsoleEscapes::ConsoleEscapes(ConsoleModeCalls calls) : m_calls(std::move(calls)) {}

ConsoleEscapes::~ConsoleEscapes() {
    if (m_found) {
        (void)m_calls.set(*m_found);
    }
}

bool ConsoleEscapes::TurnOn() {
    std::uint32_t mode = 0;
    if (!m_calls.get || !m_calls.get(mode)) {
        return false;
    }
    // m_found stays empty here, so the destructor leaves alone a mode that was not changed.
    if ((mode & VirtualTerminalProcessing) != 0) {
        return true;
    }
    if (!m_calls.set || !m_calls.set(mode | VirtualTerminalProcessing)) {
        return false;
    }
    // Kept before the check below: the mode has been set by now and must be given back even if the
    // flag did not stick.
    m_found = mode;
    // A console may take the mode and still not have the flag.
    std::uint32_t now = 0;
    return m_calls.get(now) && (now & VirtualTerminalProcessing) != 0;
}

ConsoleModeCalls ModeCallsOf(std::FILE* stream) {
    ConsoleModeCalls calls;
#ifdef _WIN32
    static_assert(VirtualTerminalProcessing == ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    calls.get = [handle](std::uint32_t& mode) {
        DWORD read = 0;
        if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &read) == 0) {
            return false;
        }
        mode = read;
        return true;
    };
    calls.set = [handle](std::uint32_t mode) {
        return handle != INVALID_HANDLE_VALUE && SetConsoleMode(handle, mode) != 0;
    };
#else
    (void)stream;
    calls.get = [](std::uint32_t&) { return false; };
    calls.set = [](std::uint32_t) { return false; };
#endif
    return calls;
}

ConsoleTarget TargetOf(std::FILE* stream) {
    ConsoleTarget target;
#ifdef _WIN32
    const int descriptor = _fileno(stream);
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    target.console =
        handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
    if (target.console) {
        // WriteConsoleW goes past the C stream's buffer, so text already waiting there must go out
        // first.
        std::fflush(stream);
        target.writeWide = [handle](std::u16string_view text) {
            while (!text.empty()) {
                // The console takes a limited amount at a time.
                const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
                DWORD written = 0;
                // A call may take less than the piece, so the loop advances by `written`; zero
                // counts as failure, since the loop would otherwise never end.
                if (WriteConsoleW(handle, text.data(), piece, &written, nullptr) == 0 ||
                    written == 0) {
                    return false;
                }
                text.remove_prefix(written);
            }
            return true;
        };
        return target;
    }
    // The bytes as they are: CR LF stays CR LF, LF stays LF.
    _setmode(descriptor, _O_BINARY);
#endif
    target.writeBytes = [stream](std::string_view bytes) {
        // The flush runs even after a short write, and both must succeed. `stream` is held by
        // pointer and must stay open as long as the target is used.
        const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
        return std::fflush(stream) == 0 && whole;
    };
    return target;
}

void JoinParentConsole() {
#ifdef _WIN32
    const auto redirected = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
               GetFileType(handle) != FILE_TYPE_UNKNOWN;
    };
    // Both are asked before the attach, so the answers describe the handles the program was
    // started with.
    const bool outRedirected = redirected(STD_OUTPUT_HANDLE);
    const bool errRedirected = redirected(STD_ERROR_HANDLE);
    if ((outRedirected && errRedirected) || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;
    }
    // The C streams of a window program start unconnected; those not redirected now write to
    // the console joined.
    if (!outRedirected) {
        std::FILE* ignored = nullptr;
        _wfreopen_s(&ignored, L"CONOUT$", L"w", stdout);
    }
    if (!errRedirected) {
        std::FILE* ignored = nullptr;
        _wfreopen_s(&ignored, L"CONOUT$", L"w", stderr);
    }
#endif
}

bool WriteText(std::FILE* stream, std::string_view utf8) {
    ConsoleStreamBuf buffer(TargetOf(stream));
    const std::string_view text = utf8;
    const bool put = buffer.sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
                     static_cast<std::streamsize>(text.size());
    // pubsync stands first so that the rest is flushed even when `put` is false.
    return buffer.pubsync() == 0 && put;
}

} // namespace tambrix::core
