/*
 * Decodes Windows-1252 bytes to UTF-16 through the core and copies them into a QString.
 */
#include "ui/QtCodePage.h"

#include "core/CodePage.h"

namespace tambrix::ui {

QString Cp1252ToQString(std::string_view bytes) {
    const std::u16string text = core::Cp1252ToUtf16(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace tambrix::ui
