/*
 * Turns Windows-1252 bytes into Qt text by way of the core's UTF-16 conversion, singly or as
 * joined lines.
 */
#include "ui/platform/QtCodePage.h"

#include "core/CodePage.h"

#include <QStringList>

namespace tambrix::ui {

QString Cp1252ToQString(std::string_view bytes) {
    const std::u16string text = core::Cp1252ToUtf16(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Cp1252Lines(const std::vector<std::string>& lines) {
    QStringList shown;
    for (const std::string& line : lines) {
        shown << Cp1252ToQString(line);
    }
    // No break follows the last line; no lines give an empty text.
    return shown.join(QLatin1Char('\n'));
}

} // namespace tambrix::ui
