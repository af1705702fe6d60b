/*
 * Gives the tests one way to change file access and the environment, to find their own program and
 * to run another, with one branch built for Windows and one for POSIX. A child process writes its
 * output to files in a temporary folder, and the parent waits for it to end before reading them
 * back. With files instead of pipes, a child that writes a lot cannot block on a full pipe while
 * the parent waits.
 */
#include "System.h"

#include "TempDir.h"

#include "core/Paths.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tambrix::test {

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& utf8) {
    const auto path = core::PathFromUtf8(utf8);
    return path.native();
}

/// One argument quoted so that the C runtime's command-line parser gives it back unchanged.
std::wstring QuotedArgument(const std::wstring& arg) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character shows whether a quote follows them.
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // The parser halves backslashes in front of a quote, so a\"b becomes a\\\"b: two for
            // the backslash itself and one to keep the quote literal.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so a trailing backslash is doubled to keep it from escaping
    // that quote.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

// Handles are not inherited by default; the security attributes make this one reach the child.
HANDLE InheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::optional<std::string> WhyFilesStayReadable() {
    return "Windows has no file mode that keeps a file's owner from reading it";
}

void MakeUnreadable(const std::string&) {}

void SetEnvironment(const char* name, const char* value) {
    // The wide environment is the one the program reads names from; an empty value removes.
    EXPECT_EQ(_wputenv_s(Wide(name).c_str(), value == nullptr ? L"" : Wide(value).c_str()), 0);
}

std::filesystem::path RunningProgram() {
    std::wstring buffer(32768, L'\0');
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // Cut to the length returned, so that no NUL characters stay in the path.
    buffer.resize(got);
    return buffer;
}

ProcessRun RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
    TempDir streams;
    const auto outPath = streams.path() / "out";
    const auto errPath = streams.path() / "err";
    std::wstring commandLine = QuotedArgument(program.native());
    for (const auto& arg : args) {
        commandLine += L' ';
        commandLine += QuotedArgument(Wide(arg));
    }
    ProcessRun run;
    HANDLE out = InheritableFile(outPath);
    HANDLE err = InheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into the command line, so it is given the string's own buffer
    // rather than a constant.
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &child)) {
        WaitForSingleObject(child.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(child.hProcess, &code)) {
            run.code = static_cast<int>(code);
        }
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
    // Closed before the function returns, because Windows does not let TempDir delete files still
    // held open this way.
    CloseHandle(out);
    CloseHandle(err);
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

#else

std::optional<std::string> WhyFilesStayReadable() {
    if (::geteuid() == 0) {
        return "running as root, which reads any file whatever its permissions";
    }
    return std::nullopt;
}

void MakeUnreadable(const std::string& path) {
    EXPECT_EQ(::chmod(path.c_str(), 0), 0) << path;
}

// An empty value that is not null leaves the variable set here, while the Windows form removes it.
void SetEnvironment(const char* name, const char* value) {
    if (value == nullptr) {
        EXPECT_EQ(::unsetenv(name), 0);
    } else {
        EXPECT_EQ(::setenv(name, value, 1), 0);
    }
}

std::filesystem::path RunningProgram() {
    return std::filesystem::canonical("/proc/self/exe");
}

ProcessRun RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
    TempDir streams;
    const auto outPath = (streams.path() / "out").string();
    const auto errPath = (streams.path() / "err").string();
    const pid_t child = fork();
    if (child == 0) {
        const int outFile = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFile = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(outFile, STDOUT_FILENO);
        dup2(errFile, STDERR_FILENO);
        std::string name = program.native();
        // execv takes pointers to non-const characters, hence the copies, which must not change
        // once argv points into them.
        std::vector<std::string> copies(args);
        std::vector<char*> argv{name.data()};
        for (auto& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execv(name.c_str(), argv.data());
        // Reached when execv fails. _exit skips the exit handlers and unflushed streams inherited
        // from the test program, and the parent sees code 127.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    ProcessRun run;
    // A child ended by a signal has no exit code and is reported as -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss;
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

#endif

} // namespace tambrix::test
