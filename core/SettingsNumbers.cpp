// The two ways a setting becomes a number: a "whole number" (the whole value must be one decimal
// number) and a "leading number" (the number the value begins with). Both round half to even and
// give nothing outside the 16-bit signed range.

#include "core/ProfileLines.h"
#include "core/SettingsStore.h"

#include <cstddef>
#include <string>

namespace tambrix::core {
namespace {

/// A decimal number as digits and the place of its decimal point: the value is
/// 0.digits * 10^point, or minus that.
struct Decimal {
    bool negative = false;
    std::string digits;     // without leading zeros
    std::int64_t point = 0; // how many of the digits stand before the decimal point
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// Reads a number at `at`: sign, digits, optional fraction, optional exponent. `at` moves past
/// what was read. Gives nothing when there is no digit before or after the decimal point.
std::optional<Decimal> ReadDecimal(std::string_view text, std::size_t& at) {
    Decimal number;
    std::size_t i = at;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
        ++i;
    }
    std::size_t wholeDigits = 0;
    std::size_t fractionDigits = 0;
    std::string digits;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++wholeDigits) {
        digits.push_back(text[i]);
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++fractionDigits) {
            digits.push_back(text[i]);
        }
    }
    if (wholeDigits + fractionDigits == 0) {
        return std::nullopt;
    }
    std::int64_t exponent = 0;
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (text[j] == '+' || text[j] == '-') {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]); ++j) {
                if (exponent < 1'000'000) { // far beyond any 16-bit number either way
                    exponent = exponent * 10 + (text[j] - '0');
                }
            }
            exponent = negativeExponent ? -exponent : exponent;
            i = j;
        }
    }
    at = i;
    std::size_t zeros = 0;
    while (zeros < digits.size() && digits[zeros] == '0') {
        ++zeros;
    }
    number.digits = digits.substr(zeros);
    number.point =
        static_cast<std::int64_t>(wholeDigits) - static_cast<std::int64_t>(zeros) + exponent;
    return number;
}

/// `number` rounded half to even, or nothing outside -32768..32767.
std::optional<std::int16_t> Rounded(const Decimal& number) {
    if (number.digits.empty()) {
        return std::int16_t{0};
    }
    if (number.point > 5) {
        return std::nullopt; // at least 100,000
    }
    std::int64_t whole = 0;
    for (std::int64_t i = 0; i < number.point; ++i) {
        const auto index = static_cast<std::size_t>(i);
        whole = whole * 10 + (index < number.digits.size() ? number.digits[index] - '0' : 0);
    }
    // The fraction: its first digit decides, the rest only breaks a tie.
    const std::int64_t firstFraction = number.point;
    int decider = 0; // below, at or above one half: -1, 0, 1
    if (firstFraction < 0) {
        decider = -1;
    } else if (static_cast<std::size_t>(firstFraction) >= number.digits.size()) {
        decider = -2; // no fraction at all
    } else {
        const char first = number.digits[static_cast<std::size_t>(firstFraction)];
        const bool restNonZero =
            number.digits.find_first_not_of('0', static_cast<std::size_t>(firstFraction) + 1) !=
            std::string::npos;
        decider = first < '5' ? -1 : (first > '5' || restNonZero ? 1 : 0);
    }
    if (decider == 1 || (decider == 0 && whole % 2 == 1)) {
        ++whole;
    }
    const std::int64_t value = number.negative ? -whole : whole;
    if (value < -32768 || value > 32767) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

} // namespace

std::optional<std::int16_t> ParseWholeNumber(std::string_view value) {
    const std::string_view text = profile::Trimmed(value);
    std::size_t at = 0;
    const auto number = ReadDecimal(text, at);
    if (!number || at != text.size()) {
        return std::nullopt;
    }
    return Rounded(*number);
}

std::optional<std::int16_t> ParseLeadingNumber(std::string_view value) {
    std::size_t at = 0;
    while (at < value.size() && profile::IsBlank(value[at])) {
        ++at;
    }
    const auto number = ReadDecimal(value, at);
    if (!number) {
        return std::int16_t{0};
    }
    return Rounded(*number);
}

} // namespace tambrix::core
