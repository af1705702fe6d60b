/*
 * Turns the bytes of a loadout text into spawn blocks and writes such blocks back as text.
 * Tokenizer cuts the bytes into braces and texts, and Reader walks these with one token of
 * lookahead, keeping a stack of open blocks whose innermost frame decides what a text means. Each
 * closed spawn block, and each reported part that was passed over, goes to a LoadoutSink at once,
 * so a failing read may already have delivered some. The functions taking a path load the whole
 * file first and put its name into errors, while WriteLoadoutBlocks lays blocks out so that the
 * same reader takes them in again.
 */
#include "loadout/LoadoutReader.h"

#include "core/AtomicFile.h"
#include "core/Paths.h"
#include "core/Text.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tambrix::loadout {

namespace {

using core::Quoted;

enum class TokenKind { Open, Close, Text, End };

// `text` is a view into the bytes being read and holds nothing of its own, so a token must not
// outlive them. `quoted` matters later: Reader cuts unquoted texts into words inside a spawn block
// but leaves quoted ones whole.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    std::int32_t line = 0;
    bool quoted = false;
};

/// Bytes that end an unquoted text: braces, a double quote, line breaks, and "/" (a comment
/// begins with two of them).
constexpr std::array<bool, 256> StopTable() {
    std::array<bool, 256> table{};
    for (const char c : {'{', '}', '"', '\r', '\n', '/'}) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed;
        // the lookup in Tokenizer::Next casts likewise.
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}
constexpr std::array<bool, 256> Stops = StopTable();

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Lowers `text` but not `word`, so callers must give `word` in lower case; "MapLoadouts" passed as
// `word` would never match.
bool SameWord(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (core::Lowered(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

std::string LineError(std::int32_t line, std::string_view what) {
    return "line " + std::to_string(line) + ": " + std::string(what);
}

/// Cuts the text into braces and texts, skipping blanks, line breaks and "//" comments.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : m_text(text) {
        // A byte-order mark is stepped over here, since it would otherwise become part of the
        // first text and "MapLoadouts" would not be recognised. substr cuts itself short on texts
        // under three bytes.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") {
            m_pos = 3;
        }
    }

    /// The next token; false with `error` set when a double quote has no partner on its line.
    bool Next(Token& token, std::string& error) {
        const std::size_t size = m_text.size();
        for (;;) {
            // Indentation comes in runs of spaces: eight at a time, then byte by byte.
            while (m_pos + 8 <= size && std::memcmp(m_text.data() + m_pos, "        ", 8) == 0) {
                m_pos += 8;
            }
            while (m_pos < size && IsBlank(m_text[m_pos])) {
                ++m_pos;
            }
            // The position stays at the end, so asking again gives End again. The token carries
            // the last line reached.
            if (m_pos >= size) {
                token = Token{TokenKind::End, {}, m_line, false};
                return true;
            }
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_pos;
                ++m_line;
            } else if (c == '\r') {
                ++m_pos;
                // CR LF counts as one line break, and a lone CR as one too, so line numbers agree
                // for all three styles.
                if (m_pos < size && m_text[m_pos] == '\n') {
                    ++m_pos;
                }
                ++m_line;
            } else if (c == '/' && m_pos + 1 < size && m_text[m_pos + 1] == '/') {
                // Stops in front of the line break instead of taking it, so that the next pass of
                // the loop counts the line.
                while (m_pos < size && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') {
                    ++m_pos;
                }
            } else {
                break;
            }
        }
        const char c = m_text[m_pos];
        if (c == '{' || c == '}') {
            token = Token{c == '{' ? TokenKind::Open : TokenKind::Close, m_text.substr(m_pos, 1),
                          m_line, false};
            ++m_pos;
            return true;
        }
        if (c == '"') {
            const std::size_t start = m_pos + 1;
            std::size_t end = start;
            // There are no escapes: the text runs to the next double quote, and braces, blanks and
            // "//" within it are plain content. Two quotes side by side give an empty text, which
            // is still a Text token.
            while (end < size && m_text[end] != '"' && m_text[end] != '\r' && m_text[end] != '\n') {
                ++end;
            }
            if (end >= size || m_text[end] != '"') {
                error = LineError(m_line, "this double quote has no partner on its line");
                return false;
            }
            token = Token{TokenKind::Text, m_text.substr(start, end - start), m_line, true};
            m_pos = end + 1;
            return true;
        }
        // An unquoted text runs to a brace, a double quote, a comment or the line's end, less the
        // blanks at its end.
        const std::size_t start = m_pos;
        std::size_t end = start;
        while (end < size) {
            const auto byte = static_cast<unsigned char>(m_text[end]);
            // A slash ends the text only when a second one follows: "a/b" stays whole, while
            // "ab//c" ends after "ab". The first byte here can be neither a brace, a quote, a line
            // break nor the start of a comment, so the text has at least one byte and reading
            // always moves on.
            if (Stops[byte] && (byte != '/' || (end + 1 < size && m_text[end + 1] == '/'))) {
                break;
            }
            ++end;
        }
        // The position is set before the trailing blanks are trimmed, so they are not scanned a
        // second time.
        m_pos = end;
        while (end > start && IsBlank(m_text[end - 1])) {
            --end;
        }
        token = Token{TokenKind::Text, m_text.substr(start, end - start), m_line, false};
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::int32_t m_line = 1;
};

constexpr std::string_view TooLarge = "the file is over 64 MiB, too large for a loadout";

/// What an open block is, by where it stands.
enum class Frame { Top, MapLoadouts, Section, Normal, Spawn, Entities, Ignored };

// `braceLine` is kept for the error about a brace that is never closed. `section` is handed down
// from block to block, so that a closing spawn block still knows which section it belongs to.
struct OpenBlock {
    Frame frame;
    std::int32_t braceLine;
    LoadoutSection section; ///< from Section on
};

class Reader {
public:
    Reader(std::string_view text, LoadoutSink& sink) : m_tokens(text), m_sink(sink) {}

    core::Status Read() {
        // The Top entry must be there before the first token is read, because Next looks at the
        // innermost frame. It is never popped, so m_stack.back() is valid throughout.
        m_stack.push_back({Frame::Top, 0, LoadoutSection::Weapons});
        Token token;
        if (!Next(token)) {
            return Failure();
        }
        for (;;) {
            if (token.kind == TokenKind::End) {
                // With several blocks still open, the innermost one is named in the error.
                if (m_stack.size() > 1) {
                    return core::Error{
                        LineError(m_stack.back().braceLine, "this \"{\" has no \"}\"")};
                }
                if (!m_seenMapLoadouts) {
                    return core::Error{LineError(1, NoMapLoadouts)}; // the file holds no token
                }
                return core::Ok{};
            }
            if (token.kind == TokenKind::Close) {
                if (m_stack.size() == 1) {
                    return core::Error{LineError(token.line, "this \"}\" has no \"{\"")};
                }
                // The block is handed over before its entry is popped, since the section is read
                // from that entry.
                if (m_stack.back().frame == Frame::Spawn) {
                    m_sink.Block(m_stack.back().section, m_current);
                }
                // Popping must come before the next token is read: Next goes by the innermost
                // frame, and a spawn name following this brace would otherwise be cut at its
                // blanks.
                m_stack.pop_back();
                if (!Next(token)) {
                    return Failure();
                }
                continue;
            }
            if (token.kind == TokenKind::Open) {
                // A brace without a name opens a block with an empty name. Under "Normal" that is
                // a spawn block like any other; in other places it is passed over.
                if (!Block({}, false, token.line, token.line)) {
                    return Failure();
                }
                if (!Next(token)) {
                    return Failure();
                }
                continue;
            }
            // What a text means depends on its successor: before "{" it names a block, before a
            // text on the same line it is a key, and otherwise it stands alone. The brace may be
            // on a later line, a value may not.
            Token next;
            if (!Next(next)) {
                return Failure();
            }
            if (next.kind == TokenKind::Open) {
                // Block runs before Next so that the first token inside the braces is read under
                // the new frame.
                if (!Block(token.text, true, token.line, next.line) || !Next(token)) {
                    return Failure();
                }
                continue;
            }
            if (next.kind == TokenKind::Text && next.line == token.line) {
                if (!KeyValue(token, next) || !Next(token)) {
                    return Failure();
                }
                continue;
            }
            if (!Bare(token)) {
                return Failure();
            }
            // The lookahead token has not been used yet, so it becomes the current one; it may
            // itself be a key, a name or a brace.
            token = next;
        }
    }

private:
    static constexpr std::string_view NoMapLoadouts =
        "a loadout text begins with a \"MapLoadouts\" block";

    /// The next token. Inside a spawn block an unquoted text is cut into its words, so that
    /// "delay 7 entities {" on one line is a key, its value and a block: keys and delays hold no
    /// blanks, while names and entities elsewhere keep theirs.
    bool Next(Token& token) {
        // Leftover words go out before the tokenizer is asked again. An unquoted text ends before
        // any brace, so the frame cannot change while words are left.
        if (!m_words.empty()) {
            token = NextWord();
            return true;
        }
        if (!m_tokens.Next(token, m_error)) {
            return false;
        }
        if (token.kind != TokenKind::Text || token.quoted || m_stack.back().frame != Frame::Spawn) {
            return true;
        }
        m_words = token.text;
        m_wordsLine = token.line;
        token = NextWord();
        return true;
    }

    /// Takes the first word off m_words, with the blanks behind it. Each word is looked at once,
    /// however many words the line holds.
    Token NextWord() {
        std::size_t blank = 0;
        while (blank < m_words.size() && !IsBlank(m_words[blank])) {
            ++blank;
        }
        const Token word{TokenKind::Text, m_words.substr(0, blank), m_wordsLine, false};
        m_words.remove_prefix(blank);
        while (!m_words.empty() && IsBlank(m_words.front())) {
            m_words.remove_prefix(1);
        }
        return word;
    }
    core::Error Failure() const { return core::Error{m_error}; }

    LoadoutBlock& Current() { return m_current; }

    void Ignore(std::int32_t line, std::string what) { m_sink.Ignored(line, std::move(what)); }

    /// Outside the "MapLoadouts" block: before it nothing may stand, after it everything is
    /// passed over.
    bool AtTop(std::int32_t line) {
        if (!m_seenMapLoadouts) {
            m_error = LineError(line, NoMapLoadouts);
            return false;
        }
        Ignore(line, "text after the \"MapLoadouts\" block");
        return true;
    }

    // Pushes an entry for every block, passed over or not, so that each "}" pairs with its own
    // "{". False means that m_error is set and reading must stop.
    bool Block(std::string_view name, bool named, std::int32_t nameLine, std::int32_t braceLine) {
        // This reference points into m_stack and may dangle after the push_back at the end, so the
        // section is copied out first.
        OpenBlock& open = m_stack.back();
        Frame frame = Frame::Ignored;
        LoadoutSection section = open.section;
        switch (open.frame) {
        case Frame::Top:
            // A second "MapLoadouts" block fails this test and is passed over like other text
            // after the first. Sections and "Normal" blocks, by contrast, may repeat, and their
            // spawn blocks are all delivered.
            if (!m_seenMapLoadouts && named && SameWord(name, "maploadouts")) {
                m_seenMapLoadouts = true;
                frame = Frame::MapLoadouts;
            } else if (!AtTop(nameLine)) {
                return false;
            }
            break;
        case Frame::MapLoadouts:
            if (SameWord(name, "weaponloadouts")) {
                frame = Frame::Section;
                section = LoadoutSection::Weapons;
            } else if (SameWord(name, "itemloadouts")) {
                frame = Frame::Section;
                section = LoadoutSection::Items;
            } else {
                Ignore(nameLine, "section " + Quoted(name) +
                                     "; only \"WeaponLoadouts\" and \"ItemLoadouts\" are read");
            }
            break;
        case Frame::Section:
            if (SameWord(name, "normal")) {
                frame = Frame::Normal;
            } else {
                Ignore(nameLine, "loadout " + Quoted(name) + "; only \"Normal\" is read");
            }
            break;
        case Frame::Normal:
            // One block at a time: its texts keep their room from the block before.
            m_current.Name.assign(name);
            m_current.Line = named ? nameLine : braceLine;
            m_current.Delay.reset();
            m_current.DelayLine = 0;
            m_current.HasEntities = false;
            m_current.Entity.reset();
            m_current.EntityLine = 0;
            // A block inside a spawn block becomes Entities or Ignored, never another Spawn, so
            // the single m_current is enough.
            frame = Frame::Spawn;
            break;
        case Frame::Spawn:
            // HasEntities is also set by an "entities" key with a value on its line, so whichever
            // form comes first wins and the later one is reported.
            if (SameWord(name, "entities") && !Current().HasEntities) {
                Current().HasEntities = true;
                Current().EntityLine = nameLine;
                frame = Frame::Entities;
            } else {
                Ignore(nameLine, "block " + Quoted(name) + " in " + Quoted(Current().Name));
            }
            break;
        case Frame::Entities:
            Ignore(nameLine,
                   "block " + Quoted(name) + " in the entities of " + Quoted(Current().Name));
            break;
        // Nothing within an ignored block is reported: the block itself already was, and its inner
        // blocks inherit the silence.
        case Frame::Ignored:
            break;
        }
        m_stack.push_back({frame, braceLine, section});
        return true;
    }

    bool KeyValue(const Token& key, const Token& value) {
        switch (m_stack.back().frame) {
        case Frame::Top:
            return AtTop(key.line);
        case Frame::MapLoadouts:
        case Frame::Section:
        case Frame::Normal:
            Ignore(key.line, "key " + Quoted(key.text));
            return true;
        case Frame::Spawn:
            SpawnValue(key.text, value.text, key.line, value.line);
            return true;
        case Frame::Entities:
            // Two texts can share a line here when at least one is quoted. For "a" "b" the first
            // is offered as the entity and the second is reported.
            EntityValue(key);
            Ignore(value.line,
                   "value " + Quoted(value.text) + " in the entities of " + Quoted(Current().Name));
            return true;
        case Frame::Ignored:
            return true;
        }
        return true;
    }

    bool Bare(const Token& token) {
        switch (m_stack.back().frame) {
        case Frame::Top:
            return AtTop(token.line);
        case Frame::MapLoadouts:
        case Frame::Section:
        case Frame::Normal:
            Ignore(token.line, Quoted(token.text) + " without a block");
            return true;
        case Frame::Spawn:
            // A value on the line below its key does not count: "delay" on one line and "7" on the
            // next give two reports and no delay.
            Ignore(token.line,
                   "key " + Quoted(token.text) + " without a value in " + Quoted(Current().Name));
            return true;
        // The usual form of an entity: one text alone on its line, blanks included.
        case Frame::Entities:
            EntityValue(token);
            return true;
        case Frame::Ignored:
            return true;
        }
        return true;
    }

    // Takes the first value of each key and reports repeats: after "delay 5" a second "delay 6"
    // leaves "5" in place. Values are stored as text without a check, so "abc" is accepted as a
    // delay here, and a quoted empty value counts as given.
    void SpawnValue(std::string_view key, std::string_view value, std::int32_t keyLine,
                    std::int32_t valueLine) {
        LoadoutBlock& block = Current();
        if (SameWord(key, "delay") && !block.Delay) {
            block.Delay = std::string(value);
            block.DelayLine = valueLine;
        } else if (SameWord(key, "entities") && !block.HasEntities) {
            block.HasEntities = true;
            block.Entity = std::string(value);
            block.EntityLine = valueLine;
        } else {
            Ignore(keyLine, "key " + Quoted(key) + " in " + Quoted(block.Name));
        }
    }

    void EntityValue(const Token& token) {
        LoadoutBlock& block = Current();
        if (!block.Entity) {
            block.Entity = std::string(token.text);
            block.EntityLine = token.line;
        } else {
            Ignore(token.line, "entity " + Quoted(token.text) + " of " + Quoted(block.Name) +
                                   "; only the first entity is read");
        }
    }

    Tokenizer m_tokens;
    LoadoutSink& m_sink;
    LoadoutBlock m_current;   ///< the spawn block being read
    std::string_view m_words; ///< the rest of a text cut into words inside a spawn block
    std::int32_t m_wordsLine = 0;
    std::vector<OpenBlock> m_stack;
    // Set before a helper returns false; Failure turns it into the error Read returns.
    std::string m_error;
    bool m_seenMapLoadouts = false;
};

/// A name written bare reads back as itself when it has no blank at either end and nothing that
/// ends an unquoted text. The empty name does too: a "{" without a name before it.
bool ReadsBackBare(std::string_view name) {
    if (name.empty()) {
        return true;
    }
    // The tokenizer drops blanks at both ends of an unquoted text, so such a name would come back
    // shorter. Blanks in the middle survive, because names are not cut into words.
    if (IsBlank(name.front()) || IsBlank(name.back())) {
        return false;
    }
    return name.find_first_of("{}\"\r\n") == std::string_view::npos &&
           name.find("//") == std::string_view::npos;
}

void AppendSection(std::string& text, std::string_view heading,
                   const std::vector<LoadoutBlock>& blocks) {
    // A section without blocks is left out altogether; reading gives an empty list for it either
    // way.
    if (blocks.empty()) {
        return;
    }
    text += "    ";
    text += heading;
    text += "\r\n    {\r\n        \"Normal\"\r\n        {\r\n";
    for (const LoadoutBlock& block : blocks) {
        text += "            ";
        text += ReadsBackBare(block.Name) ? block.Name : Quoted(block.Name);
        text += "\r\n            {\r\n";
        if (block.Delay) {
            // The value is quoted even when it is a plain number, since an unquoted one holding a
            // blank would be cut into words inside a spawn block.
            text += "                delay  " + Quoted(*block.Delay) + "\r\n";
        }
        // An "entities" block without a value is written with empty braces, which keeps it
        // distinct from a spawn block that has none. An Entity without HasEntities is not written.
        if (block.HasEntities) {
            text += "                entities\r\n                {\r\n";
            if (block.Entity) {
                text += "                    " + Quoted(*block.Entity) + "\r\n";
            }
            text += "                }\r\n";
        }
        text += "            }\r\n";
    }
    text += "        }\r\n    }\r\n";
}

/// Keeps every block and every passed-over part.
class FileSink final : public LoadoutSink {
public:
    void Block(LoadoutSection section, const LoadoutBlock& block) override {
        (section == LoadoutSection::Weapons ? file.WeaponBlocks : file.ItemBlocks).push_back(block);
    }
    void Ignored(std::int32_t line, std::string what) override {
        file.Ignored.push_back({line, std::move(what)});
    }
    LoadoutFile file;
};

} // namespace

core::Status ReadLoadoutText(std::string_view bytes, LoadoutSink& sink) {
    // Exactly 64 MiB still passes. The limit also bounds the line count: at most 67,108,864 line
    // breaks fit, far below what the 32-bit line counter holds.
    if (bytes.size() > MaxLoadoutFileSize) {
        return core::Error{std::string(TooLarge)};
    }
    return Reader(bytes, sink).Read();
}

core::Result<LoadoutFile> ReadLoadoutText(std::string_view bytes) {
    FileSink sink;
    // On failure the blocks gathered so far are dropped with the sink, so callers of this overload
    // get everything or an error.
    if (auto read = ReadLoadoutText(bytes, sink); !read) {
        return read.error();
    }
    // The explicit move is needed because a member of a local is not moved from by itself; without
    // it every block would be copied.
    return std::move(sink.file);
}

core::Result<std::string> ReadLoadoutBytes(const std::filesystem::path& file) {
    const auto failed = [&file](const std::string& reason) {
        return LoadoutFileError(file, reason);
    };
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return failed("the file does not exist");
    }
    const auto size = std::filesystem::file_size(file, error);
    // The size is checked before loading, so that a huge file is not read into memory first.
    // `error` must be tested as well: on failure file_size returns the largest possible number,
    // which would pass for "too large". Such failures are left for ReadWholeFile to report.
    if (!error && size > MaxLoadoutFileSize) {
        return failed(std::string(TooLarge));
    }
    return core::ReadWholeFile(file);
}

core::Result<LoadoutFile> ReadLoadoutFile(const std::filesystem::path& file) {
    auto bytes = ReadLoadoutBytes(file);
    if (!bytes) {
        return bytes.error();
    }
    auto read = ReadLoadoutText(bytes.value());
    if (!read) {
        // Errors of the text know their line but not their file, so the name is added here; those
        // of ReadLoadoutBytes above are passed on unchanged. The result owns its strings and does
        // not depend on `bytes`.
        return LoadoutFileError(file, read.error().message);
    }
    return read;
}

core::Error LoadoutFileError(const std::filesystem::path& file, const std::string& reason) {
    // The full stop is added here, so reasons are given without one.
    return core::Error{"Could not read " + Quoted(core::ShownFileName(file)) + ": " + reason + "."};
}

// Parts listed in file.Ignored are not written, and lines may change, so it is names, delays and
// entities that survive a round trip. With no blocks at all the result is an empty "MapLoadouts"
// block, which still reads without error.
std::string WriteLoadoutBlocks(const LoadoutFile& file) {
    std::string text = "//Created using Tambrix Beta\r\nMapLoadouts\r\n{\r\n";
    AppendSection(text, "WeaponLoadouts", file.WeaponBlocks);
    AppendSection(text, "ItemLoadouts", file.ItemBlocks);
    text += "}";
    return text;
}

} // namespace tambrix::loadout
