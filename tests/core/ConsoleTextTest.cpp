// Text for a standard stream: UTF-16 for a console, the bytes unchanged for anything else.

#include "core/ConsoleText.h"

#include "RowName.h"
#include "TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tambrix::core {
namespace {

using test::RowName;

struct PiecesRow {
    const char* name;
    std::string bytes;
    std::u16string shown;
};

class ConsolePieces : public testing::TestWithParam<PiecesRow> {};

// Whole and cut at every byte, the console shows the same characters.
TEST_P(ConsolePieces, ShowsEveryCharacterWhereverThePiecesAreCut) {
    const PiecesRow& row = GetParam();
    {
        Utf8Pieces pieces;
        std::u16string shown = pieces.Take(row.bytes);
        shown += pieces.Finish();
        EXPECT_EQ(shown, row.shown);
    }
    for (std::size_t cut = 1; cut < row.bytes.size(); ++cut) {
        Utf8Pieces pieces;
        std::u16string shown = pieces.Take(std::string_view(row.bytes).substr(0, cut));
        shown += pieces.Take(std::string_view(row.bytes).substr(cut));
        shown += pieces.Finish();
        EXPECT_EQ(shown, row.shown) << "cut after byte " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConsolePieces,
    testing::Values(PiecesRow{"Ascii", "WeaponSpawns - 3\r\n", u"WeaponSpawns - 3\r\n"},
                    PiecesRow{"Accented", "Zo\xC3\xAB.bsp", u"Zo\u00EB.bsp"},
                    PiecesRow{"Cyrillic", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0",
                              u"\u041A\u0430\u0440\u0442\u0430"},
                    PiecesRow{"ChineseAndEmoji", "\xE5\x9C\xB0\xE5\x9B\xBE \xF0\x9F\x97\xBA",
                              u"\u5730\u56FE \U0001F5FA"},
                    // Map text is 8-bit: a Windows-1252 byte that slipped through is no character.
                    PiecesRow{"StrayByte",
                              "ca\xE7"
                              "a",
                              u"ca\uFFFDa"},
                    PiecesRow{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    PiecesRow{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    PiecesRow{"Surrogate", "\xED\xA0\x80!", u"\uFFFD\uFFFD\uFFFD!"},
                    PiecesRow{"CutAtTheEnd", "ok \xE2\x82", u"ok \uFFFD"}),
    RowName());

/// A console or a file, as the stream buffer sees it, that records what it was given.
struct Recorder {
    std::u16string wide;
    std::string bytes;
    int wideCalls = 0;

    ConsoleTarget Target(bool console) {
        ConsoleTarget target;
        target.console = console;
        target.writeWide = [this](std::u16string_view text) {
            ++wideCalls;
            wide += text;
            return true;
        };
        target.writeBytes = [this](std::string_view text) {
            bytes += text;
            return true;
        };
        return target;
    }
};

TEST(ConsoleStreamBuf, ConsoleGetsUtf16AndNoBytes) {
    Recorder recorder;
    {
        ConsoleStreamBuf buffer(recorder.Target(true));
        EXPECT_TRUE(buffer.IsConsole());
        std::ostream out(&buffer);
        out << "weapon_spawn_hall \xD0\x97\xD0\xB0\xD0\xBB";
        out << " \xF0\x9F";
        out.flush(); // the emoji is cut here: it waits for its rest
        EXPECT_EQ(recorder.wide, u"weapon_spawn_hall \u0417\u0430\u043B ");
        out << "\x8E\xAF\r\n";
    }
    EXPECT_EQ(recorder.wide, u"weapon_spawn_hall \u0417\u0430\u043B \U0001F3AF\r\n");
    EXPECT_EQ(recorder.bytes, "");
}

TEST(ConsoleStreamBuf, FileOrPipeGetsTheBytesUnchanged) {
    Recorder recorder;
    const std::string text = "//Created using Tambrix Beta\r\n\"Zo\xC3\xAB\" \xE7\x80\n";
    {
        ConsoleStreamBuf buffer(recorder.Target(false));
        EXPECT_FALSE(buffer.IsConsole());
        std::ostream out(&buffer);
        out << text;
        // More than one buffer's worth arrives whole and in order.
        out << std::string(10000, 'x');
    }
    EXPECT_EQ(recorder.bytes, text + std::string(10000, 'x'));
    EXPECT_EQ(recorder.wideCalls, 0);
}

struct EncodedRow {
    const char* name;
    std::vector<Encoded> pieces; ///< written one after the other
    std::u16string shown;        ///< what a console shows
};

class EncodedWrites : public testing::TestWithParam<EncodedRow> {};

// Each text is converted from what its bytes are, and a file or pipe gets the bytes, in order.
TEST_P(EncodedWrites, ConsoleShowsEachAsWhatItIsAndAFileGetsTheBytes) {
    const EncodedRow& row = GetParam();
    Recorder console;
    Recorder file;
    std::string bytes;
    {
        ConsoleStreamBuf consoleBuffer(console.Target(true));
        ConsoleStreamBuf fileBuffer(file.Target(false));
        std::ostream toConsole(&consoleBuffer);
        std::ostream toFile(&fileBuffer);
        for (const Encoded& piece : row.pieces) {
            EXPECT_TRUE(toConsole << piece);
            EXPECT_TRUE(toFile << piece);
            bytes += piece.bytes;
        }
    }
    EXPECT_EQ(console.wide, row.shown);
    EXPECT_EQ(console.bytes, "");
    EXPECT_EQ(file.bytes, bytes);
    EXPECT_EQ(file.wideCalls, 0);
}

constexpr auto Utf8 = TextEncoding::Utf8;
constexpr auto Cp1252 = TextEncoding::Cp1252;

INSTANTIATE_TEST_SUITE_P(
    Rows, EncodedWrites,
    testing::Values(
        EncodedRow{"LoadoutBetweenMessages",
                   {{"Zo\xC3\xAB.vmf: ", Utf8}, {"\"wpn_caf\xE9\"\r\n", Cp1252}, {"done\n", Utf8}},
                   u"Zo\u00EB.vmf: \"wpn_caf\u00E9\"\r\n"
                   u"done\n"},
        // The bytes Windows-1252 leaves undefined show as the C1 controls of their value.
        EncodedRow{
            "Cp1252Signs", {{"\x80 \x81 \x9F \xFF", Cp1252}}, u"\u20AC \u0081 \u0178 \u00FF"},
        // "\xC3" then "\xA9" would be one UTF-8 character; the Windows-1252 byte does not finish
        // the cut one.
        EncodedRow{
            "CutUtf8BeforeCp1252", {{"ok \xC3", Utf8}, {"\xA9", Cp1252}}, u"ok \uFFFD\u00A9"},
        EncodedRow{"Utf8AfterCp1252", {{"\xE9", Cp1252}, {"\xC3\xA9", Utf8}}, u"\u00E9\u00E9"},
        EncodedRow{"Utf8ByDefault", {{"\xD0\x9A", Utf8}, {"", Cp1252}}, u"\u041A"}),
    RowName());

/// A console's mode as ConsoleEscapes sees it through its calls.
struct FakeConsole {
    std::optional<std::uint32_t> mode; ///< none: no console
    bool takesMode = true;             ///< SetConsoleMode succeeds
    bool keepsEscapeFlag = true;       ///< a mode set keeps the escape flag
    int sets = 0;

    ConsoleModeCalls Calls() {
        return {[this](std::uint32_t& read) {
                    if (mode) {
                        read = *mode;
                    }
                    return mode.has_value();
                },
                [this](std::uint32_t wanted) {
                    ++sets;
                    if (!mode || !takesMode) {
                        return false;
                    }
                    mode = keepsEscapeFlag ? wanted : wanted & ~VirtualTerminalProcessing;
                    return true;
                }};
    }
};

struct EscapesRow {
    const char* name;
    FakeConsole console;
    bool on;                   ///< TurnOn's answer
    std::uint32_t modeWhileOn; ///< the console's mode meanwhile
    int sets;                  ///< mode changes, giving it back included
};

class ConsoleEscapesTest : public testing::TestWithParam<EscapesRow> {};

TEST_P(ConsoleEscapesTest, TurnsOnWhereTheConsoleTakesItAndGivesTheModeBack) {
    const EscapesRow& row = GetParam();
    FakeConsole console = row.console;
    const std::optional<std::uint32_t> found = console.mode;
    {
        ConsoleEscapes escapes(console.Calls());
        EXPECT_EQ(escapes.TurnOn(), row.on);
        EXPECT_EQ(console.mode.value_or(0), row.modeWhileOn);
        EXPECT_EQ(escapes.TurnOn(), row.on); // asked again, nothing changes
    }
    EXPECT_EQ(console.mode, found);
    EXPECT_EQ(console.sets, row.sets);
}

// 0x3: processed output and wrapping at the end of a line, a classic console's own mode.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConsoleEscapesTest,
    testing::Values(EscapesRow{"TurnedOnAndGivenBack", {0x3}, true, 0x7, 2},
                    EscapesRow{"AlreadyOn", {0x7}, true, 0x7, 0},
                    EscapesRow{"RefusedAsBeforeWindows10", {0x3, false}, false, 0x3, 2},
                    EscapesRow{"TakenButNotKept", {0x3, true, false}, false, 0x3, 3},
                    EscapesRow{"NoConsole", {std::nullopt}, false, 0, 0}),
    RowName());

const std::string MixedText = "scan \"\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0 Zo\xC3\xAB.bsp\"\r\n"
                              "no UTF-8: \xE7\n";

// What the program does with its real streams when they are no console, as under a build script:
// a file and a pipe get the bytes it wrote, CR LF and all, on this very system.
TEST(ConsoleTarget, FileGetsTheBytesItWasGiven) {
    test::TempDir dir;
    const std::string path = dir.Path("out.txt");
    std::FILE* file = std::fopen(path.c_str(), "w"); // text mode on Windows, until told otherwise
    ASSERT_NE(file, nullptr);
    const ConsoleTarget target = TargetOf(file);
    EXPECT_FALSE(target.console);
    EXPECT_FALSE(ConsoleEscapes(ModeCallsOf(file)).TurnOn()); // a file has no console mode
    EXPECT_TRUE(WriteText(file, MixedText));
    std::fclose(file);
    EXPECT_EQ(dir.Read("out.txt"), MixedText);
}

TEST(ConsoleTarget, PipeGetsTheBytesItWasGiven) {
    int ends[2] = {-1, -1};
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 65536, _O_TEXT), 0);
    std::FILE* writer = _fdopen(ends[1], "w");
#else
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* writer = fdopen(ends[1], "w");
#endif
    ASSERT_NE(writer, nullptr);
    EXPECT_FALSE(TargetOf(writer).console);
    EXPECT_FALSE(ConsoleEscapes(ModeCallsOf(writer)).TurnOn());
    EXPECT_TRUE(WriteText(writer, MixedText));
    std::fclose(writer);
    std::string read(MixedText.size() + 16, '\0');
#ifdef _WIN32
    _setmode(ends[0], _O_BINARY);
    const int got = _read(ends[0], read.data(), static_cast<unsigned>(read.size()));
    _close(ends[0]);
#else
    const auto got = ::read(ends[0], read.data(), read.size());
    ::close(ends[0]);
#endif
    ASSERT_GE(got, 0);
    read.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(read, MixedText);
}

} // namespace
} // namespace tambrix::core
